// The family of TypeA text formats: every object is enclosed in delimiters
// chosen by its kind, containers are written one member per line with tab
// indentation. A TypeA streamer walks the object tree recursively and keeps
// the current depth, which indents the output and bounds the nesting.
#ifndef QEV_STREAMER_TYPE_A_STREAMER_H_
#define QEV_STREAMER_TYPE_A_STREAMER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "handles/cpos_object.h"
#include "handles/cpos_string.h"
#include "handles/route.h"
#include "streamer/host_buffer.h"
#include "streamer/ichar_stream.h"
#include "streamer/ochar_stream.h"
#include "streamer/streamer_base.h"
#include "streamer/streaming_params.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {

// A text that a reader keeps while it reads the objects nested below it (a
// dictionary's key, binary data's type name): up to kShortCapacity
// characters in `short_text`, a longer one in host memory, or the string
// object it was read as.
struct HeldText {
  static constexpr size_t kShortCapacity = 256;

  // Gives back what a previous text took.
  void Clear() {
    long_text.reset();
    object.reset();
  }

  char short_text[kShortCapacity + 1];
  std::optional<HostBuffer<char>> long_text;
  std::optional<CPOSString> object;
};

class TypeAStreamer : public StreamerBase {
 public:
  // Writes the content of one object of its kind (without delimiters); the
  // handle is the writer's to narrow and give back.
  using Writer = void (*)(TypeAStreamer& streamer, OCharStream& out,
                          CPOSObject&& object);
  // Reads the content of one object of its kind after its opening delimiter,
  // up to and including its closing delimiter.
  using Reader = void (*)(TypeAStreamer& streamer, ICharStream& in,
                          CPOSObject* result);

  // Writes one complete object: delimiters and content. The handle is taken
  // over and left empty.
  virtual void WriteObject(OCharStream& out, CPOSObject&& object) = 0;
  // Reads one complete object into `result`, or leaves it empty when the
  // enclosing container (or the body) ends instead.
  virtual void ReadObject(CPOSObject* result, ICharStream& in) = 0;
  // Reads the rest of one complete object whose opening character `opening`
  // was consumed already, as ReadObject would.
  virtual void ReadOpenedObject(char opening, CPOSObject* result,
                                ICharStream& in) = 0;
  // The params and reader of the kind that `opening` opens, or null.
  virtual const StreamingParams* GetReadParams(char opening,
                                               Reader* reader) = 0;
  // The params and writer of the kind of `object`, or null.
  virtual const StreamingParams* GetWriteParams(const CPOSObject& object,
                                                Writer* writer) = 0;

  int depth() const { return depth_; }

  // The module's own object in `container` when the writer may read it
  // directly now (every reading row of the route is the module's own),
  // else null. Asked again for every object written, so that a table
  // replaced by host code that ran meanwhile (a stream's Write) is
  // followed from the next object on.
  const NPOSObjectImpl::OwnObject* DirectObjectOf(QEVContainer container) {
    return reading_.Direct() ? NPOSObjectImpl::OwnObjectOf(container) : nullptr;
  }

  // The held text of the current depth, kept for the streamer's lifetime,
  // so that the frames of the recursive readers hold no text.
  HeldText& HeldTextOfDepth();

 protected:
  friend class DepthScope;
  int depth_ = 0;

 private:
  std::vector<std::unique_ptr<HeldText>> held_texts_;
  NPOSObjectImpl::DirectChoice reading_{NPOSObjectImpl::kReadingRows};
};

// Raises the depth of a streamer by one for its lifetime. A scope that opens
// an array or a dictionary refuses to go beyond the nesting limit. Reading
// binary data opens a scope too, because its type name and byte count are
// read as objects of any kind: binary data holds no container, so it may lie
// one level beyond the deepest container, but no further.
class DepthScope {
 public:
  enum Kind { kIndent, kContainer, kBinDataRead };
  DepthScope(TypeAStreamer& streamer, Kind kind);
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
  ~DepthScope() { --streamer_.depth_; }

 private:
  TypeAStreamer& streamer_;
};

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_TYPE_A_STREAMER_H_
