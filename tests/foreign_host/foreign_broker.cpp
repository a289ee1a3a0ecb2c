/*
 * Implements an in-memory host that hands out procedures by interface, method and type name, and
 * keeps the containers, atoms, errors, buffers, memory blocks and streams behind them. A client
 * finds a procedure through the static Lookup; the free function it gets carries no context, so it
 * reaches the current ForeignBroker through Host() and usually hands the work to a method there.
 * Handles are plain addresses, looked up in sets of live objects before they are dereferenced, so
 * a stale handle gives an error, an empty answer or a counted dead handle. Streams are containers
 * whose implementation name tells host streams from client streams, and their methods are found
 * through GetMethod. A broker must exist before any procedure other than Lookup runs.
 */
#include "foreign_host/foreign_broker.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace foreign {

struct ForeignBroker::Atom {
  std::string text;
  // Starts at zero because Intern adds a reference on each call, including the one that creates
  // the atom.
  int32_t refs = 0;
};

struct ForeignBroker::Error {
  // The creator's own reference: whoever receives a new error must release it once.
  int32_t refs = 1;
  Atom* message = nullptr;
  Atom* component = nullptr;
  int32_t id = 0;
};

// The record lies behind four other fields: byte 40 on 64-bit builds.
struct ForeignBroker::Container {
  uint32_t magic = kMagic;
  // A new container is unowned. The first AddRef brings it to 1, and a Release at either 0 or 1
  // destroys it.
  int32_t refs = 0;
  Atom* iface = nullptr;
  Atom* impl = nullptr;
  Atom* signature = nullptr;
  // May be null, in which case the instance is left alone when the container goes.
  QEVReleaseProc destroy = nullptr;
  // Its two name pointers point into the text of the impl and signature atoms, so they last as
  // long as the container's references on those atoms. Clients can read the record directly at the
  // offset GetOffsetToPrimaryInstance gives.
  QEVPrimaryInstanceRecord primary = {};

  static constexpr uint32_t kMagic = 0xC0DE7A11u;
};

struct ForeignBroker::SharedBuffer {
  // Unlike a container, a buffer is born with one reference, which belongs to the caller of
  // NewBuffer.
  int32_t refs = 1;
  // Sized once in NewBuffer and not resized afterwards, so the address GetBuffer gives stays the
  // same for the buffer's life.
  std::vector<unsigned char> bytes;
};

struct ForeignBroker::BlockHeader {
  uint32_t magic;
  // The size the client asked for, without the header; Realloc needs it to know how many bytes to
  // copy.
  uint32_t size;
  uint64_t reserved;
};

// The host's own streams; Fork answers an independently positioned stream.
class ForeignBroker::Stream {
 public:
  // Virtual because DestroyHostStream deletes memory and file streams alike through this base.
  virtual ~Stream() = default;
  // May deliver fewer bytes than asked for; callers have to go by *count and loop.
  virtual QEVError Read(uint32_t* count, void* buffer, uint32_t size) = 0;
  virtual QEVError Write(const void* bytes, uint32_t count) = 0;
  virtual QEVError Mark(uint32_t* position) = 0;
  virtual QEVError Seek(uint32_t position, int32_t origin) = 0;
  // Positions are independent, but the content need not be: forks of a memory stream see each
  // other's writes.
  virtual QEVError Fork(QEVStream* out) = 0;
};

// A client's stream object and its callbacks.
struct ForeignBroker::ClientStream {
  // Handed back as the first argument of each callback, and given up through destroy when the
  // container dies.
  void* object;
  QEVClientReadCb read;
  QEVClientWriteCb write;
  QEVClientCreateIndependentlyRewindableStreamCb create_rewindable;
  QEVClientRewindCb rewind;
  QEVClientCreateIndependentlyPositionableStreamCb create_positionable;
  QEVClientMarkCb mark;
  QEVClientSeekCb seek;
  QEVClientDestroyCb destroy;
};

namespace {

// Two four-byte fields and four eight-byte pointers come first: 2 * 4 + 4 * 8 = 40. Adding or
// reordering a field ahead of the record breaks the build here.
static_assert(sizeof(void*) != 8 ||
                  offsetof(ForeignBroker::Container, primary) == 40,
              "the primary-instance record lies at byte 40");
// Alloc returns header + 1 and LiveBlock steps back by one header, so this size is also the
// distance between a block and its header.
static_assert(sizeof(ForeignBroker::BlockHeader) == 16,
              "blocks start 16 bytes after their header");

constexpr uint32_t kBlockMagic = 0xB10CB10Cu;
// Upper limit on what one memory-stream Read delivers, whatever the buffer size.
constexpr uint32_t kMaxReadChunk = 7;
constexpr char kHostComponent[] = "ForeignHost";
constexpr char kStreamInterface[] = "ForeignStream";
constexpr char kStreamImpl[] = "ForeignStreamImpl";
constexpr char kClientStreamInterface[] = "ForeignClientStream";
constexpr char kClientStreamImpl[] = "ForeignClientStreamImpl";

// Set by the constructor, so the broker built last is the current one, and cleared by its
// destructor.
ForeignBroker* g_current = nullptr;

ForeignBroker& Host() { return ForeignBroker::Current(); }

// Must be called while a broker is current. The error returned carries one reference that passes
// to the caller.
QEVError HostError(const char* message, int32_t id = 0) {
  return Host().NewError(message, kHostComponent, id);
}

// ---- Positionable memory stream over bytes shared with its forks.

class MemoryStream : public ForeignBroker::Stream {
 public:
  // The bytes may already belong to other streams; the position is this stream's own and starts at
  // 0.
  explicit MemoryStream(std::shared_ptr<std::string> bytes)
      : bytes_(std::move(bytes)) {}

  QEVError Read(uint32_t* count, void* buffer, uint32_t size) override {
    // Cannot wrap below zero: Seek refuses positions past the end, Write grows the bytes to cover
    // its new position, and nothing shrinks them, so position_ never exceeds the size.
    const size_t left = bytes_->size() - position_;
    // With 20 bytes stored and a request for 10, successive reads from position 0 give 7, 7 and 6
    // bytes, and then 0. A count of 0 without an error therefore marks the end, unless the request
    // itself was for 0 bytes.
    const size_t n = std::min<size_t>({left, size, kMaxReadChunk});
    if (n != 0) std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    *count = static_cast<uint32_t>(n);
    return nullptr;
  }
  QEVError Write(const void* bytes, uint32_t count) override {
    if (count == 0) return nullptr;
    const char* text = static_cast<const char*>(bytes);
    // Overwrites in place and grows only for the part beyond the end. With 5 bytes stored and
    // position 3, writing 4 resizes to 7, replaces bytes 3 and 4, and leaves the position at 7.
    if (bytes_->size() < position_ + count) bytes_->resize(position_ + count);
    std::copy(text, text + count, bytes_->begin() + position_);
    position_ += count;
    return nullptr;
  }
  QEVError Mark(uint32_t* position) override {
    *position = static_cast<uint32_t>(position_);
    return nullptr;
  }
  QEVError Seek(uint32_t position, int32_t origin) override {
    // Only origin 0 is known, and position counts from the start of the bytes.
    if (origin != 0) return HostError("seek origin not supported", EINVAL);
    // The end itself is a valid position, so that a client can seek there and append; one byte
    // more is refused, which upholds the bound that Read's subtraction relies on.
    if (position > bytes_->size()) return HostError("seek past end", EINVAL);
    position_ = position;
    return nullptr;
  }
  QEVError Fork(QEVStream* out) override {
    // The fork shares the bytes but starts at position 0, not at this stream's position.
    // OfferStream takes over the new object.
    return Host().OfferStream(out, new MemoryStream(bytes_));
  }
  const std::string& bytes() const { return *bytes_; }

 private:
  std::shared_ptr<std::string> bytes_;
  size_t position_ = 0;
};

// ---- Positionable file stream; it cannot fork.

class FileStream : public ForeignBroker::Stream {
 public:
  // Takes ownership of an open FILE. The open count raised here is lowered in the destructor,
  // which is how a stream that was never released shows up in live().files.
  explicit FileStream(FILE* file) : file_(file) { Host().FileOpened(); }
  ~FileStream() override {
    std::fclose(file_);
    Host().FileClosed();
  }

  QEVError Read(uint32_t* count, void* buffer, uint32_t size) override {
    // Has to come before the transfer, since it may need to reposition the file after a write.
    Switch(kReading);
    *count = static_cast<uint32_t>(std::fread(buffer, 1, size, file_));
    return std::ferror(file_) ? HostError("read failed", EIO) : nullptr;
  }
  QEVError Write(const void* bytes, uint32_t count) override {
    Switch(kWriting);
    return std::fwrite(bytes, 1, count, file_) == count
               ? nullptr
               : HostError("write failed", EIO);
  }
  QEVError Mark(uint32_t* position) override {
    // Leaves last_ alone, because asking for the position does not count as the positioning call
    // that Switch looks for.
    const long at = std::ftell(file_);
    if (at < 0) return HostError("tell failed", errno);
    *position = static_cast<uint32_t>(at);
    return nullptr;
  }
  QEVError Seek(uint32_t position, int32_t origin) override {
    if (origin != 0) return HostError("seek origin not supported", EINVAL);
    // The fseek below is itself a positioning call, so the next Read or Write can go ahead without
    // another.
    last_ = kPositioned;
    return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0
               ? nullptr
               : HostError("seek failed", errno);
  }
  QEVError Fork(QEVStream*) override {
    return HostError("file streams cannot fork", ENOTSUP);
  }

 private:
  enum Operation { kPositioned, kReading, kWriting };

  // C streams need a positioning call between reading and writing.
  void Switch(Operation next) {
    // Seeking by 0 from the current place moves nothing but satisfies the rule. Read then Write
    // triggers it; two Reads in a row, or a Read straight after Seek, do not.
    if (last_ != kPositioned && last_ != next) std::fseek(file_, 0, SEEK_CUR);
    last_ = next;
  }

  FILE* file_;
  Operation last_ = kPositioned;
};

// Compares whole strings, so just these spellings pass: "r+b" and "rb+" both do, while "rt" or an
// empty mode does not.
bool IsFileMode(const char* mode) {
  static const char* const kModes[] = {"r",   "r+",  "w",   "w+",  "a",
                                       "a+",  "rb",  "r+b", "rb+", "wb",
                                       "w+b", "wb+", "ab",  "a+b", "ab+"};
  for (const char* known : kModes) {
    if (std::strcmp(mode, known) == 0) return true;
  }
  return false;
}

// ---- Bootstrap.

int32_t QEV_CALL RegisterProcAddress(const char* iface, const char* method,
                                     const char* procType, QEVProc proc) {
  // A missing argument is refused with 0. A triple that is already filed is accepted and replaced,
  // and also answers 1.
  if (!iface || !method || !procType || !proc) return 0;
  Host().Register(iface, method, procType, proc);
  return 1;
}
void QEV_CALL ReportError(const char* message) { Host().Report(message); }
int32_t QEV_CALL UnregisterInterface(const char* iface) {
  // Answers the number of rows removed, so an unknown interface gives 0 just as a null name does.
  return iface ? Host().Unregister(iface) : 0;
}
const volatile uint32_t* QEV_CALL GetUnregisterCountAddr() {
  return Host().unregister_counter();
}
int32_t QEV_CALL IsMultiThreaded() {
  // Counted as unexpected, yet still answered: the host reports itself single-threaded.
  Host().NoteUnexpectedCall();
  return 0;
}

// The rows whose signatures are the host's own: present, and counted as
// unexpected when called.
void QEV_CALL HostOnly() { Host().NoteUnexpectedCall(); }

// ---- Containers.

ForeignBroker::Atom* AtomOf(QEVAtom atom) {
  auto* a = reinterpret_cast<ForeignBroker::Atom*>(atom);
  return Host().IsLiveAtom(a) ? a : nullptr;
}

QEVError QEV_CALL NewFullContainer(QEVContainer* out, void* instance,
                                   QEVAtom implName, QEVReleaseProc destroy,
                                   QEVAtom ifaceName, intptr_t, intptr_t,
                                   intptr_t) {
  // On the failures in this function the instance stays with the caller, as destroy is not called.
  // On success the container comes back with no references, so the caller has to add its own.
  if (!out) return HostError("no out-parameter", EINVAL);
  *out = nullptr;
  ForeignBroker::Atom* impl = AtomOf(implName);
  ForeignBroker::Atom* iface = AtomOf(ifaceName);
  if (!impl || !iface) return HostError("container names missing", EINVAL);
  return Host().NewContainer(out, instance, impl, destroy, iface);
}
int32_t QEV_CALL AddRefContainer(QEVContainer container) {
  ForeignBroker::Container* c = Host().LiveContainer(container);
  // Answers the new count, 1 for a fresh container. A dead or null handle gives 0 and is not noted
  // as dead.
  return c ? ++c->refs : 0;
}
void QEV_CALL ContainerRelease(QEVContainer container) {
  Host().ReleaseContainer(container);
}
void QEV_CALL DecrementWithoutDelete(QEVContainer container) {
  if (!container) return;
  ForeignBroker::Container* c = Host().LiveContainer(container);
  if (!c) {
    Host().NoteDeadHandle();
  } else if (c->refs > 0) {
    --c->refs;
  }
}
QEVError QEV_CALL ContainerGetMethod(QEVProc* out, QEVContainer container,
                                     QEVAtom method, QEVAtom procType,
                                     intptr_t) {
  return Host().GetMethod(out, container, method, procType);
}
QEVError QEV_CALL NGetInstance(void** out, QEVContainer container,
                               QEVAtom implName) {
  // Counted before any check, so failed lookups count too.
  Host().NoteInstanceLookup();
  if (!out) return HostError("no out-parameter", EINVAL);
  *out = nullptr;
  ForeignBroker::Container* c = Host().LiveContainer(container);
  if (!c) return HostError("not a live container", EINVAL);
  // Comparing addresses is enough because atoms are interned: equal texts share one Atom. A null
  // or dead name becomes null here, which cannot equal a container's impl, and ends in the same
  // error.
  if (AtomOf(implName) != c->impl) return HostError("no such instance");
  *out = c->primary.instance;
  return nullptr;
}
// Container handles are the Container's address, so handle plus this offset is where a client
// finds the record without calling NGetInstance.
int32_t QEV_CALL GetOffsetToPrimaryInstance() {
  return static_cast<int32_t>(offsetof(ForeignBroker::Container, primary));
}

// ---- Errors.

QEVError QEV_CALL NewErrorProc(const char* message, const char* component,
                               int32_t id, int32_t, int32_t) {
  return Host().NewError(message, component, id);
}
// Builds a new error on each call rather than sharing one, so each result needs its own release.
QEVError QEV_CALL GetCoreError(int32_t n) {
  if (n == QEV_CORE_ERROR_OUT_OF_MEMORY) {
    return Host().NewError("out of memory", "ZOR", n);
  }
  return Host().NewError("failure", "ZOR", n);
}
QEVError QEV_CALL AddRefError(QEVError error) {
  // The handle is returned as it came even when it is null or dead, in which case nothing is
  // counted.
  if (ForeignBroker::Error* e = Host().LiveError(error)) ++e->refs;
  return error;
}
void QEV_CALL ErrorRelease(QEVError error) { Host().ReleaseError(error); }
// The atom is borrowed: no reference is added, so it is sure to last only while the error does,
// unless the client adds a reference of its own.
QEVAtom QEV_CALL GetErrorMessage(QEVError error) {
  ForeignBroker::Error* e = Host().LiveError(error);
  return e ? reinterpret_cast<QEVAtom>(e->message) : nullptr;
}
QEVAtom QEV_CALL GetComponent(QEVError error) {
  ForeignBroker::Error* e = Host().LiveError(error);
  return e ? reinterpret_cast<QEVAtom>(e->component) : nullptr;
}
int32_t QEV_CALL GetID(QEVError error) {
  ForeignBroker::Error* e = Host().LiveError(error);
  return e ? e->id : 0;
}

// ---- Memory.

void* QEV_CALL MemAlloc(uint32_t size) { return Host().Alloc(size); }
void* QEV_CALL MemRealloc(void* block, uint32_t size) {
  return Host().Realloc(block, size);
}
void QEV_CALL MemFree(void* block) { Host().Free(block); }
uint32_t QEV_CALL MemGetBlockSize(void* block) {
  // Noted as unexpected, but a live block still gets its true size.
  Host().NoteUnexpectedCall();
  ForeignBroker::BlockHeader* header = Host().LiveBlock(block);
  return header ? header->size : 0;
}

// ---- String atoms.

QEVAtom QEV_CALL NewStringAtom(const char* text) {
  // Each call adds a reference, even for a text already interned, so each needs its own
  // DeleteStringAtom.
  return text ? reinterpret_cast<QEVAtom>(Host().Intern(text)) : nullptr;
}
void QEV_CALL DeleteStringAtom(QEVAtom atom) {
  // A null atom is ignored quietly; a handle that is not live is counted as dead.
  if (ForeignBroker::Atom* a = AtomOf(atom)) {
    Host().ReleaseAtom(a);
  } else if (atom) {
    Host().NoteDeadHandle();
  }
}
const char* QEV_CALL GetCString(QEVAtom atom) {
  ForeignBroker::Atom* a = AtomOf(atom);
  // Points into the atom itself and is valid until the atom's last reference goes.
  return a ? a->text.c_str() : nullptr;
}
void QEV_CALL AddRefStringAtom(QEVAtom atom) {
  // Dead and null handles are ignored without being counted.
  if (ForeignBroker::Atom* a = AtomOf(atom)) Host().AddRefAtom(a);
}

// ---- Shared buffers.

QEVSharedBuff QEV_CALL BufferNew(uint32_t size, intptr_t, intptr_t, intptr_t) {
  return reinterpret_cast<QEVSharedBuff>(Host().NewBuffer(size));
}
void QEV_CALL AddRefBuffer(QEVSharedBuff buffer) {
  if (ForeignBroker::SharedBuffer* b = Host().LiveBuffer(buffer)) ++b->refs;
}
void QEV_CALL BufferRelease(QEVSharedBuff buffer) {
  Host().ReleaseBuffer(buffer);
}
void* QEV_CALL GetBuffer(QEVSharedBuff buffer) {
  ForeignBroker::SharedBuffer* b = Host().LiveBuffer(buffer);
  return b ? b->bytes.data() : nullptr;
}
uint32_t QEV_CALL GetBufferSize(QEVSharedBuff buffer) {
  ForeignBroker::SharedBuffer* b = Host().LiveBuffer(buffer);
  return b ? static_cast<uint32_t>(b->bytes.size()) : 0;
}

// ---- Stream factory.

QEVError QEV_CALL NewPositionableMemoryStream(QEVStream* out) {
  if (!out) return HostError("no out-parameter", EINVAL);
  return Host().OfferStream(out,
                            new MemoryStream(std::make_shared<std::string>()));
}
QEVError QEV_CALL NewPositionableFileStream(QEVStream* out, const char* path,
                                            const char* mode) {
  return Host().OpenFileStream(out, path, mode);
}

// The release procedure of client stream containers. The client's object goes first, because its
// destroy callback is stored in the struct deleted next.
void QEV_CALL DestroyClientStream(void* instance) {
  auto* client = static_cast<ForeignBroker::ClientStream*>(instance);
  client->destroy(client->object);
  delete client;
}

QEVError QEV_CALL NewClientPositionableStream(
    QEVStream* out, void* object, QEVClientReadCb read, QEVClientWriteCb write,
    QEVClientCreateIndependentlyRewindableStreamCb createRewindable,
    QEVClientRewindCb rewind,
    QEVClientCreateIndependentlyPositionableStreamCb createPositionable,
    QEVClientMarkCb mark, QEVClientSeekCb seek, QEVClientDestroyCb destroy) {
  if (!out || !read || !write || !createRewindable || !rewind ||
      !createPositionable || !mark || !seek || !destroy) {
    // The stream takes charge of object from the moment of the call, so it is destroyed on the
    // failure paths as well. A caller that also destroyed it after an error would do so twice.
    if (destroy) destroy(object);
    return HostError("incomplete client stream", EINVAL);
  }
  // Tests can switch this on to make creation fail; the object is still consumed, as above.
  if (Host().refuse_client_streams()) {
    destroy(object);
    return HostError("client streams refused", EAGAIN);
  }
  *out = nullptr;
  auto* client = new ForeignBroker::ClientStream{
      object, read, write,  createRewindable, rewind, createPositionable,
      mark,   seek, destroy};
  // Intern gives this function one reference on each name, and NewContainer adds the container's
  // own. Releasing the local ones afterwards leaves the container's references as the ones that
  // keep the names alive.
  ForeignBroker::Atom* impl = Host().Intern(kClientStreamImpl);
  ForeignBroker::Atom* iface = Host().Intern(kClientStreamInterface);
  QEVContainer container = nullptr;
  QEVError error =
      Host().NewContainer(&container, client, impl, DestroyClientStream, iface);
  Host().ReleaseAtom(impl);
  Host().ReleaseAtom(iface);
  if (error) {
    // No container took over the client struct, so it is torn down by hand here, callback
    // included.
    DestroyClientStream(client);
    return error;
  }
  *out = QEVContainerAsStream(container);
  return nullptr;
}

// ---- Methods of the host's own streams.

#define QEV_HOST_STREAM_OR_FAIL(s)                      \
  ForeignBroker::Stream* s = Host().LiveStream(stream); \
  if (!s) return HostError("not a stream of this host", EINVAL)

// In this group the macro declares s from the parameter named stream and returns an EINVAL error
// from the enclosing function if the handle is not a live host stream, so it must come first.
QEVError QEV_CALL StreamRead(QEVStream stream, uint32_t* count, void* buffer,
                             uint32_t size) {
  QEV_HOST_STREAM_OR_FAIL(s);
  // A null buffer is accepted when size is 0, since nothing is then written to it.
  if (!count || (!buffer && size)) return HostError("bad read", EINVAL);
  *count = 0;
  return s->Read(count, buffer, size);
}
QEVError QEV_CALL StreamWrite(QEVStream stream, const void* bytes,
                              uint32_t count) {
  QEV_HOST_STREAM_OR_FAIL(s);
  if (!bytes && count) return HostError("bad write", EINVAL);
  return s->Write(bytes, count);
}
// Serves both fork methods, rewindable and positionable: a host stream's fork can do either.
QEVError QEV_CALL StreamFork(QEVStream stream, QEVStream* out) {
  QEV_HOST_STREAM_OR_FAIL(s);
  if (!out) return HostError("no out-parameter", EINVAL);
  return s->Fork(out);
}
QEVError QEV_CALL StreamRewind(QEVStream stream) {
  QEV_HOST_STREAM_OR_FAIL(s);
  // Rewinding is a seek to 0, so on a file stream it also clears the way for a change between
  // reading and writing.
  return s->Seek(0, 0);
}
QEVError QEV_CALL StreamMark(QEVStream stream, uint32_t* position) {
  QEV_HOST_STREAM_OR_FAIL(s);
  if (!position) return HostError("no out-parameter", EINVAL);
  return s->Mark(position);
}
QEVError QEV_CALL StreamSeek(QEVStream stream, uint32_t position,
                             int32_t origin) {
  QEV_HOST_STREAM_OR_FAIL(s);
  return s->Seek(position, origin);
}

#undef QEV_HOST_STREAM_OR_FAIL

// ---- Methods of client streams: the client's callbacks with its object.

#define QEV_CLIENT_STREAM_OR_FAIL(c)                                \
  ForeignBroker::ClientStream* c = Host().LiveClientStream(stream); \
  if (!c) return HostError("not a client stream", EINVAL)

// The client functions check just the handle; the other arguments go to the callback as they are,
// and its error comes back unchanged.
QEVError QEV_CALL ClientRead(QEVStream stream, uint32_t* count, void* buffer,
                             uint32_t size) {
  QEV_CLIENT_STREAM_OR_FAIL(c);
  return c->read(c->object, count, buffer, size);
}
QEVError QEV_CALL ClientWrite(QEVStream stream, const void* bytes,
                              uint32_t count) {
  QEV_CLIENT_STREAM_OR_FAIL(c);
  return c->write(c->object, bytes, count);
}
QEVError QEV_CALL ClientCreateRewindable(QEVStream stream, QEVStream* out) {
  QEV_CLIENT_STREAM_OR_FAIL(c);
  return c->create_rewindable(c->object, out);
}
QEVError QEV_CALL ClientRewind(QEVStream stream) {
  QEV_CLIENT_STREAM_OR_FAIL(c);
  return c->rewind(c->object);
}
QEVError QEV_CALL ClientCreatePositionable(QEVStream stream, QEVStream* out) {
  QEV_CLIENT_STREAM_OR_FAIL(c);
  return c->create_positionable(c->object, out);
}
QEVError QEV_CALL ClientMark(QEVStream stream, uint32_t* position) {
  QEV_CLIENT_STREAM_OR_FAIL(c);
  return c->mark(c->object, position);
}
QEVError QEV_CALL ClientSeek(QEVStream stream, uint32_t position,
                             int32_t origin) {
  QEV_CLIENT_STREAM_OR_FAIL(c);
  return c->seek(c->object, position, origin);
}

#undef QEV_CLIENT_STREAM_OR_FAIL

void QEV_CALL DestroyHostStream(void* instance) {
  // The void pointer must have been stored from a Stream pointer, not from a pointer to a derived
  // class, for this cast to be right. OfferStream ensures it by taking a Stream*.
  delete static_cast<ForeignBroker::Stream*>(instance);
}

// Erases the signature so that procedures of different types fit one table. A client must cast
// back to the exact type before calling, and the procType string in the row is what names that
// type.
template <typename Proc>
QEVProc AsProc(Proc proc) {
  return reinterpret_cast<QEVProc>(proc);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const LiveCounts& counts) {
  return out << "containers " << counts.containers << ", atoms " << counts.atoms
             << ", errors " << counts.errors << ", buffers " << counts.buffers
             << ", blocks " << counts.blocks << ", files " << counts.files;
}

ForeignBroker::ForeignBroker() {
  g_current = this;
  FileHostProcedures();
  // Takes a snapshot of the host's own interface names, so it has to follow the filing;
  // ForeignInterfaces treats names registered later as foreign.
  for (const auto& row : rows_) host_interfaces_.insert(std::get<0>(row.first));
}

ForeignBroker::~ForeignBroker() {
  // If a newer broker has become current meanwhile, it stays current.
  if (g_current == this) g_current = nullptr;
}

// Dereferences without a check, so a broker must be alive. Lookup tests the pointer itself and can
// be called without one.
ForeignBroker& ForeignBroker::Current() { return *g_current; }

void ForeignBroker::FileHostProcedures() {
#define QEV_FILE_ROW(iface, method, procType, proc) \
  Register(iface, method, procType, AsProc(proc))
  QEV_FILE_ROW("QEV", "QEVRegisterProcAddress", "QEVRegisterProcAddress",
               RegisterProcAddress);
  QEV_FILE_ROW("QEV", "QEVReportError", "QEVReportError", ReportError);
  QEV_FILE_ROW("QEV", "QEVUnregisterInterface", "QEVUnregisterInterface",
               UnregisterInterface);
  QEV_FILE_ROW("QEV", "QEVGetUnregisterCountAddr", "QEVGetUnregisterCountAddr",
               GetUnregisterCountAddr);
  QEV_FILE_ROW("QEV", "QEVIsMultiThreaded", "QEVIsMultiThreaded",
               IsMultiThreaded);

  // The procType text and the function beside it have to agree, since AsProc hides a mismatch from
  // the compiler. Rows with HostOnly let a client find the procedure while making a call to it
  // show up in the unexpected count.
  const struct {
    const char* iface;
    const char* method;
    const char* procType;
    QEVProc proc;
  } kRows[] = {
      {QEV_CONTAINER_INTERFACE, "NewFullContainer", "QEVNewFullContainerV5Proc",
       AsProc(NewFullContainer)},
      {QEV_CONTAINER_INTERFACE, "AddRef", "QEVAddRefContainerV2Proc",
       AsProc(AddRefContainer)},
      {QEV_CONTAINER_INTERFACE, "Release", "QEVReleaseContainerProc",
       AsProc(ContainerRelease)},
      {QEV_CONTAINER_INTERFACE, "DecrementWithoutDelete",
       "QEVDecrementWithoutDeleteProc", AsProc(DecrementWithoutDelete)},
      {QEV_CONTAINER_INTERFACE, "GetMethod", "QEVGetMethodV3Proc",
       AsProc(ContainerGetMethod)},
      {QEV_CONTAINER_INTERFACE, "NGetInstance", "QEVNGetInstanceProc",
       AsProc(NGetInstance)},
      {QEV_CONTAINER_INTERFACE, "GetOffsetToPrimaryInstance",
       "QEVGetOffsetToPrimaryInstProc", AsProc(GetOffsetToPrimaryInstance)},
      {QEV_CONTAINER_INTERFACE, "NewContainer", "QEVNewContainerV2Proc",
       AsProc(HostOnly)},
      {QEV_CONTAINER_INTERFACE, "CloneContainer", "QEVCloneContainerProc",
       AsProc(HostOnly)},
      {QEV_CONTAINER_INTERFACE, "DeleteUnownedContainer",
       "QEVDeleteUnownedContainerProc", AsProc(HostOnly)},
      {QEV_CONTAINER_INTERFACE, "RegisterInterface",
       "QEVRegisterInterfaceV2Proc", AsProc(HostOnly)},
      {QEV_CONTAINER_INTERFACE, "RegisterInstance", "QEVRegisterInstanceV2Proc",
       AsProc(HostOnly)},
      {QEV_CONTAINER_INTERFACE, "GetParentMethod", "QEVGetParentMethodV2Proc",
       AsProc(HostOnly)},
      {QEV_CONTAINER_INTERFACE, "GetInstance", "QEVGetInstanceProc",
       AsProc(HostOnly)},
      {QEV_CONTAINER_INTERFACE, "GetSignature", "QEVGetSignatureProc",
       AsProc(HostOnly)},
      {QEV_CONTAINER_INTERFACE, "DebugGetRefCountAddr",
       "QEVGetRefCountAddrProc", AsProc(HostOnly)},
      {QEV_ERROR_INTERFACE, "NewError", "QEVNewErrorProc",
       AsProc(NewErrorProc)},
      {QEV_ERROR_INTERFACE, "GetCoreError", "QEVGetCoreErrorProc",
       AsProc(GetCoreError)},
      {QEV_ERROR_INTERFACE, "AddRef", "QEVErrorAddRefProcV2",
       AsProc(AddRefError)},
      {QEV_ERROR_INTERFACE, "Release", "QEVErrorReleaseProc",
       AsProc(ErrorRelease)},
      {QEV_ERROR_INTERFACE, "GetErrorMessage", "QEVErrorGetMessageProc",
       AsProc(GetErrorMessage)},
      {QEV_ERROR_INTERFACE, "GetComponent", "QEVErrorGetComponentProc",
       AsProc(GetComponent)},
      {QEV_ERROR_INTERFACE, "GetID", "QEVErrorGetIDProc", AsProc(GetID)},
      {QEV_ERROR_INTERFACE, "GetErrorInfo", "QEVGetErrorInfoProc",
       AsProc(HostOnly)},
      {QEV_MEMORY_INTERFACE, "Alloc", "QEVMemAllocProc", AsProc(MemAlloc)},
      {QEV_MEMORY_INTERFACE, "Realloc", "QEVMemReallocProc",
       AsProc(MemRealloc)},
      {QEV_MEMORY_INTERFACE, "Free", "QEVMemFreeProc", AsProc(MemFree)},
      {QEV_MEMORY_INTERFACE, "GetBlockSize", "QEVMemGetBlockSizeProc",
       AsProc(MemGetBlockSize)},
      {QEV_STRING_INTERFACE, "NewStringAtom", "QEVNewStringAtomProc",
       AsProc(NewStringAtom)},
      {QEV_STRING_INTERFACE, "DeleteStringAtom", "QEVDeleteStringAtomProc",
       AsProc(DeleteStringAtom)},
      {QEV_STRING_INTERFACE, "GetCString", "QEVGetCStringProc",
       AsProc(GetCString)},
      {QEV_STRING_INTERFACE, "AddRef", "QEVAddRefStringAtomProc",
       AsProc(AddRefStringAtom)},
      {QEV_SHARED_BUFF_INTERFACE, "NewBuffer", "QEVSharedBuffNewBufferV2Proc",
       AsProc(BufferNew)},
      {QEV_SHARED_BUFF_INTERFACE, "DeleteUnowned",
       "QEVSharedBuffDelUnownedProc", AsProc(HostOnly)},
      {QEV_SHARED_BUFF_INTERFACE, "AddRef", "QEVSharedBuffAddRefProc",
       AsProc(AddRefBuffer)},
      {QEV_SHARED_BUFF_INTERFACE, "Release", "QEVSharedBuffReleaseProc",
       AsProc(BufferRelease)},
      {QEV_SHARED_BUFF_INTERFACE, "GetBuffer", "QEVSharedBuffGetBufferProc",
       AsProc(GetBuffer)},
      {QEV_SHARED_BUFF_INTERFACE, "GetSize", "QEVSharedBuffGetSizeProc",
       AsProc(GetBufferSize)},
      {QEV_STREAM_FACTORY_INTERFACE, "NewPositionableMemoryStream",
       "QEVNewPositionableMemoryStreamProc",
       AsProc(NewPositionableMemoryStream)},
      {QEV_STREAM_FACTORY_INTERFACE, "NewPositionableBufferStream",
       "QEVNewPositionableBufferStreamProc", AsProc(HostOnly)},
      {QEV_STREAM_FACTORY_INTERFACE, "NewPositionableFileStream",
       "QEVNewPositionableFileStreamProc", AsProc(NewPositionableFileStream)},
      {QEV_STREAM_FACTORY_INTERFACE, "NewClientSimpleStream",
       "QEVNewClientSimpleStreamProc", AsProc(HostOnly)},
      {QEV_STREAM_FACTORY_INTERFACE, "NewClientRewindableStream",
       "QEVNewClientRewindableStreamProc", AsProc(HostOnly)},
      {QEV_STREAM_FACTORY_INTERFACE, "NewClientPositionableStream",
       "QEVNewClientPositionableStreamProc",
       AsProc(NewClientPositionableStream)},
  };
  for (const auto& row : kRows) {
    Register(row.iface, row.method, row.procType, row.proc);
  }

  // Stream methods, found with GetMethod under each stream interface.
  const struct {
    const char* method;
    const char* procType;
    QEVProc host;
    QEVProc client;
  } kStreamRows[] = {
      {"Read", "QEVSimpleStreamReadProc", AsProc(StreamRead),
       AsProc(ClientRead)},
      {"Write", "QEVSimpleStreamWriteProc", AsProc(StreamWrite),
       AsProc(ClientWrite)},
      {"CreateIndependentlyRewindableStream",
       "QEVRewindableStreamCreateIndependentlyRewindableStreamProc",
       AsProc(StreamFork), AsProc(ClientCreateRewindable)},
      {"Rewind", "QEVRewindableStreamRewindProc", AsProc(StreamRewind),
       AsProc(ClientRewind)},
      {"CreateIndependentlyPositionableStream",
       "QEVPositionableStreamCreateIndependentlyPositionableStreamProc",
       AsProc(StreamFork), AsProc(ClientCreatePositionable)},
      {"Mark", "QEVPositionableStreamMarkProc", AsProc(StreamMark),
       AsProc(ClientMark)},
      {"Seek", "QEVPositionableStreamSeekProc", AsProc(StreamSeek),
       AsProc(ClientSeek)},
  };
  for (const auto& row : kStreamRows) {
    // Each row is filed twice under the same method and type names. The container's interface name
    // then picks the version in GetMethod: "ForeignStream" leads to StreamRead,
    // "ForeignClientStream" to ClientRead.
    Register(kStreamInterface, row.method, row.procType, row.host);
    Register(kClientStreamInterface, row.method, row.procType, row.client);
  }
#undef QEV_FILE_ROW
}

QEVProc QEV_CALL ForeignBroker::Lookup(const char* iface, const char* method,
                                       const char* procType) {
  if (!g_current || !iface || !method || !procType) return nullptr;
  // All three names must match exactly; a known method asked for under another procType gives
  // null.
  auto row = g_current->rows_.find(RowKey(iface, method, procType));
  return row == g_current->rows_.end() ? nullptr : row->second;
}

void ForeignBroker::Register(const char* iface, const char* method,
                             const char* procType, QEVProc proc) {
  // Replaces the procedure if the triple is already filed, so the last registration wins.
  rows_[RowKey(iface, method, procType)] = proc;
}

int32_t ForeignBroker::Unregister(const char* iface) {
  // Recorded even when no row matches.
  unregistered_.push_back(iface);
  int32_t removed = 0;
  for (auto row = rows_.begin(); row != rows_.end();) {
    if (std::get<0>(row->first) == iface) {
      // Erasing invalidates the iterator, so the loop continues from the one erase returns and
      // advances by itself only when the row stays.
      row = rows_.erase(row);
      ++removed;
    } else {
      ++row;
    }
  }
  // Moves even if nothing was removed, and by 3 rather than 1. Clients watching it through
  // GetUnregisterCountAddr can tell that it changed, but not how many interfaces went.
  unregister_counter_ = unregister_counter_ + 3;
  return removed;
}

std::set<std::string> ForeignBroker::ForeignInterfaces() const {
  std::set<std::string> names;
  for (const auto& row : rows_) {
    const std::string& iface = std::get<0>(row.first);
    // A client's rows filed under one of the host's own interface names do not show up here.
    if (host_interfaces_.count(iface) == 0) names.insert(iface);
  }
  return names;
}

// Counts objects, not references. One live memory stream gives 1 container and 3 atoms
// (implementation, interface and signature names); a second one adds a container but no atoms.
LiveCounts ForeignBroker::live() const {
  LiveCounts counts;
  counts.containers = containers_.size();
  counts.atoms = live_atoms_.size();
  counts.errors = errors_.size();
  counts.buffers = buffers_.size();
  counts.blocks = blocks_.size();
  counts.files = open_files_;
  return counts;
}

void ForeignBroker::Report(const char* message) {
  reports_.push_back(message ? message : "(null)");
}

std::vector<std::string> ForeignBroker::TakeReports() {
  std::vector<std::string> taken;
  // The swap leaves reports_ empty, so each report is taken once.
  taken.swap(reports_);
  return taken;
}

// ---- Atoms: interned by text; the handle is the Atom's address.

ForeignBroker::Atom* ForeignBroker::Intern(const char* text) {
  // Finds or creates the slot for this text. The Atom is allocated separately, so its address,
  // which is the handle, stays put as other atoms come and go.
  std::unique_ptr<Atom>& slot = atoms_[text];
  if (!slot) {
    slot.reset(new Atom);
    slot->text = text;
    live_atoms_.insert(slot.get());
  }
  // Interning "x" twice gives the same address with 2 references, and the atom goes at the second
  // release.
  ++slot->refs;
  return slot.get();
}

// Does not check liveness, so the caller must pass a live atom; the client entry point checks
// through AtomOf first.
void ForeignBroker::AddRefAtom(Atom* atom) { ++atom->refs; }

void ForeignBroker::ReleaseAtom(Atom* atom) {
  if (--atom->refs > 0) return;
  live_atoms_.erase(atom);
  // Copied because erasing the slot destroys the Atom, and with it the string that would otherwise
  // still serve as the key.
  const std::string text = atom->text;
  atoms_.erase(text);
}

bool ForeignBroker::IsLiveAtom(const Atom* atom) const {
  return live_atoms_.count(atom) != 0;
}

// ---- Errors: each holds one reference on its two atoms.

QEVError ForeignBroker::NewError(const char* message, const char* component,
                                 int32_t id) {
  auto* error = new Error;
  // A null text becomes an empty one, so both atoms exist for as long as the error does. If
  // message and component are equal they share one Atom holding two references, matched by the two
  // releases in ReleaseError.
  error->message = Intern(message ? message : "");
  error->component = Intern(component ? component : "");
  error->id = id;
  errors_.insert(error);
  return reinterpret_cast<QEVError>(error);
}

ForeignBroker::Error* ForeignBroker::LiveError(QEVError error) {
  auto* e = reinterpret_cast<Error*>(error);
  return errors_.count(e) ? e : nullptr;
}

void ForeignBroker::ReleaseError(QEVError error) {
  if (!error) return;
  Error* e = LiveError(error);
  if (!e) {
    NoteDeadHandle();
    return;
  }
  // With references left, the error and its atoms stay as they are.
  if (--e->refs > 0) return;
  errors_.erase(e);
  ReleaseAtom(e->message);
  ReleaseAtom(e->component);
  delete e;
}

// ---- Containers: each holds one reference on its three atoms.

QEVError ForeignBroker::NewContainer(QEVContainer* out, void* instance,
                                     Atom* impl, QEVReleaseProc destroy,
                                     Atom* iface) {
  auto* c = new Container;
  // The caller keeps its own references on both names; these belong to the container. The
  // signature needs no such call because Intern already adds one.
  AddRefAtom(impl);
  AddRefAtom(iface);
  c->impl = impl;
  c->iface = iface;
  // Derived from the interface name: "ForeignStream" gives "sig/ForeignStream", so containers of
  // one interface share a signature atom.
  c->signature = Intern(("sig/" + iface->text).c_str());
  c->destroy = destroy;
  c->primary.implName = impl->text.c_str();
  c->primary.signature = c->signature->text.c_str();
  c->primary.instance = instance;
  containers_.insert(c);
  *out = reinterpret_cast<QEVContainer>(c);
  return nullptr;
}

ForeignBroker::Container* ForeignBroker::LiveContainer(QEVContainer container) {
  auto* c = reinterpret_cast<Container*>(container);
  // The set is consulted first, so the magic is read only at an address known to be a live
  // container. Null is not in the set and gives null.
  return containers_.count(c) && c->magic == Container::kMagic ? c : nullptr;
}

void ForeignBroker::ReleaseContainer(QEVContainer container) {
  if (!container) return;
  Container* c = LiveContainer(container);
  if (!c) {
    NoteDeadHandle();
    return;
  }
  // An unowned container goes from 0 to -1 and is destroyed just like one going from 1 to 0.
  if (--c->refs > 0) return;
  // Taken off the live set before the release procedure runs, so that if the procedure uses the
  // handle again it is seen as dead and the container is not destroyed a second time.
  containers_.erase(c);
  c->magic = 0;
  // Runs before the atoms are released, so the name pointers in the primary record still hold
  // during the callback.
  if (c->destroy) c->destroy(c->primary.instance);
  ReleaseAtom(c->impl);
  ReleaseAtom(c->iface);
  ReleaseAtom(c->signature);
  delete c;
}

QEVError ForeignBroker::GetMethod(QEVProc* out, QEVContainer container,
                                  QEVAtom method, QEVAtom procType) {
  // Counted up front, so failed lookups count as well.
  ++method_lookups_;
  if (!out) return HostError("no out-parameter", EINVAL);
  *out = nullptr;
  Container* c = LiveContainer(container);
  Atom* m = AtomOf(method);
  Atom* t = AtomOf(procType);
  if (!c || !m || !t) return HostError("GetMethod: invalid argument", EINVAL);
  // Searches by the atoms' texts, in the same table as Lookup, with the container's own interface
  // as the first part of the key. Rows a client registered are found too.
  auto row = rows_.find(RowKey(c->iface->text, m->text, t->text));
  if (row == rows_.end()) return HostError("GetMethod: no such method");
  *out = row->second;
  return nullptr;
}

// ---- Memory: a header in front of every block, garbage in fresh bytes.

void* ForeignBroker::Alloc(uint32_t size) {
  auto* header =
      static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->magic = kBlockMagic;
  header->size = size;
  header->reserved = 0;
  // Makes fresh memory recognisably not zero, so code that reads it before writing it is likely to
  // show. A size of 0 still yields a live, non-null block that must be freed.
  std::memset(header + 1, 0xA5, size);
  blocks_.insert(header);
  return header + 1;
}

// Always moves the block, so that stale pointers to the old one show.
void* ForeignBroker::Realloc(void* block, uint32_t size) {
  if (!block) return Alloc(size);
  BlockHeader* old = LiveBlock(block);
  if (!old) {
    NoteDeadHandle();
    return nullptr;
  }
  // A size of 0 is no shortcut for Free: it gives a new empty block. If allocation fails, the old
  // block is still live and still the caller's.
  void* moved = Alloc(size);
  if (!moved) return nullptr;
  // Copies the smaller of the two sizes. Growing from 4 to 10 keeps 4 bytes and leaves the other 6
  // at the fill value; shrinking from 10 to 4 keeps the first 4.
  std::memcpy(moved, block, std::min(size, old->size));
  Free(block);
  return moved;
}

void ForeignBroker::Free(void* block) {
  if (!block) return;
  BlockHeader* header = LiveBlock(block);
  if (!header) {
    NoteDeadHandle();
    return;
  }
  // The header leaves the set while its memory is still valid, so a second Free of the same block
  // is noted as a dead handle, unless the address has been handed out again.
  blocks_.erase(header);
  header->magic = 0;
  std::free(header);
}

ForeignBroker::BlockHeader* ForeignBroker::LiveBlock(void* block) {
  // Steps back from the client's pointer to its header. The set is asked before the magic is read,
  // so a pointer that came from elsewhere, or into the middle of a block, is not followed.
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  return blocks_.count(header) && header->magic == kBlockMagic ? header
                                                               : nullptr;
}

// ---- Shared buffers.

ForeignBroker::SharedBuffer* ForeignBroker::NewBuffer(uint32_t size) {
  auto* buffer = new SharedBuffer;
  // Filled with a non-zero byte, so clients cannot count on new buffers being cleared.
  buffer->bytes.assign(size, 0xCD);
  buffers_.insert(buffer);
  return buffer;
}

ForeignBroker::SharedBuffer* ForeignBroker::LiveBuffer(QEVSharedBuff buffer) {
  auto* b = reinterpret_cast<SharedBuffer*>(buffer);
  // Membership in the set is the whole test, as buffers carry no magic.
  return buffers_.count(b) ? b : nullptr;
}

void ForeignBroker::ReleaseBuffer(QEVSharedBuff buffer) {
  if (!buffer) return;
  SharedBuffer* b = LiveBuffer(buffer);
  if (!b) {
    NoteDeadHandle();
    return;
  }
  if (--b->refs > 0) return;
  buffers_.erase(b);
  delete b;
}

// ---- Streams.

QEVError ForeignBroker::OfferStream(QEVStream* out, Stream* stream) {
  Atom* impl = Intern(kStreamImpl);
  Atom* iface = Intern(kStreamInterface);
  QEVContainer container = nullptr;
  QEVError error =
      NewContainer(&container, stream, impl, DestroyHostStream, iface);
  ReleaseAtom(impl);
  ReleaseAtom(iface);
  if (error) {
    delete stream;
    return error;
  }
  *out = QEVContainerAsStream(container);
  return nullptr;
}

ForeignBroker::Stream* ForeignBroker::LiveStream(QEVStream stream) {
  Container* c = LiveContainer(QEVStreamAsContainer(stream));
  // The implementation name decides the cast below: a client stream is also a live container, but
  // its instance is a ClientStream and has to be turned away here.
  if (!c || c->impl->text != kStreamImpl) return nullptr;
  return static_cast<Stream*>(c->primary.instance);
}

ForeignBroker::ClientStream* ForeignBroker::LiveClientStream(QEVStream stream) {
  Container* c = LiveContainer(QEVStreamAsContainer(stream));
  if (!c || c->impl->text != kClientStreamImpl) return nullptr;
  return static_cast<ClientStream*>(c->primary.instance);
}

QEVError ForeignBroker::OpenFileStream(QEVStream* out, const char* path,
                                       const char* mode) {
  if (!out || !path || !mode) return HostError("invalid argument", EINVAL);
  *out = nullptr;
  // This check and the mode check come before fopen, so a refused call does not create a file or
  // truncate an existing one.
  if (refuse_file_streams_) return HostError("file streams refused", EACCES);
  if (!IsFileMode(mode)) return HostError("unknown open mode", EINVAL);
  FILE* file = std::fopen(path, mode);
  if (!file) return HostError("cannot open file", errno);
  // The FILE passes to the FileStream and the FileStream to the container, so releasing the stream
  // closes the file.
  return OfferStream(out, new FileStream(file));
}

QEVStream ForeignBroker::NewMemoryStream(const std::string& bytes) {
  QEVStream stream = nullptr;
  // Works on a copy of bytes, so later writes to the stream do not reach the caller's string.
  QEVError error = OfferStream(
      &stream, new MemoryStream(std::make_shared<std::string>(bytes)));
  // Does nothing on success, when error is null. On failure it drops the error, and the caller
  // sees a null stream.
  ReleaseError(error);
  return stream;
}

std::string ForeignBroker::MemoryStreamBytes(QEVStream stream) const {
  auto* c = reinterpret_cast<Container*>(stream);
  // Gives an empty string for a dead handle or a client stream, which looks the same as an empty
  // memory stream.
  if (!containers_.count(c) || c->impl->text != kStreamImpl) return "";
  auto* memory =
      dynamic_cast<MemoryStream*>(static_cast<Stream*>(c->primary.instance));
  // The whole content, whatever the position, including what was written through forks.
  return memory ? memory->bytes() : "";
}

}  // namespace foreign
