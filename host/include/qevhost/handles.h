// Small C++ helpers over the current broker's handles, for programs and tests.
//
// They call the host's procedures directly: they count no lookup and no
// GetMethod call and ignore the withholding switches, but fault injection
// applies to what they allocate. Each requires a live Broker.
#ifndef QEVHOST_HANDLES_H_
#define QEVHOST_HANDLES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "qev/container.h"
#include "qev/error.h"
#include "qev/shared_buffer.h"
#include "qev/stream.h"
#include "qev/types.h"

namespace qevhost {

// Holds one reference to a string atom.
class Atom {
 public:
  Atom() = default;
  // NewStringAtom; empty when it answers null.
  explicit Atom(const char* text);
  explicit Atom(const std::string& text) : Atom(text.c_str()) {}
  // Takes over one reference that the caller holds.
  static Atom Adopt(QEVAtom atom);
  // Adds a reference of its own.
  static Atom Share(QEVAtom atom);
  ~Atom();
  Atom(Atom&& other) noexcept;
  Atom& operator=(Atom&& other) noexcept;
  Atom(const Atom&) = delete;
  Atom& operator=(const Atom&) = delete;

  QEVAtom get() const { return atom_; }
  // The interned text, or null when empty.
  const char* text() const;
  explicit operator bool() const { return atom_ != nullptr; }
  // Gives the reference to the caller.
  QEVAtom release();

 private:
  QEVAtom atom_ = nullptr;
};

// The atom's text ("" for null or dead atoms).
std::string AtomText(QEVAtom atom);

// Holds one reference to a container (or stream).
class ContainerRef {
 public:
  ContainerRef() = default;
  // AddRef; empty when the container is null or not alive.
  explicit ContainerRef(QEVContainer container);
  ~ContainerRef();
  ContainerRef(ContainerRef&& other) noexcept;
  ContainerRef& operator=(ContainerRef&& other) noexcept;
  ContainerRef(const ContainerRef&) = delete;
  ContainerRef& operator=(const ContainerRef&) = delete;

  QEVContainer get() const { return container_; }
  explicit operator bool() const { return container_ != nullptr; }
  // Gives the reference to the caller.
  QEVContainer release();

 private:
  QEVContainer container_ = nullptr;
};

int32_t AddRef(QEVContainer container);
void Release(QEVContainer container);
// The current reference count, -1 for a null or dead container.
int32_t RefCount(QEVContainer container);
// GetMethod under the container's signature, or null.
QEVProc GetMethod(QEVContainer container, const char* method,
                  const char* procType);

// What an error object says.
struct ErrorInfo {
  bool is_error = false;  // false for null (success)
  std::string message;
  std::string component;
  int32_t id = 0;
};

// Reads an error without releasing it.
ErrorInfo DescribeError(QEVError error);
// Reads an error and releases the caller's reference to it.
ErrorInfo TakeError(QEVError error);
// The message of the error and releases it; "" for null.
std::string TakeErrorMessage(QEVError error);
QEVError NewError(const char* message, const char* component, int32_t id);
void ReleaseError(QEVError error);

// Holds one reference to a stream and calls its methods found with GetMethod.
// Every operation answers true on success; on failure it keeps the error's
// message in last_error() and releases the error.
class StreamRef {
 public:
  StreamRef() = default;
  // Adds a reference of its own; empty when the stream is not alive.
  explicit StreamRef(QEVStream stream);
  // A new positionable memory stream (empty on failure).
  static StreamRef Memory();
  // A file stream; empty on failure, with the message in *error.
  static StreamRef File(const std::string& path, const char* mode,
                        std::string* error = nullptr);
  // A stream over the bytes of a shared buffer.
  static StreamRef OverBuffer(QEVSharedBuff buffer);

  QEVStream get() const { return QEVContainerAsStream(ref_.get()); }
  explicit operator bool() const { return static_cast<bool>(ref_); }
  const std::string& last_error() const { return last_error_; }

  // Every byte of `bytes`, in as many Write calls as its 32-bit count needs
  // (one for an empty view); stops at the first that fails.
  bool Write(std::string_view bytes);
  bool Read(void* buffer, uint32_t size, uint32_t* count);
  // Every byte from the current position to the end.
  std::string ReadAll();
  bool Rewind();
  bool Seek(uint32_t position, int32_t origin = 0);
  // The current position, or UINT32_MAX on failure.
  uint32_t Mark();
  // CreateIndependentlyPositionableStream (or the rewindable one when the
  // stream has no positionable level).
  StreamRef Copy();

 private:
  bool Check(QEVError error);
  // The stream's method of one row of the stream lists, or null with
  // last_error() naming it.
  template <class Row>
  typename Row::Proc Method();

  ContainerRef ref_;
  std::string last_error_;
};

}  // namespace qevhost

#endif  // QEVHOST_HANDLES_H_
