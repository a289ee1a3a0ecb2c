// An input's bytes with an index that turns byte offsets into lines and
// columns, and shows the line of an offset with a caret under it.
//
// Built in one pass over the bytes; each lookup then costs a binary search
// and a scan of at most kStride bytes, so that a file with many messages
// (a minified JSON file of one long line too) is not scanned once per
// message. The bytes must outlive the index. Immutable once built;
// thread-safe to read.
#ifndef QEV_TOOLS_QEVTOOL_SOURCE_TEXT_H_
#define QEV_TOOLS_QEVTOOL_SOURCE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qevtool {

// A place in a text: 1-based line and column, the column counted in UTF-8
// characters (a tab is one).
struct TextPlace {
  size_t line = 1;
  size_t column = 1;
};

class SourceText {
 public:
  explicit SourceText(std::string_view text);

  std::string_view text() const { return text_; }

  // The place of byte `offset` (at most text().size()).
  TextPlace PlaceOf(size_t offset) const;

  // The line of byte `offset` and a caret line under it, each ending in a
  // line feed. A line of more than kShownLine characters is shown from
  // kShownBefore characters before the column, kShownLine characters of
  // it, cut with "..."; control bytes are escaped (escaping.h) and the
  // caret stands under the escaped form; the caret line keeps the line's
  // tabs.
  std::string Excerpt(size_t offset) const;

  static constexpr size_t kShownBefore = 60;
  static constexpr size_t kShownLine = 120;

 private:
  static constexpr size_t kStride = 1024;

  std::string_view text_;
  std::vector<size_t> line_starts_;    // the offset of each line's first byte
  std::vector<TextPlace> checkpoints_;  // the place of byte i * kStride
};

// The place of byte `offset` of `text`, for a single lookup.
TextPlace PlaceOf(std::string_view text, size_t offset);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_SOURCE_TEXT_H_
