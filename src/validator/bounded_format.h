// printf-style formatting into a caller's fixed buffer that never writes past
// the buffer and does not depend on the process locale.
#ifndef QEV_VALIDATOR_BOUNDED_FORMAT_H_
#define QEV_VALIDATOR_BOUNDED_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace NPOSValidatorImpl {

// One argument of a format: a text for "%s", an integer for "%d" or a double
// for "%f". Texts are borrowed for the duration of the call.
class FormatArg {
 public:
  enum class Kind { kText, kInteger, kReal };

  FormatArg(const char* text) : kind_(Kind::kText), text_(text) {}
  FormatArg(int32_t integer) : kind_(Kind::kInteger), integer_(integer) {}
  FormatArg(double real) : kind_(Kind::kReal), real_(real) {}

  Kind kind() const { return kind_; }
  const char* text() const { return text_; }
  int32_t integer() const { return integer_; }
  double real() const { return real_; }

 private:
  Kind kind_;
  union {
    const char* text_;
    int32_t integer_;
    double real_;
  };
};

// Formats `format` with `args` into buffer[0, size). The directives are "%s"
// (a null text shows as "(null)"), "%d", "%f" (fixed, six decimals, '.' as
// the decimal point) and "%%"; each directive takes the next argument, which
// must be of its kind, else std::invalid_argument is raised. Answers true when
// the text and its terminating zero fit; otherwise the buffer holds a
// truncated text (zero-terminated when `size` is not 0) and the answer is
// false.
bool FormatBounded(char* buffer, std::size_t size, const char* format,
                   std::initializer_list<FormatArg> args);

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_BOUNDED_FORMAT_H_
