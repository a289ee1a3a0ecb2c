#include "source_text.h"

#include <algorithm>
#include <cassert>

#include "escaping.h"

namespace qevtool {
namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Advances `place` over the bytes [from, to) of `text`.
void Advance(std::string_view text, size_t from, size_t to, TextPlace* place) {
  for (size_t i = from; i < to; ++i) {
    if (text[i] == '\n') {
      ++place->line;
      place->column = 1;
    } else if (!IsContinuation(text[i])) {
      ++place->column;
    }
  }
}

}  // namespace

SourceText::SourceText(std::string_view text) : text_(text) {
  line_starts_.push_back(0);
  TextPlace place;
  checkpoints_.reserve(text.size() / kStride + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % kStride == 0) checkpoints_.push_back(place);
    Advance(text, i, i + 1, &place);
    if (text[i] == '\n') line_starts_.push_back(i + 1);
  }
  if (text.size() % kStride == 0) checkpoints_.push_back(place);
}

TextPlace SourceText::PlaceOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  const size_t checkpoint = offset / kStride;
  assert(checkpoint < checkpoints_.size());
  TextPlace place = checkpoints_[checkpoint];
  Advance(text_, checkpoint * kStride, offset, &place);
  return place;
}

std::string SourceText::Excerpt(size_t offset) const {
  offset = std::min(offset, text_.size());
  const TextPlace place = PlaceOf(offset);
  size_t start = line_starts_[place.line - 1];
  // The line's end, looked for no further than the window can reach.
  const size_t reach = std::min(text_.size(), offset + 4 * (kShownLine + 1));
  size_t end = offset;
  while (end < reach && text_[end] != '\n') ++end;
  const bool line_ends = end < reach || end == text_.size();
  if (line_ends && end > start && text_[end - 1] == '\r') --end;
  // Characters from `from` on, `count` of them, no further than `limit`.
  auto characters_on = [&](size_t from, size_t count, size_t limit) {
    size_t i = from;
    while (i < limit && count > 0) {
      ++i;
      while (i < limit && IsContinuation(text_[i])) ++i;
      --count;
    }
    return i;
  };
  size_t after = 0;  // characters from the offset to the end, up to the limit
  for (size_t i = offset; i < end && after <= kShownLine; ++i) {
    if (!IsContinuation(text_[i])) ++after;
  }
  const bool long_line = !line_ends || place.column - 1 + after > kShownLine;
  bool cut_start = false;
  bool cut_end = false;
  if (long_line) {
    if (place.column > kShownBefore + 1) {
      cut_start = true;
      // kShownBefore characters back from the offset.
      start = offset;
      for (size_t back = 0; back < kShownBefore && start > 0;) {
        --start;
        if (!IsContinuation(text_[start])) ++back;
      }
    }
    const size_t shown_end = characters_on(start, kShownLine, end);
    if (shown_end < end || !line_ends) {
      cut_end = true;
      end = shown_end;
    }
  }
  std::string line = cut_start ? "..." : "";
  std::string caret = cut_start ? "   " : "";
  line += EscapeControlBytes(text_.substr(start, end - start));
  // One blank under each character shown before the column, a tab under a
  // tab, so that the caret stands under the column's character.
  const size_t before = std::min(offset, end) - start;
  for (const char c : EscapeControlBytes(text_.substr(start, before))) {
    if (!IsContinuation(c)) caret += c == '\t' ? '\t' : ' ';
  }
  if (cut_end) line += "...";
  return line + "\n" + caret + "^\n";
}

TextPlace PlaceOf(std::string_view text, size_t offset) {
  TextPlace place;
  Advance(text, 0, std::min(offset, text.size()), &place);
  return place;
}

}  // namespace qevtool
