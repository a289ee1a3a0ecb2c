// Path lookups of arbitrary paths (the input up to its first zero byte) on a
// fixed nested object. DeepGet and Get answer null or a value that the
// object holds; neither changes the object or the path's atom.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/pos_checks.h"
#include "qev/qev.h"
#include "support/proc_table.h"

namespace {

QEV_TEST_PROC_TABLE(DictProcs, POS_DICT_INTERFACE, POS_DICT_METHODS);

// Keys with the path syntax's own characters, empty keys, nested arrays
// with empty and out-of-range slots, and every kind of value.
constexpr char kObject[] =
    "< a < b [5 6 [7 <c 8>]] (c]) 8 (s p) 9 (x\\\\y) 7 () <b 4 () 3> "
    "(.) 10 ([0]) 11 ([) 12 > "
    "() < x 10 y [11 [12 13]] () <() 14> > n 3 s (text) u `0041` "
    "e [] d <> (0) 15 (a.b) 16 (1) [<z 17>] >";

struct State {
  qev_fuzz::FuzzHost host;
  DictProcs dicts;
  qevhost::ContainerRef object;
  qevhost::ContainerRef copy;  // what `object` must stay equal to

  State() : dicts(host.broker()) {
    qev_fuzz::Check(dicts.complete(), "dictionary procedures not published");
    const auto create = host.Find<POSObjectCreateFromTextProc>(
        POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
    host.Keep(
        [this, create] {
          object = qevhost::ContainerRef(create(kObject, nullptr));
          copy = qevhost::ContainerRef(create(kObject, nullptr));
          qev_fuzz::Check(object && copy, "the fixed object does not parse");
        },
        [this] {
          object = qevhost::ContainerRef();
          copy = qevhost::ContainerRef();
        });
  }

  // A looked-up value must be alive and held by its owner, not handed out.
  void CheckReached(QEVContainer reached) {
    if (reached == nullptr) return;
    qev_fuzz::Check(qevhost::RefCount(reached) >= 1,
                    "a looked-up value is not held");
    qev_fuzz::Check(qev_fuzz::IsEqual(reached, reached),
                    "a looked-up value differs from itself");
  }

  void Run(const std::string& path) {
    {
      const qevhost::Atom atom(path);
      qev_fuzz::Check(static_cast<bool>(atom), "no atom");
      const int32_t count = qevhost::RefCount(object.get());
      CheckReached(dicts.DeepGet(object.get(), atom.get()));
      CheckReached(dicts.Get(object.get(), atom.get()));
      qev_fuzz::Check(qevhost::AtomText(atom.get()) == path,
                      "a lookup changed the path's atom");
      qev_fuzz::Check(qevhost::RefCount(object.get()) == count,
                      "a lookup changed the object's reference count");
    }
    qev_fuzz::Check(qev_fuzz::IsEqual(object.get(), copy.get()),
                    "a lookup changed the object");
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qev_fuzz::TheState<State>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  State& state = qev_fuzz::TheState<State>();
  const std::string path = qev_fuzz::TextOf(data, size);
  qev_fuzz::RunChecked(state.host, [&] { state.Run(path); });
  return 0;
}
