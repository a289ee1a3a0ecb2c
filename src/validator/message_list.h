// Building the texts of a validation's message list: bounded formatting into
// new string objects, and the copying of nested messages behind a prefix.
#ifndef QEV_VALIDATOR_MESSAGE_LIST_H_
#define QEV_VALIDATOR_MESSAGE_LIST_H_

#include <initializer_list>

#include "pos/cpos_array.h"
#include "pos/cpos_string.h"
#include "validator/bounded_format.h"

namespace NPOSValidatorImpl {

// Longest text of a message, its terminating zero included.
constexpr uint32_t kMessageBufferSize = 1024;

// A new string object holding `format` formatted with `args` (see
// FormatBounded). The text is made in a block of host memory of
// kMessageBufferSize bytes; one that does not fit with its terminating zero
// raises "FormatIntoPOSString overwrote buffer".
CPOSString FormatIntoPOSString(const char* format,
                               std::initializer_list<FormatArg> args = {});

// Appends FormatIntoPOSString(format, args) to `messages`.
void AppendMessage(const CPOSArray& messages, const char* format,
                   std::initializer_list<FormatArg> args = {});

// Appends to `messages`, for each element of `nested` in order, the text of
// `prefix`, a space and the element's text. Every element must be a string
// ("downcast from CPOSObject to CPOSString failed" otherwise).
void AppendNestedMessages(const CPOSArray& messages, const CPOSArray& nested,
                          const CPOSString& prefix);

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_MESSAGE_LIST_H_
