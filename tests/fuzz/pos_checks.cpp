/*
 * Checks that the targets share for property objects: equality, cloning, and a round trip through
 * the streamer. CheckRoundTrip writes an object, reads the bytes back through StreamWith, compares
 * the two objects, then writes the second one and compares bytes. All of them end the process
 * through Check or Fail, so a return means success. CheckClone and Write also need a current
 * broker.
 */
#include "fuzz/pos_checks.h"

namespace qev_fuzz {

KeptStreamer::KeptStreamer(FuzzHost& host) : procs(host.broker()) {
  Check(procs.complete(), "streamer not published");
  // Both callbacks capture this, so the object must keep its address for as long as the host may
  // call them.
  host.Keep(
      [this] {
        streamer = qevhost::ContainerRef(procs.NewPOSStreamer());
        Check(static_cast<bool>(streamer), "no streamer");
      },
      [this] { streamer = qevhost::ContainerRef(); });
}

// The method comes from a alone, so callers that need symmetry ask in both orders. Any answer but
// 1 counts as unequal.
bool IsEqual(QEVContainer a, QEVContainer b) {
  const auto is_equal = reinterpret_cast<POSObjectIsEqualProc>(
      qevhost::GetMethod(a, "IsEqual", "POSObjectIsEqualProc"));
  Check(is_equal != nullptr, "a property object has no IsEqual");
  return is_equal(a, b) == 1;
}

void CheckClone(QEVContainer object) {
  const auto clone = reinterpret_cast<POSObjectCloneProc>(
      qevhost::GetMethod(object, "Clone", "POSObjectCloneProc"));
  Check(clone != nullptr, "a property object has no Clone");
  // The caller must already hold a reference to object: a scalar's clone is the object itself, and
  // releasing copy would otherwise drop its last reference.
  const qevhost::ContainerRef copy(clone(object));
  Check(static_cast<bool>(copy), "Clone answered no object");
  // Scalars never change, so a clone shares them; containers are copied.
  qevhost::Broker& broker = *qevhost::Broker::Current();
  const auto is_array = broker.Find<POSArrayIsPOSArrayProc>(
      POS_ARRAY_INTERFACE, "IsPOSArray", "POSArrayIsPOSArrayProc");
  const auto is_dict = broker.Find<POSDictIsPOSDictProc>(
      POS_DICT_INTERFACE, "IsPOSDict", "POSDictIsPOSDictProc");
  Check(is_array != nullptr && is_dict != nullptr, "kind tests not published");
  const bool container = is_array(object) == 1 || is_dict(object) == 1;
  // For an array, container is true and the pointers must differ; for an integer it is false and
  // they must be the same.
  Check((copy.get() != object) == container,
        container ? "Clone shared an array or a dictionary"
                  : "Clone copied a scalar");
  Check(IsEqual(object, copy.get()), "the object differs from its clone");
  Check(IsEqual(copy.get(), object), "the clone differs from the object");
}

qevhost::StreamRef StreamWith(const std::string& bytes) {
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  Check(static_cast<bool>(stream), "no memory stream");
  Check(stream.Write(bytes) && stream.Seek(0), "memory stream refused");
  return stream;
}

std::string Write(const StreamerProcs& procs, QEVContainer streamer,
                  QEVContainer object) {
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  Check(static_cast<bool>(stream), "no memory stream");
  if (procs.Serialize(streamer, stream.get(), object, nullptr) != 1) {
    const std::vector<std::string> reports =
        qevhost::Broker::Current()->reports();
    Fail("Serialize refused an object: " +
         (reports.empty() ? std::string("no report") : reports.back()));
  }
  // Writing leaves the position at the end, so reading needs it back at the start.
  Check(stream.Seek(0), "memory stream refused to seek");
  return stream.ReadAll();
}

std::string CheckRoundTrip(const StreamerProcs& procs, QEVContainer streamer,
                           QEVContainer object) {
  const std::string bytes = Write(procs, streamer, object);
  const qevhost::StreamRef stream = StreamWith(bytes);
  const QEVContainer read = procs.Deserialize(streamer, stream.get());
  if (read == nullptr) {
    const std::vector<std::string> reports =
        qevhost::Broker::Current()->reports();
    Fail("Deserialize refused what Serialize wrote: " +
         (reports.empty() ? std::string("no report") : reports.back()) +
         "\n" + bytes);
  }
  // A new object arrives without a reference, so it is held before anything else uses it.
  const qevhost::ContainerRef held(read);
  Check(IsEqual(object, read), "the object read back differs");
  // Equal objects could still be written differently; equal bytes show that the written form is
  // stable after one pass.
  Check(Write(procs, streamer, read) == bytes,
        "the object read back writes other bytes");
  return bytes;
}

}  // namespace qev_fuzz
