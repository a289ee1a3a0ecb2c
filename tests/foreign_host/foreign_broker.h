// A second host for the utilities module, written from the binary interface
// alone and independent of the reference host. Its conventions differ on
// purpose from what a host might typically choose, so that the module's
// hidden assumptions fail here:
//   - a container's primary-instance record lies at byte 40, behind other
//     fields, not right after a vtable-like word;
//   - a container's signature is the interned text "sig/" + its interface
//     name, never the interface-name atom's own text;
//   - GetMethod answers an error (and a null procedure) for a missing method;
//   - memory blocks carry a 16-byte header, fresh blocks and shared buffers
//     are filled with garbage, and Realloc always moves the block;
//   - memory streams deliver at most 7 bytes per Read.
//
// One ForeignBroker exists at a time: the C procedures it files reach it
// through a process-wide pointer. It owns every handle it hands out and
// counts what is alive, so that a test can prove nothing was left behind.
#ifndef TESTS_FOREIGN_HOST_FOREIGN_BROKER_H_
#define TESTS_FOREIGN_HOST_FOREIGN_BROKER_H_

#include <cstddef>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "qev/qev.h"

namespace foreign {

// Handles of each kind that are still alive.
struct LiveCounts {
  size_t containers = 0;
  size_t atoms = 0;
  size_t errors = 0;
  size_t buffers = 0;
  size_t blocks = 0;
  size_t files = 0;

  bool AllZero() const {
    return containers + atoms + errors + buffers + blocks + files == 0;
  }
};

std::ostream& operator<<(std::ostream& out, const LiveCounts& counts);

class ForeignBroker {
 public:
  // Files the bootstrap and service procedures; becomes the current broker.
  ForeignBroker();
  ~ForeignBroker();
  ForeignBroker(const ForeignBroker&) = delete;
  ForeignBroker& operator=(const ForeignBroker&) = delete;

  // The lookup procedure handed to the module.
  static QEVProc QEV_CALL Lookup(const char* iface, const char* method,
                                 const char* procType);

  template <typename Proc>
  Proc Find(const char* iface, const char* method, const char* procType) {
    return reinterpret_cast<Proc>(Lookup(iface, method, procType));
  }

  LiveCounts live() const;
  // Releases of handles that are not alive (or never were).
  size_t dead_handle_uses() const { return dead_handle_uses_; }
  // Calls of procedures that a module never needs: QEVIsMultiThreaded,
  // GetBlockSize and the rows whose signatures are the host's own.
  size_t unexpected_calls() const { return unexpected_calls_; }
  void NoteUnexpectedCall() { ++unexpected_calls_; }
  // Whether an atom of this text is alive.
  bool HasAtom(const char* text) const { return atoms_.count(text) != 0; }
  // Calls of the container interface's GetMethod and NGetInstance.
  size_t method_lookups() const { return method_lookups_; }
  size_t instance_lookups() const { return instance_lookups_; }
  void NoteInstanceLookup() { ++instance_lookups_; }
  // The texts given to QEVReportError since the last call.
  std::vector<std::string> TakeReports();
  // Interfaces that have rows now, other than the host's own.
  std::set<std::string> ForeignInterfaces() const;
  // Every name passed to QEVUnregisterInterface, in order.
  const std::vector<std::string>& unregistered() const { return unregistered_; }
  // While set, the stream factory refuses file streams (opening nothing) or
  // client streams (destroying the client's object, as the host must).
  void set_refuse_file_streams(bool refuse) { refuse_file_streams_ = refuse; }
  void set_refuse_client_streams(bool refuse) {
    refuse_client_streams_ = refuse;
  }
  bool refuse_client_streams() const { return refuse_client_streams_; }

  // A memory stream holding these bytes, positioned at the start; it carries
  // no reference, like every new stream.
  QEVStream NewMemoryStream(const std::string& bytes);
  // Everything written to a memory stream made by this host.
  std::string MemoryStreamBytes(QEVStream stream) const;

  struct Atom;
  struct Error;
  struct Container;
  struct SharedBuffer;
  struct BlockHeader;
  class Stream;
  struct ClientStream;

  // Host internals, used by the filed C procedures.
  static ForeignBroker& Current();
  Atom* Intern(const char* text);
  void AddRefAtom(Atom* atom);
  void ReleaseAtom(Atom* atom);
  bool IsLiveAtom(const Atom* atom) const;
  QEVError NewError(const char* message, const char* component, int32_t id);
  Error* LiveError(QEVError error);
  void ReleaseError(QEVError error);
  QEVError NewContainer(QEVContainer* out, void* instance, Atom* impl,
                        QEVReleaseProc destroy, Atom* iface);
  Container* LiveContainer(QEVContainer container);
  void ReleaseContainer(QEVContainer container);
  QEVError GetMethod(QEVProc* out, QEVContainer container, QEVAtom method,
                     QEVAtom procType);
  void* Alloc(uint32_t size);
  void* Realloc(void* block, uint32_t size);
  void Free(void* block);
  BlockHeader* LiveBlock(void* block);
  SharedBuffer* NewBuffer(uint32_t size);
  SharedBuffer* LiveBuffer(QEVSharedBuff buffer);
  void ReleaseBuffer(QEVSharedBuff buffer);
  QEVError OfferStream(QEVStream* out, Stream* stream);
  Stream* LiveStream(QEVStream stream);
  ClientStream* LiveClientStream(QEVStream stream);
  QEVError OpenFileStream(QEVStream* out, const char* path, const char* mode);
  void FileOpened() { ++open_files_; }
  void FileClosed() { --open_files_; }
  void Report(const char* message);
  void Register(const char* iface, const char* method, const char* procType,
                QEVProc proc);
  int32_t Unregister(const char* iface);
  const volatile uint32_t* unregister_counter() const {
    return &unregister_counter_;
  }
  void NoteDeadHandle() { ++dead_handle_uses_; }

 private:
  using RowKey = std::tuple<std::string, std::string, std::string>;

  void FileHostProcedures();

  std::map<RowKey, QEVProc> rows_;
  std::set<std::string> host_interfaces_;
  std::vector<std::string> unregistered_;
  volatile uint32_t unregister_counter_ = 5;
  std::map<std::string, std::unique_ptr<Atom>> atoms_;
  std::set<const Atom*> live_atoms_;
  std::set<Error*> errors_;
  std::set<Container*> containers_;
  std::set<SharedBuffer*> buffers_;
  std::set<BlockHeader*> blocks_;
  size_t open_files_ = 0;
  size_t dead_handle_uses_ = 0;
  size_t method_lookups_ = 0;
  size_t unexpected_calls_ = 0;
  size_t instance_lookups_ = 0;
  bool refuse_file_streams_ = false;
  bool refuse_client_streams_ = false;
  std::vector<std::string> reports_;
};

}  // namespace foreign

#endif  // TESTS_FOREIGN_HOST_FOREIGN_BROKER_H_
