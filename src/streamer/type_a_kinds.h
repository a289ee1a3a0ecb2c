// The writer and the reader of each kind of object in the TypeA format.
#ifndef QEV_STREAMER_TYPE_A_KINDS_H_
#define QEV_STREAMER_TYPE_A_KINDS_H_

#include "streamer/type_a_streamer.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {

void WriteNumber(TypeAStreamer& streamer, OCharStream& out,
                 CPOSObject&& object);
void WriteString(TypeAStreamer& streamer, OCharStream& out,
                 CPOSObject&& object);
void WriteUnicodeString(TypeAStreamer& streamer, OCharStream& out,
                        CPOSObject&& object);
void WriteBinData(TypeAStreamer& streamer, OCharStream& out,
                  CPOSObject&& object);
void WriteRawPointer(TypeAStreamer& streamer, OCharStream& out,
                     CPOSObject&& object);
void WriteArray(TypeAStreamer& streamer, OCharStream& out, CPOSObject&& object);
void WriteDict(TypeAStreamer& streamer, OCharStream& out, CPOSObject&& object);

// Write a string object holding `text`, and a number object holding the
// finite `value`, delimiters included, without making the objects.
void WriteStringObject(OCharStream& out, const char* text);
void WriteNumberObject(OCharStream& out, double value);

void ReadNumber(TypeAStreamer& streamer, ICharStream& in, CPOSObject* result);
void ReadString(TypeAStreamer& streamer, ICharStream& in, CPOSObject* result);
void ReadUnicodeString(TypeAStreamer& streamer, ICharStream& in,
                       CPOSObject* result);
void ReadBinData(TypeAStreamer& streamer, ICharStream& in, CPOSObject* result);
// Always raises: raw pointers are written for debugging only.
void ReadRawPointer(TypeAStreamer& streamer, ICharStream& in,
                    CPOSObject* result);
void ReadArray(TypeAStreamer& streamer, ICharStream& in, CPOSObject* result);
void ReadDict(TypeAStreamer& streamer, ICharStream& in, CPOSObject* result);

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_TYPE_A_KINDS_H_
