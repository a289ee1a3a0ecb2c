// A failure whose text is made at run time (a ZORException only borrows its
// text). The text is copied into the exception, cut at 1023 characters.
#ifndef QEV_VALIDATOR_COPIED_TEXT_EXCEPTION_H_
#define QEV_VALIDATOR_COPIED_TEXT_EXCEPTION_H_

#include <cstring>

#include "runtime/errors.h"

namespace NPOSValidatorImpl {

class CopiedTextException : public QEV_T_MT::ZORException {
 public:
  explicit CopiedTextException(const char* text) noexcept
      : ZORException(text_) {
    size_t length = 0;
    while (length < sizeof text_ - 1 && text[length] != '\0') ++length;
    std::memcpy(text_, text, length);
    text_[length] = '\0';
  }
  CopiedTextException(const CopiedTextException& other) noexcept
      : CopiedTextException(other.text_) {}
  CopiedTextException& operator=(const CopiedTextException&) = delete;

  const char* what() const noexcept override { return text_; }

 private:
  char text_[1024];
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_COPIED_TEXT_EXCEPTION_H_
