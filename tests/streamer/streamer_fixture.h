// The fixture of the streamer suites: the module initialised on a fresh
// reference host, one streamer, and helpers that call the published
// procedures as a host client would.
#ifndef QEV_TESTS_STREAMER_STREAMER_FIXTURE_H_
#define QEV_TESTS_STREAMER_STREAMER_FIXTURE_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "handles/cpos_handles.h"
#include "qev/streamer.h"
#include "qevhost/handles.h"
#include "support/module_test.h"
#include "support/proc_table.h"

// The header that every stream written with the default version starts with.
inline constexpr char kHeader[] = "POSStreamerTypeA_Version1.0 ";

QEV_TEST_PROC_TABLE(StreamerProcs, POS_STREAMER_INTERFACE,
                    POS_STREAMER_METHODS);

class StreamerTest : public ModuleTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  QEVContainer streamer() const { return streamer_.get(); }

  // Calls Serialize into `stream`; true when it answered 1.
  bool Serialize(const qevhost::StreamRef& stream, const CPOSObject& object,
                 const char* version = nullptr);
  // Serializes into a new memory stream and answers every byte written;
  // `ok` receives Serialize's answer.
  std::string Write(const CPOSObject& object, bool* ok = nullptr,
                    const char* version = nullptr);
  // Write, expecting success, without the header.
  std::string WriteBody(const CPOSObject& object);

  // Calls Deserialize on `stream`; the result, held by the handle, or empty.
  CPOSObject Deserialize(const qevhost::StreamRef& stream);
  // Deserializes `bytes` from the start of a new memory stream.
  CPOSObject Read(const std::string& bytes);

  // The last text reported through the broker, "" when none; clears them.
  std::string TakeLastReport();

 private:
  StreamerProcs procs_;
  qevhost::ContainerRef streamer_;
};

// A memory stream holding `bytes`, positioned at the start.
qevhost::StreamRef MemoryStreamWith(const std::string& bytes);

// Builders of test objects.
inline CPOSObject Num(double value) { return CPOSNumber(value); }
inline CPOSObject Str(const char* text) { return CPOSString(text); }
CPOSObject Arr(std::initializer_list<CPOSObject> elements);
CPOSObject Dict(
    std::initializer_list<std::pair<const char*, CPOSObject>> entries);
CPOSObject Bin(const char* type_name, const std::string& bytes);
CPOSObject Uni(std::initializer_list<uint16_t> units);

#endif  // QEV_TESTS_STREAMER_STREAMER_FIXTURE_H_
