/*
 * Keeps a check's messages in one of two forms chosen by the budget: texts packed end to end in
 * one string with an offset for each, or just a count and the longest length. In the first form a
 * message is charged to the budget shared by the validation's lists, and the list returns its
 * whole charge when it is destroyed or assigned over. Nested messages are copied into the outer
 * list behind a prefix, so both copies count while both lists live.
 */
#include "validator/message_list.h"

#include <cassert>
#include <cstring>
#include <utility>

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
  // The exception must copy the text, since this buffer is gone once the stack unwinds.
  throw CopiedTextException(text);
}

MessageList& MessageList::operator=(MessageList&& other) noexcept {
  if (this != &other) {
    // The old texts leave the old budget before the pointer to it is replaced. The charge of
    // `other` comes along with its texts, and its emptied pointer keeps its destructor from
    // returning that charge again.
    Release();
    texts_ = std::move(other.texts_);
    budget_ = other.budget_;
  }
  return *this;
}

void MessageList::Release() {
  if (!texts_ || !KeepsTexts()) return;
  assert(budget_->messages >= texts_->starts.size());
  assert(budget_->bytes >= texts_->texts.size());
  budget_->messages -= texts_->starts.size();
  budget_->bytes -= texts_->texts.size();
}

void MessageList::Charge(size_t bytes) {
  // Both limits are tested before either counter changes, so a throw leaves the budget as it was.
  // Reaching a limit exactly is allowed.
  if (budget_->messages + 1 > kMaxCollectedMessages ||
      budget_->bytes + bytes > kMaxCollectedBytes) {
    throw QEV_T_MT::ZORException(texts::kTooManyMessages);
  }
  ++budget_->messages;
  budget_->bytes += bytes;
}

MessageList::Texts& MessageList::Storage() {
  if (!texts_) texts_.reset(new Texts);
  return *texts_;
}

void MessageList::Summarize(size_t count, size_t length) {
  Texts& storage = Storage();
  storage.summarized += count;
  if (length > storage.longest) storage.longest = length;
}

void MessageList::AddText(const char* text, size_t length) {
  if (!KeepsTexts()) {
    Summarize(1, length);
    return;
  }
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
  if (!KeepsTexts()) {
    char text[kMessageBufferSize];
    // The text is still made in full, because its length is needed and an overflow must raise here
    // as it does when texts are kept.
    if (!FormatBounded(text, sizeof text, format, args)) ThrowOverwrote();
    Summarize(1, std::strlen(text));
    return;
  }
  // Formats in place, in room for the longest message, then gives back what
  // the text did not use.
  Texts& storage = Storage();
  std::string& texts = storage.texts;
  const size_t start = texts.size();
  texts.resize(start + kMessageBufferSize);
  if (!FormatBounded(&texts[start], kMessageBufferSize, format, args)) {
    texts.resize(start);
    ThrowOverwrote();
  }
  const size_t length = std::strlen(&texts[start]);
  // With start 10 and the text "abc", the string grows to 1034 bytes and shrinks to 14, keeping
  // the zero at 13.
  texts.resize(start + length + 1);
  try {
    Charge(length + 1);
  } catch (...) {
    // Uncharged bytes must not stay, as Release subtracts the string's full size from the budget.
    texts.resize(start);
    throw;
  }
  storage.starts.push_back(start);
}

// The prefix is formatted in this frame, not in the recursive frames of the
// checks that call it.
void MessageList::AddNested(const MessageList& nested, const char* format,
                            std::initializer_list<FormatArg> args) {
  assert(nested.budget_->keeping == budget_->keeping);
  char prefix[kMessageBufferSize];
  if (!FormatBounded(prefix, sizeof prefix, format, args)) ThrowOverwrote();
  const size_t prefixLength = std::strlen(prefix);
  const size_t count = nested.Count();
  if (!KeepsTexts()) {
    if (count == 0) return;
    // "prefix message" and its terminating zero, for the longest message.
    const size_t longest = prefixLength + 1 + nested.texts_->longest;
    if (longest + 1 > kMessageBufferSize) ThrowOverwrote();
    Summarize(count, longest);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const std::vector<size_t>& starts = nested.texts_->starts;
    const std::string& nestedTexts = nested.texts_->texts;
    const size_t start = starts[i];
    const size_t end = i + 1 < count ? starts[i + 1] : nestedTexts.size();
    // For "ab" and "cde" the starts are 0 and 3 and the size is 7, giving lengths 3 - 0 - 1 = 2
    // and 7 - 3 - 1 = 3.
    const size_t length = end - start - 1;
    // "prefix message" and its terminating zero.
    if (prefixLength + 1 + length + 1 > kMessageBufferSize) ThrowOverwrote();
    Charge(prefixLength + 1 + length + 1);
    Texts& storage = Storage();
    storage.starts.push_back(storage.texts.size());
    storage.texts.append(prefix, prefixLength);
    storage.texts.push_back(' ');
    storage.texts.append(nestedTexts, start, length + 1);
  }
}

}  // namespace NPOSValidatorImpl
