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

// What one validation may hold at once in the lists whose texts it keeps:
// the messages, copies behind a prefix included, and the bytes of their
// texts (terminating zeros included). A list's messages stop counting when
// the list goes. Far above what a real failure prints, they bound the work
// and memory of schemas whose messages multiply along many paths.
constexpr size_t kMaxCollectedMessages = 1000000;
constexpr size_t kMaxCollectedBytes = size_t{64} << 20;

// How the lists of a budget keep their messages.
enum class MessageKeeping : uint8_t {
  // Their texts, counted against the budget while a list holds them.
  kTexts,
  // Only how many there are and how long the longest is: for checks whose
  // messages are dropped when another check passes, which need to know
  // only whether they failed and whether a message would overflow its
  // buffer. Nothing is counted.
  kSummaries,
};

// What the lists of one validation hold now. Not thread-safe; it belongs
// to one validation.
struct MessageBudget {
  explicit MessageBudget(MessageKeeping keeping = MessageKeeping::kTexts)
      : keeping(keeping) {}
  MessageBudget(const MessageBudget&) = delete;
  MessageBudget& operator=(const MessageBudget&) = delete;

  const MessageKeeping keeping;
  size_t messages = 0;
  size_t bytes = 0;
};

// Messages in the order they were added. Not thread-safe; a list belongs to
// the check that made it. A list keeps its messages as its budget says;
// while it holds texts they count against the budget, which must outlive
// it, and adding past the budget raises "Validation collected more messages
// than its limit".
class MessageList {
 public:
  explicit MessageList(MessageBudget& budget) : budget_(&budget) {}
  MessageList(const MessageList&) = delete;
  MessageList& operator=(const MessageList&) = delete;
  // The messages move with the list, which keeps charging the same budget.
  MessageList(MessageList&&) = default;
  MessageList& operator=(MessageList&& other) noexcept;
  // Gives back what the list counted against its budget.
  ~MessageList() { Release(); }

  // The budget, and so the keeping, of the list; nested checks make their
  // lists with it.
  MessageBudget& budget() const { return *budget_; }
  size_t Count() const {
    if (!texts_) return 0;
    return budget_->keeping == MessageKeeping::kTexts ? texts_->starts.size()
                                                      : texts_->summarized;
  }
  bool IsEmpty() const { return Count() == 0; }
  // The bytes of the texts, terminating zeros included (0 for summaries).
  size_t Bytes() const { return texts_ ? texts_->texts.size() : 0; }
  // The i-th text, zero-terminated; valid until the next message is added.
  // Lists that keep texts only.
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
  // `nested` (a list of the same keeping) in order, the prefix, a space and
  // the message. Raises "FormatIntoPOSString overwrote buffer" when the
  // prefix does not fit a message buffer (also when `nested` is empty), or
  // at the first message that does not; those before it stay added. Raises
  // the budget's failure likewise.
  void AddNested(const MessageList& nested, const char* format,
                 std::initializer_list<FormatArg> args = {});

 private:
  // The texts one after another, each with its terminating zero, and where
  // each starts; for summaries, the count and the longest length instead.
  struct Texts {
    std::string texts;
    std::vector<size_t> starts;
    size_t summarized = 0;
    size_t longest = 0;
  };

  bool KeepsTexts() const {
    return budget_->keeping == MessageKeeping::kTexts;
  }
  void AddText(const char* text, size_t length);
  // Notes `count` messages of which the longest has `length` characters.
  void Summarize(size_t count, size_t length);
  // Counts one message of `bytes` bytes against the budget, raising (and
  // counting nothing) when it goes past it.
  void Charge(size_t bytes);
  void Release();
  // The texts, made on the first message.
  Texts& Storage();

  // A list is a pointer and a budget: nested checks keep one in each
  // recursive frame, and a list that passes never gets texts.
  std::unique_ptr<Texts> texts_;
  MessageBudget* budget_;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_MESSAGE_LIST_H_
