/*
 * Stores messages back to back in one string with a list of their starting offsets, and charges
 * each to a budget shared by all lists of the validation. Nested lists are merged by copying their
 * texts behind a prefix. The last message has no recorded end, so the string must never keep bytes
 * after it.
 */
#include "validator/message_list.h"

#include <cstring>

#include "runtime/errors.h"
#include "validator/copied_text_exception.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

namespace {

[[noreturn]] void ThrowOverwrote() {
  throw QEV_T_MT::ZORException(texts::kOverwroteBuffer);
}

}  // namespace

void ThrowFormatted(const char* format, std::initializer_list<FormatArg> args) {
  char text[kMessageBufferSize];
  if (!FormatBounded(text, sizeof text, format, args)) ThrowOverwrote();
  throw CopiedTextException(text);
}

void MessageList::Charge(size_t bytes) {
  // The limits themselves are allowed: message 1000000 passes and the next one raises. Counts are
  // not taken back after a raise.
  if (++budget_->messages > kMaxCollectedMessages ||
      (budget_->bytes += bytes) > kMaxCollectedBytes) {
    throw QEV_T_MT::ZORException(texts::kTooManyMessages);
  }
}

MessageList::Texts& MessageList::Storage() {
  if (!texts_) texts_.reset(new Texts);
  return *texts_;
}

void MessageList::AddText(const char* text, size_t length) {
  // Charging comes first, so a raise leaves the list as it was.
  Charge(length + 1);
  Texts& storage = Storage();
  storage.starts.push_back(storage.texts.size());
  storage.texts.append(text, length);
  storage.texts.push_back('\0');
}

void MessageList::Add(const char* text) {
  size_t length = std::strlen(text);
  if (length > kMessageBufferSize - 1) length = kMessageBufferSize - 1;
  AddText(text, length);
}

void MessageList::Add(const char* format,
                      std::initializer_list<FormatArg> args) {
  // Formats in place, in room for the longest message, then gives back what
  // the text did not use.
  Texts& storage = Storage();
  std::string& texts = storage.texts;
  const size_t start = texts.size();
  texts.resize(start + kMessageBufferSize);
  if (!FormatBounded(&texts[start], kMessageBufferSize, format, args)) {
    // Dropping the reserved bytes matters because AddNested takes the string's size as the end of
    // the last message.
    texts.resize(start);
    ThrowOverwrote();
  }
  const size_t length = std::strlen(&texts[start]);
  texts.resize(start + length + 1);
  try {
    Charge(length + 1);
  } catch (...) {
    texts.resize(start);
    throw;
  }
  // The start is recorded last, so a message that failed to format or to be charged is never
  // counted.
  storage.starts.push_back(start);
}

// The prefix is formatted in this frame, not in the recursive frames of the
// checks that call it.
void MessageList::AddNested(const MessageList& nested, const char* format,
                            std::initializer_list<FormatArg> args) {
  char prefix[kMessageBufferSize];
  if (!FormatBounded(prefix, sizeof prefix, format, args)) ThrowOverwrote();
  const size_t prefixLength = std::strlen(prefix);
  const size_t count = nested.Count();
  for (size_t i = 0; i < count; ++i) {
    const std::vector<size_t>& starts = nested.texts_->starts;
    const std::string& nestedTexts = nested.texts_->texts;
    const size_t start = starts[i];
    // For "ab" and "cde" the starts are 0 and 3 and the size is 7, giving lengths 3 - 0 - 1 = 2
    // and 7 - 3 - 1 = 3.
    const size_t end = i + 1 < count ? starts[i + 1] : nestedTexts.size();
    const size_t length = end - start - 1;
    // "prefix message" and its terminating zero.
    if (prefixLength + 1 + length + 1 > kMessageBufferSize) ThrowOverwrote();
    Charge(prefixLength + 1 + length + 1);
    Texts& storage = Storage();
    storage.starts.push_back(storage.texts.size());
    storage.texts.append(prefix, prefixLength);
    storage.texts.push_back(' ');
    // The extra byte copies the message's own terminating zero.
    storage.texts.append(nestedTexts, start, length + 1);
  }
}

}  // namespace NPOSValidatorImpl
