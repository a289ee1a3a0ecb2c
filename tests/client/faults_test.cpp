// Out of memory anywhere in the host: every operation of the client either
// completes or throws an Error, and leaves nothing alive either way.
#include <string>

#include "client/client_test.h"

namespace {

using namespace qev::client;

class FaultsTest : public ClientTest {
 protected:
  // Builds, validates with a check, streams and reads back, catching only
  // the client's errors.
  static void Work() {
    try {
      Dict dict{{"name", "x"}, {"list", Array{1, u"u"}},
                {"blob", BinData("t", "bytes")}};
      Validator validator(CreateFromText(
          "< T < category dict keytype string > N < category int > >"));
      validator.OnType("T", [](const Object& value, std::string_view,
                               std::string&) { return value.is<Dict>(); });
      validator.Validate(dict, "T");
      Streamer streamer;
      Stream stream = Stream::Memory();
      streamer.Write(stream, dict);
      stream.Rewind();
      Object copy = streamer.Read(stream);
      for (const auto& entry : copy.as<Dict>()) (void)entry;
    } catch (const Error&) {
    }
  }
};

TEST_F(FaultsTest, EachFailingAllocationEndsInAnErrorAndLeaksNothing) {
  // Once without a fault, so that the module's caches of method tables are
  // filled before the counts are compared.
  Work();
  for (qevhost::Facility facility :
       {qevhost::Facility::kMemory, qevhost::Facility::kAtom,
        qevhost::Facility::kContainer, qevhost::Facility::kBuffer,
        qevhost::Facility::kStreamFactory}) {
    EXPECT_GT(RunWithEachFault(facility, &Work), 1);
  }
}

}  // namespace
