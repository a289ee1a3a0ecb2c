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
//
// Each step reads the module's own object directly while every reading row
// of the route is the module's own; otherwise it asks the object through
// its handle (the kind test, then Get or GetAt), as an outside client would.
#include <cstring>
#include <limits>
#include <new>

#include "handles/cpos_array.h"
#include "handles/cpos_dict.h"
#include "handles/route.h"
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

// The entry of the key that starts at `cursor` (after its '.') in `object`
// (read directly when `own` is its object); leaves `cursor` on the
// character after the key.
CPOSObject KeyStep(const CPOSObject& object, const BaseObject* own,
                   const char*& cursor) {
  if (own != nullptr && own->kind() != Dict::kKind) return CPOSObject();
  // Fits: the whole path's length does.
  const auto length = static_cast<uint32_t>(std::strcspn(cursor, ".["));
  const QEV_T_MT::CQEVMemoryBlock buffer(length + 1);
  char* text = static_cast<char*>(buffer.Get());
  std::memcpy(text, cursor, length);
  text[length] = '\0';
  const QEV_T_MT::CQEVStringAtom key(text);
  cursor += length;
  if (own != nullptr)
    return static_cast<const Dict*>(own)->Get(key.Text(), kQuiet);
  const CPOSDict dict(object, kQuiet);
  return dict.IsEmpty() ? CPOSObject() : dict.Get(key.Atom(), kQuiet);
}

// The element whose index starts at `cursor` (after its '[') in `object`
// (read directly when `own` is its object); leaves `cursor` after the ']'.
CPOSObject IndexStep(const CPOSObject& object, const BaseObject* own,
                     const char*& cursor) {
  if (own != nullptr && own->kind() != Array::kKind) return CPOSObject();
  if (!IsDecimalDigit(*cursor)) return CPOSObject();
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
  if (index > std::numeric_limits<uint32_t>::max()) return CPOSObject();
  if (own != nullptr) {
    const auto* array = static_cast<const Array*>(own);
    if (index >= array->count()) return CPOSObject();
    return array->GetAt(static_cast<uint32_t>(index));
  }
  const CPOSArray array(object, kQuiet);
  if (array.IsEmpty()) return CPOSObject();
  return array.GetAt(static_cast<uint32_t>(index), kQuiet);
}

// Walks the normalised `path` from `dict`; empty when it leads nowhere.
CPOSObject Walk(const CPOSObject& dict, const char* path) {
  DirectChoice reading(kReadingRows);
  CPOSObject current = dict;
  const char* cursor = path;
  for (;;) {
    // Read directly, the module's own object of every step is found as its
    // procedures find it: another module's object leads nowhere.
    const BaseObject* own = nullptr;
    if (reading.Direct()) own = FindImplementation(current.Container());
    const char step = *cursor++;
    CPOSObject reached;
    if (step == '.') {
      reached = KeyStep(current, own, cursor);
    } else if (step == '[') {
      reached = IndexStep(current, own, cursor);
    }
    if (reached.IsEmpty() || *cursor == '\0') return reached;
    current = std::move(reached);
  }
}

}  // namespace

CPOSObject Dict::DeepGet(QEVContainer self, QEVAtom path, bool quiet) const {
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
    reached = Walk(CPOSObject(self), normalised);
  } catch (...) {
    // A broker failure on the way leads nowhere as well.
  }
  if (reached.IsEmpty() && !quiet) {
    throw QEV_T_MT::POSException("Dict::DeepGet lookup failed");
  }
  return reached;
}

}  // namespace NPOSObjectImpl
