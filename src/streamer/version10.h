// Version 1.0 of the TypeA format, "POSStreamerTypeA_Version1.0".
#ifndef QEV_STREAMER_VERSION10_H_
#define QEV_STREAMER_VERSION10_H_

#include "streamer/type_a_streamer.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {

// Picks a reader by the opening character and a writer by the object's kind tests, both from one
// table. Serialize and Deserialize set depth_ back to zero, so each call starts afresh.
class Version10 : public TypeAStreamer {
 public:
  static constexpr const char kName[] = "POSStreamerTypeA_Version1.0";

  const char* GetVersionName() const override { return kName; }
  void Serialize(const QEV_T_MT::CQEVPositionableStream& stream,
                 const CPOSObject& object) override;
  void Deserialize(CPOSObject* result,
                   const QEV_T_MT::CQEVPositionableStream& stream) override;

  void WriteObject(OCharStream& out, CPOSObject&& object) override;
  // When nothing but space is left, `*result` becomes a default CPOSObject and nothing is thrown.
  void ReadObject(CPOSObject* result, ICharStream& in) override;
  // For callers that have already taken the opening character, as ReadObject has.
  void ReadOpenedObject(char opening, CPOSObject* result,
                        ICharStream& in) override;
  // Answers null and leaves `*reader` alone when no kind opens with `opening`.
  const StreamingParams* GetReadParams(char opening, Reader* reader) override;
  const StreamingParams* GetWriteParams(const CPOSObject& object,
                                        Writer* writer) override;
};

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_VERSION10_H_
