// Our operations on one shape's document, each checking its result, and the
// two floor rows (the host alone, number formatting alone).
//
// What several operations start from (the built document, its TypeA bytes, a
// second copy) is made once, when an operation first needs it, and released
// by the destructor, which must run before the module stops.
#ifndef QEV_BENCH_OURS_H_
#define QEV_BENCH_OURS_H_

#include <string>
#include <vector>

#include "document.h"
#include "measure.h"
#include "module_client.h"

namespace bench {

// Who checks that Release leaves nothing alive: the operation itself, from
// the host's counts before and after (only while no other thread uses the
// host), or its caller, at a moment when no thread does.
enum class LiveCheck { kByOperation, kByCaller };

class OurBench {
 public:
  OurBench(const ModuleClient& client, const ShapeInput& input,
           LiveCheck live_check = LiveCheck::kByOperation);
  ~OurBench();
  OurBench(const OurBench&) = delete;
  OurBench& operator=(const OurBench&) = delete;

  // The floors, then our operations in table order. They refer to this
  // object.
  std::vector<Entry> Operations();

  // The size of our TypeA text of the document; 0 until Serialize ran.
  size_t typea_size() const { return typea_.size(); }

 private:
  // The document built through the procedures and checked; null (after
  // saying why) on a wrong result.
  QEVContainer Built();
  // Our Serialize of Built().
  const std::string* TypeA();
  // A second copy of the document made by CreateFromText.
  QEVContainer Copy();
  // A positionable memory stream holding TypeA().
  qevhost::StreamRef* TypeAStream();
  // Whether `object` holds the document, and IsEqual to Built().
  bool CheckDocument(QEVContainer object, const char* made_by);
  // Containers alive in the host; the host's count when it keeps one.
  int64_t LiveContainers() const;

  Entry Build();
  Entry CreateFromText();
  Entry Serialize();
  Entry Deserialize();
  Entry Validate();
  Entry Clone();
  Entry IsEqual();
  Entry Release();
  Entry HostFloor();
  Entry ToCharsFloor();

  const ModuleClient& client_;
  const ShapeInput& input_;
  const LiveCheck live_check_;
  QEVContainer built_ = nullptr;
  QEVContainer copy_ = nullptr;
  QEVContainer validator_ = nullptr;
  bool typea_made_ = false;
  std::string typea_;
  qevhost::StreamRef typea_stream_;
  // The result of the repetition under way, released by its finish step.
  QEVContainer result_ = nullptr;
  qevhost::StreamRef stream_;
  std::vector<QEVContainer> floor_containers_;
  std::vector<double> numbers_;
};

}  // namespace bench

#endif  // QEV_BENCH_OURS_H_
