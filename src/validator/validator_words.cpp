/*
 * Gives each string atom of the table its text, once per table, in the order the header declares
 * the members.
 */
#include "validator/validator_words.h"

namespace NPOSValidatorImpl {

// Where a word is a C++ keyword, the member has another name: boolean holds "bool", unionWord
// "union". All texts are lower case, as in minExcl's "minexcl".
ValidatorWords::ValidatorWords()
    : any("any"),
      boolean("bool"),
      integer("int"),
      real("real"),
      string("string"),
      unicodeString("unicodestring"),
      binData("bindata"),
      vxBaseObjRef("vxbaseobjref"),
      qevObjRef("qevobjref"),
      rawPtr("rawptr"),
      category("category"),
      dict("dict"),
      array("array"),
      unionWord("union"),
      intersection("intersection"),
      trueWord("true"),
      falseWord("false"),
      set("set"),
      required("required"),
      optional("optional"),
      min("min"),
      minExcl("minexcl"),
      max("max"),
      maxExcl("maxexcl"),
      minLen("minlen"),
      maxLen("maxlen"),
      illegalChars("illegalchars"),
      oneOf("oneof"),
      memberType("membertype"),
      valueType("valuetype"),
      keyType("keytype") {}

}  // namespace NPOSValidatorImpl
