/*
 * Walks the format once from left to right, passing literal characters and converted arguments to
 * a writer that clips at the end of the buffer and remembers doing so. Arguments are consumed in
 * step with the directives, so a shortage, a surplus or a wrong kind raises, while lack of room
 * only changes the answer.
 */
#include "validator/bounded_format.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace NPOSValidatorImpl {

namespace {

// Longest "%f" text of a double: 309 integer digits, a sign, the point and
// six decimals, with room to spare.
constexpr std::size_t kMaxNumberText = 330;

// Appends to a fixed buffer, remembering whether anything was cut off. One
// byte is always kept for the terminating zero.
class BoundedWriter {
 public:
  BoundedWriter(char* buffer, std::size_t size)
      : buffer_(buffer), size_(size) {}

  void Append(const char* text, std::size_t length) {
    // A size of 0 is tested first because size_ - 1 would wrap around. Otherwise used_ never
    // exceeds size_ - 1, so the subtraction holds. With size 8 and 5 bytes used, 2 remain, and a
    // text of 4 is cut to 2.
    if (size_ == 0 || length > size_ - 1 - used_) {
      overflowed_ = true;
      if (size_ == 0) return;
      length = size_ - 1 - used_;
    }
    std::memcpy(buffer_ + used_, text, length);
    used_ += length;
  }

  // Terminates the text; true when nothing was cut off.
  bool Finish() {
    if (size_ != 0) buffer_[used_] = '\0';
    return !overflowed_;
  }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
  bool overflowed_ = false;
};

const FormatArg& TakeArg(const FormatArg*& next, const FormatArg* end,
                         FormatArg::Kind kind) {
  // The end is tested before the argument is read, and the kind before its union member is.
  if (next == end || next->kind() != kind) {
    throw std::invalid_argument("format arguments do not match the format");
  }
  return *next++;
}

void AppendInteger(BoundedWriter& writer, int32_t value) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, value);
  writer.Append(text, static_cast<std::size_t>(result.ptr - text));
}

void AppendReal(BoundedWriter& writer, double value) {
  char text[kMaxNumberText];
  auto result = std::to_chars(text, text + sizeof text, value,
                              std::chars_format::fixed, 6);
  writer.Append(text, static_cast<std::size_t>(result.ptr - text));
}

}  // namespace

bool FormatBounded(char* buffer, std::size_t size, const char* format,
                   std::initializer_list<FormatArg> args) {
  BoundedWriter writer(buffer, size);
  const FormatArg* next = args.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      writer.Append(p, 1);
      continue;
    }
    // A '%' that ends the format brings the terminating zero here, which raises before the loop
    // can step past it.
    switch (*++p) {
      case '%':
        writer.Append(p, 1);
        break;
      case 's': {
        const char* text =
            TakeArg(next, args.end(), FormatArg::Kind::kText).text();
        if (text == nullptr) text = "(null)";
        writer.Append(text, std::strlen(text));
        break;
      }
      case 'd':
        AppendInteger(
            writer,
            TakeArg(next, args.end(), FormatArg::Kind::kInteger).integer());
        break;
      case 'f':
        AppendReal(writer,
                   TakeArg(next, args.end(), FormatArg::Kind::kReal).real());
        break;
      default:
        throw std::invalid_argument("unknown format directive");
    }
  }
  if (next != args.end()) {
    throw std::invalid_argument("format arguments do not match the format");
  }
  return writer.Finish();
}

}  // namespace NPOSValidatorImpl
