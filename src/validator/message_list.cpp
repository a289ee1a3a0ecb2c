#include "validator/message_list.h"

#include "runtime/errors.h"
#include "runtime/memory_block.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

CPOSString FormatIntoPOSString(const char* format,
                               std::initializer_list<FormatArg> args) {
  QEV_T_MT::CQEVMemoryBlock block(kMessageBufferSize);
  char* text = static_cast<char*>(block.Get());
  if (!FormatBounded(text, block.Size(), format, args)) {
    throw QEV_T_MT::ZORException(texts::kOverwroteBuffer);
  }
  return CPOSString(text);
}

void AppendMessage(const CPOSArray& messages, const char* format,
                   std::initializer_list<FormatArg> args) {
  messages.Append(FormatIntoPOSString(format, args));
}

void AppendNestedMessages(const CPOSArray& messages, const CPOSArray& nested,
                          const CPOSString& prefix) {
  for (uint32_t i = 0; i < nested.Count(); ++i) {
    CPOSString message(nested.GetAt(i, /*quiet=*/true));
    AppendMessage(messages, texts::kNestedMessage,
                  {prefix.Get(), message.Get()});
  }
}

}  // namespace NPOSValidatorImpl
