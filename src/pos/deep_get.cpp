// Dict::DeepGet: the walk along a path such as "settings.fonts[2].name".
//
// The path is normalised into a private buffer with a leading '.'. Steps:
//   .key   the entry of a dictionary; the key runs to the next '.' or '[' or
//          the end, may be empty, and has no escapes;
//   [123]  the element of an array; one or more decimal digits, no sign or
//          spaces. An index that does not fit in 32 bits is out of range.
// Any other character where a step must begin, a step applied to the wrong
// kind, an absent key, an index out of range or an empty slot makes the
// walk lead nowhere. Each key is copied into a block of its own from the host
// memory service and made a string atom, as a client passes keys; the
// buffers and atoms are given back on every way out of the walk.
#include <cstring>
#include <limits>
#include <new>

#include "pos/array_object.h"
#include "pos/dict_object.h"
#include "pos/object_container.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/memory_block.h"
#include "runtime/string_atom.h"
#include "text/text_chars.h"

namespace NPOSObjectImpl {
namespace {

using qev_text::IsDecimalDigit;

// The entry of the key that starts at `cursor` (after its '.') in `object`;
// leaves `cursor` on the character after the key.
CPOSObject KeyStep(const BaseObject& object, const char*& cursor) {
  if (object.kind() != Dict::kKind) return CPOSObject();
  const auto* dict = static_cast<const Dict*>(&object);
  // Fits: the whole path's length does.
  const auto length = static_cast<uint32_t>(std::strcspn(cursor, ".["));
  const QEV_T_MT::CQEVMemoryBlock buffer(length + 1);
  char* text = static_cast<char*>(buffer.Get());
  std::memcpy(text, cursor, length);
  text[length] = '\0';
  const QEV_T_MT::CQEVStringAtom key(text);
  cursor += length;
  return dict->Get(key.Text(), kQuiet);
}

// The element whose index starts at `cursor` (after its '[') in `object`;
// leaves `cursor` after the ']'.
CPOSObject IndexStep(const BaseObject& object, const char*& cursor) {
  if (object.kind() != Array::kKind || !IsDecimalDigit(*cursor)) {
    return CPOSObject();
  }
  const auto* array = static_cast<const Array*>(&object);
  uint64_t index = 0;
  for (; IsDecimalDigit(*cursor); ++cursor) {
    index = index * 10 + static_cast<uint64_t>(*cursor - '0');
    // Saturates past the 32-bit range, which is out of range anyway.
    if (index > std::numeric_limits<uint32_t>::max()) {
      index = uint64_t{std::numeric_limits<uint32_t>::max()} + 1;
    }
  }
  if (*cursor != ']') return CPOSObject();
  ++cursor;
  if (index >= array->count()) return CPOSObject();
  return array->GetAt(static_cast<uint32_t>(index));
}

// Walks the normalised `path` from `dict`; empty when it leads nowhere.
CPOSObject Walk(const Dict& dict, const char* path) {
  const BaseObject* current = &dict;
  const char* cursor = path;
  for (;;) {
    const char step = *cursor++;
    CPOSObject reached;
    if (step == '.') {
      reached = KeyStep(*current, cursor);
    } else if (step == '[') {
      reached = IndexStep(*current, cursor);
    }
    if (reached.IsEmpty() || *cursor == '\0') return reached;
    // Outlives `reached`: its owner on the path holds it during the walk.
    current = FindImplementation(reached.Container());
  }
}

}  // namespace

CPOSObject Dict::DeepGet(QEVAtom path, bool quiet) const {
  const auto pathAtom = QEV_T_MT::CQEVStringAtom::Share(path);
  const char* text = KeyText(pathAtom);
  const bool addDot = text[0] != '.';
  const size_t length = std::strlen(text);
  if (length > std::numeric_limits<uint32_t>::max() - 2) {
    throw std::bad_alloc();
  }
  QEV_T_MT::CQEVMemoryBlock buffer(static_cast<uint32_t>(length + addDot + 1));
  char* normalised = static_cast<char*>(buffer.Get());
  normalised[0] = '.';
  std::memcpy(normalised + addDot, text, length + 1);

  CPOSObject reached;
  try {
    reached = Walk(*this, normalised);
  } catch (...) {
    // A broker failure on the way leads nowhere as well.
  }
  if (reached.IsEmpty() && !quiet) {
    throw QEV_T_MT::POSException("Dict::DeepGet lookup failed");
  }
  return reached;
}

}  // namespace NPOSObjectImpl
