// The words a validator dispatches on: built-in type names, categories and
// keywords, each held as a string atom so that names compare as atoms.
#ifndef QEV_VALIDATOR_VALIDATOR_WORDS_H_
#define QEV_VALIDATOR_VALIDATOR_WORDS_H_

#include "runtime/string_atom.h"

namespace NPOSValidatorImpl {

// Made in declaration order when a validator is constructed (std::bad_alloc
// when an atom cannot be had) and released with it.
struct ValidatorWords {
  ValidatorWords();

  QEV_T_MT::CQEVStringAtom any;
  QEV_T_MT::CQEVStringAtom boolean;
  QEV_T_MT::CQEVStringAtom integer;
  QEV_T_MT::CQEVStringAtom real;
  QEV_T_MT::CQEVStringAtom string;
  QEV_T_MT::CQEVStringAtom unicodeString;
  QEV_T_MT::CQEVStringAtom binData;
  QEV_T_MT::CQEVStringAtom vxBaseObjRef;
  QEV_T_MT::CQEVStringAtom qevObjRef;
  QEV_T_MT::CQEVStringAtom rawPtr;
  QEV_T_MT::CQEVStringAtom category;
  QEV_T_MT::CQEVStringAtom dict;
  QEV_T_MT::CQEVStringAtom array;
  QEV_T_MT::CQEVStringAtom unionWord;
  QEV_T_MT::CQEVStringAtom intersection;
  QEV_T_MT::CQEVStringAtom trueWord;
  QEV_T_MT::CQEVStringAtom falseWord;
  QEV_T_MT::CQEVStringAtom set;
  QEV_T_MT::CQEVStringAtom required;
  QEV_T_MT::CQEVStringAtom optional;
  QEV_T_MT::CQEVStringAtom min;
  QEV_T_MT::CQEVStringAtom minExcl;
  QEV_T_MT::CQEVStringAtom max;
  QEV_T_MT::CQEVStringAtom maxExcl;
  QEV_T_MT::CQEVStringAtom minLen;
  QEV_T_MT::CQEVStringAtom maxLen;
  QEV_T_MT::CQEVStringAtom illegalChars;
  QEV_T_MT::CQEVStringAtom oneOf;
  QEV_T_MT::CQEVStringAtom memberType;
  QEV_T_MT::CQEVStringAtom valueType;
  QEV_T_MT::CQEVStringAtom keyType;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_VALIDATOR_WORDS_H_
