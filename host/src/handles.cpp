/*
 * Wraps the broker's counted atoms, containers, streams and errors in C++ values that give their
 * reference back when they go. A move empties its source through release(), so one owner is left
 * for each reference. Stream calls look their procedure up in the registry by the container's
 * signature, then pass the answered error to Check, which releases it and keeps its text in
 * last_error_. Failures thus surface as false, an empty StreamRef or a sentinel value.
 */
#include "qevhost/handles.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "proc_rows.h"
#include "procs.h"
#include "state.h"

namespace qevhost {

Atom::Atom(const char* text) : atom_(procs::NewStringAtom(text)) {}

// Takes over a reference the caller already holds, so no count is added here.
Atom Atom::Adopt(QEVAtom atom) {
  Atom held;
  held.atom_ = atom;
  return held;
}

// Adds a reference before adopting: the caller keeps its own, and the destructor gives back the
// added one.
Atom Atom::Share(QEVAtom atom) {
  procs::AddRefStringAtom(atom);
  return Adopt(atom);
}

Atom::~Atom() { procs::DeleteStringAtom(atom_); }

Atom::Atom(Atom&& other) noexcept : atom_(other.release()) {}

Atom& Atom::operator=(Atom&& other) noexcept {
  // Without this test a self-move would delete the atom and then store it again as if still held.
  if (this != &other) {
    procs::DeleteStringAtom(atom_);
    atom_ = other.release();
  }
  return *this;
}

const char* Atom::text() const {
  return atom_ != nullptr ? procs::GetCString(atom_) : nullptr;
}

QEVAtom Atom::release() { return std::exchange(atom_, nullptr); }

// A null atom and an atom without text both come out as an empty string.
std::string AtomText(QEVAtom atom) {
  const char* text = atom != nullptr ? procs::GetCString(atom) : nullptr;
  return text != nullptr ? text : "";
}

ContainerRef::ContainerRef(QEVContainer container) {
  // The container is kept only when the added reference was granted (non-zero answer); otherwise
  // the ref stays empty and the destructor releases nothing.
  if (container != nullptr && procs::AddRefContainer(container) != 0) {
    container_ = container;
  }
}

ContainerRef::~ContainerRef() {
  if (container_ != nullptr) procs::ReleaseContainer(container_);
}

ContainerRef::ContainerRef(ContainerRef&& other) noexcept
    : container_(other.release()) {}

ContainerRef& ContainerRef::operator=(ContainerRef&& other) noexcept {
  if (this != &other) {
    if (container_ != nullptr) procs::ReleaseContainer(container_);
    container_ = other.release();
  }
  return *this;
}

QEVContainer ContainerRef::release() {
  return std::exchange(container_, nullptr);
}

int32_t AddRef(QEVContainer container) {
  return procs::AddRefContainer(container);
}

void Release(QEVContainer container) { procs::ReleaseContainer(container); }

int32_t RefCount(QEVContainer container) {
  // -1 means that no count can be read, either for a null container or for one without a count
  // address. Any other answer is a momentary value that other threads may change.
  if (container == nullptr) return -1;
  const volatile int32_t* refs = procs::GetRefCountAddr(container);
  return refs != nullptr ? *refs : -1;
}

QEVProc GetMethod(QEVContainer container, const char* method,
                  const char* procType) {
  Broker::State* state = CurrentState();
  if (state == nullptr || container == nullptr || method == nullptr ||
      procType == nullptr) {
    return nullptr;
  }
  ContainerRecord* record = state->FindContainer(container);
  // A handle the state does not know is counted as a dead-handle use; null arguments and a
  // container without a signature answer null uncounted.
  if (record == nullptr) {
    state->DeadHandleUse();
    return nullptr;
  }
  if (record->primary.signature == nullptr) return nullptr;
  return state->registry.Find(
      RowKey::Of(record->primary.signature, method, procType));
}

ErrorInfo DescribeError(QEVError error) {
  ErrorInfo info;
  if (error == nullptr) return info;
  QEVAtom message, component;
  int32_t id;
  // On a 0 answer the three out values are not read. The result still has is_error set, so a dead
  // error is not mistaken for success.
  if (procs::GetErrorInfo(error, &message, &component, &id) == 0) {
    info.is_error = true;
    info.message = "(dead error)";
    return info;
  }
  info.is_error = true;
  info.message = AtomText(message);
  info.component = AtomText(component);
  info.id = id;
  return info;
}

ErrorInfo TakeError(QEVError error) {
  // The texts are copied into the result before the release, so they outlive the error object.
  ErrorInfo info = DescribeError(error);
  ReleaseError(error);
  return info;
}

std::string TakeErrorMessage(QEVError error) {
  return TakeError(error).message;
}

QEVError NewError(const char* message, const char* component, int32_t id) {
  return procs::NewError(message, component, id, 0, 0);
}

void ReleaseError(QEVError error) {
  if (error != nullptr) procs::ReleaseError(error);
}

// ref_ takes a reference of its own. A newly published stream comes with none, so this becomes its
// first; a null stream gives an empty ref.
StreamRef::StreamRef(QEVStream stream) : ref_(QEVStreamAsContainer(stream)) {}

StreamRef StreamRef::Memory() {
  QEVStream stream = nullptr;
  ReleaseError(procs::NewPositionableMemoryStream(&stream));
  return StreamRef(stream);
}

StreamRef StreamRef::File(const std::string& path, const char* mode,
                          std::string* error) {
  QEVStream stream = nullptr;
  const ErrorInfo info =
      TakeError(procs::NewPositionableFileStream(&stream, path.c_str(), mode));
  // Success stores an empty text here, replacing whatever the caller's string held.
  if (error != nullptr) *error = info.message;
  return StreamRef(stream);
}

StreamRef StreamRef::OverBuffer(QEVSharedBuff buffer) {
  QEVStream stream = nullptr;
  ReleaseError(procs::NewPositionableBufferStream(&stream, buffer));
  return StreamRef(stream);
}

// Consumes the error. Success clears last_error_, so the text describes the latest call and not an
// older failure.
bool StreamRef::Check(QEVError error) {
  if (error == nullptr) {
    last_error_.clear();
    return true;
  }
  last_error_ = TakeErrorMessage(error);
  return false;
}

template <class Row>
typename Row::Proc StreamRef::Method() {
  // The cast relies on the lookup key: kProcType is part of it, so a procedure registered under
  // another type is not found.
  auto proc = reinterpret_cast<typename Row::Proc>(
      GetMethod(ref_.get(), Row::kMethod, Row::kProcType));
  if (proc == nullptr) {
    last_error_ = std::string("the stream has no ") + Row::kMethod;
  }
  return proc;
}

bool StreamRef::Write(std::string_view bytes) {
  auto write = Method<rows::stream::Write>();
  if (write == nullptr) return false;
  // A Write takes a 32-bit count: a longer view goes in several, so that no
  // byte is dropped; the stream refuses whatever passes its own limit.
  constexpr size_t kMaxCount = UINT32_MAX;
  // The body runs at least once, so an empty view still makes one call with count 0. A view of
  // 4294967300 bytes goes as 4294967295 and then 5; if the second call fails, the first piece
  // stays written.
  do {
    const size_t count = std::min(bytes.size(), kMaxCount);
    if (!Check(write(get(), bytes.data(), static_cast<uint32_t>(count)))) {
      return false;
    }
    bytes.remove_prefix(count);
  } while (!bytes.empty());
  return true;
}

bool StreamRef::Read(void* buffer, uint32_t size, uint32_t* count) {
  auto read = Method<rows::stream::Read>();
  return read != nullptr && Check(read(get(), count, buffer, size));
}

std::string StreamRef::ReadAll() {
  std::string all;
  char chunk[4096];
  uint32_t count = 0;
  // Ends at a zero count or at a failure. After a failure the bytes read so far are still
  // returned, and last_error_ holds the reason.
  while (Read(chunk, sizeof chunk, &count) && count > 0) {
    all.append(chunk, count);
  }
  return all;
}

bool StreamRef::Rewind() {
  auto rewind = Method<rows::stream::Rewind>();
  return rewind != nullptr && Check(rewind(get()));
}

bool StreamRef::Seek(uint32_t position, int32_t origin) {
  auto seek = Method<rows::stream::Seek>();
  return seek != nullptr && Check(seek(get(), position, origin));
}

uint32_t StreamRef::Mark() {
  auto mark = Method<rows::stream::Mark>();
  uint32_t position = 0;
  // UINT32_MAX reports a missing method or a failed call.
  return mark != nullptr && Check(mark(get(), &position)) ? position
                                                          : UINT32_MAX;
}

StreamRef StreamRef::Copy() {
  QEVStream copy = nullptr;
  QEVError error = nullptr;
  auto positionable =
      Method<rows::stream::CreateIndependentlyPositionableStream>();
  // Only a missing method leads to the rewindable fallback; an error from the positionable call is
  // final. The text that the failed lookup left in last_error_ is cleared by Check when the
  // fallback succeeds.
  if (positionable != nullptr) {
    error = positionable(get(), &copy);
  } else {
    auto rewindable =
        Method<rows::stream::CreateIndependentlyRewindableStream>();
    if (rewindable == nullptr) return StreamRef();
    error = rewindable(get(), &copy);
  }
  return Check(error) ? StreamRef(copy) : StreamRef();
}

}  // namespace qevhost
