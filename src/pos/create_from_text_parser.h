// The create-from-text syntax: one value, optionally surrounded by
// whitespace (space, tab, line feed, carriage return), where a value is
//   < key value ... >   a dictionary; keys are words or (strings)
//   [ value ... ]       an array
//   word                letters, digits and '_', not starting with a digit
//   (text)              a byte string; '\' takes the next byte literally
//   `00410042`          a Unicode string: groups of four hexadecimal
//                       digits, one 16-bit unit each, high byte first
//   -1.5                a number: sign, digits and points; no exponent
// Words and parenthesised strings hold at most 100 characters (escape
// backslashes counted), numbers at most 100, Unicode strings at most 400
// digits. Containers nest at most kMaxNestingDepth levels deep.
//
// Syntax errors include a text that ends inside a string or right after a
// backslash (the position is the terminating zero), a Unicode string whose
// digits do not come in groups of four hexadecimal digits (the position is
// just after it) and a container opened one level too deep (the position is
// its opening bracket).
#ifndef QEV_POS_CREATE_FROM_TEXT_PARSER_H_
#define QEV_POS_CREATE_FROM_TEXT_PARSER_H_

#include "handles/cpos_object.h"

namespace NPOSObjectImpl {

// Parses `text` (null counts as an empty text) into a new property object,
// created through the property handles. A syntax error answers an empty
// handle, leaving nothing behind, and stores in `*errorPosition` (when
// given) the address of the character in `text` at which it was found; for
// a null text the position stays as it was. Other failures (broker errors,
// exhausted memory) are raised.
CPOSObject CreateFromText(const char* text, const char** errorPosition);

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_CREATE_FROM_TEXT_PARSER_H_
