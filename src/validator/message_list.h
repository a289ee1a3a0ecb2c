// The message list of a validation and of each nested check: texts kept in
// the module until the validation ends, then handed to the error procedure.
// Nested checks start with an empty list, which allocates nothing until a
// message is added, so a nested check that passes costs no list.
#ifndef QEV_VALIDATOR_MESSAGE_LIST_H_
#define QEV_VALIDATOR_MESSAGE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "validator/bounded_format.h"

namespace NPOSValidatorImpl {

// Longest text of a message, its terminating zero included.
constexpr uint32_t kMessageBufferSize = 1024;

// Raises `format` formatted with `args` as a failure (CopiedTextException),
// or "FormatIntoPOSString overwrote buffer" when the text does not fit a
// message buffer. The text is made in this call's frame, not in its
// caller's.
[[noreturn]] void ThrowFormatted(const char* format,
                                 std::initializer_list<FormatArg> args);

// What one validation may collect in all its lists together: every message
// added, copies behind a prefix included, and the bytes of their texts
// (terminating zeros included). Far above what a real failure prints, they
// bound the work and memory of schemas whose messages multiply along many
// paths.
constexpr size_t kMaxCollectedMessages = 1000000;
constexpr size_t kMaxCollectedBytes = size_t{64} << 20;

// What the lists of one validation have collected so far. Not thread-safe;
// it belongs to one validation.
struct MessageBudget {
  size_t messages = 0;
  size_t bytes = 0;
};

// Messages in the order they were added. Not thread-safe; a list belongs to
// the check that made it. Every list of a validation charges the
// validation's budget, which must outlive it; past the budget, adding
// raises "Validation collected more messages than its limit".
class MessageList {
 public:
  explicit MessageList(MessageBudget& budget) : budget_(&budget) {}
  MessageList(const MessageList&) = delete;
  MessageList& operator=(const MessageList&) = delete;
  // The messages move with the list, which keeps charging the same budget.
  MessageList(MessageList&&) = default;
  MessageList& operator=(MessageList&&) = default;

  size_t Count() const { return texts_ ? texts_->starts.size() : 0; }
  bool IsEmpty() const { return Count() == 0; }
  // The i-th text, zero-terminated; valid until the next message is added.
  const char* Text(size_t i) const {
    return texts_->texts.data() + texts_->starts[i];
  }

  // Adds the zero-terminated `text` (cut at kMessageBufferSize - 1
  // characters, as a message buffer would); raises past the budget.
  void Add(const char* text);
  // Adds `format` formatted with `args`; raises "FormatIntoPOSString
  // overwrote buffer" when the text does not fit a message buffer, and
  // raises past the budget.
  void Add(const char* format, std::initializer_list<FormatArg> args);
  // Formats the prefix `format` with `args`, then adds, for each message of
  // `nested` in order, the prefix, a space and the message. Raises
  // "FormatIntoPOSString overwrote buffer" when the prefix does not fit a
  // message buffer (also when `nested` is empty), or at the first message
  // that does not; those before it stay added. Raises the budget's failure
  // likewise.
  void AddNested(const MessageList& nested, const char* format,
                 std::initializer_list<FormatArg> args = {});

 private:
  // The texts one after another, each with its terminating zero, and where
  // each starts.
  struct Texts {
    std::string texts;
    std::vector<size_t> starts;
  };

  void AddText(const char* text, size_t length);
  // Counts one message of `bytes` bytes against the budget, raising when it
  // goes past it.
  void Charge(size_t bytes);
  // The texts, made on the first message.
  Texts& Storage();

  // A list is a pointer and a budget: nested checks keep one in each
  // recursive frame, and a list that passes never gets texts.
  std::unique_ptr<Texts> texts_;
  MessageBudget* budget_;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_MESSAGE_LIST_H_
