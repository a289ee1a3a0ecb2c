// POSStreamerInterface: NewPOSStreamer, Serialize and Deserialize, published
// through the broker. Each procedure reports its failure through the broker
// and answers its failure value (null or 0).
#ifndef QEV_STREAMER_STREAMER_INTERFACE_H_
#define QEV_STREAMER_STREAMER_INTERFACE_H_

namespace NPOSStreamerImpl {

// Registers the interface's three procedures; false at the first refusal.
bool RegisterStreamerInterface();

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_STREAMER_INTERFACE_H_
