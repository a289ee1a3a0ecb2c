/*
 * Builds the table rows for the module's own operations and for two floors that bound them, each
 * row an Entry whose lambdas do the work when Run calls them. Expensive inputs (the built
 * document, its serialized text, a second copy, the validator) are made on first use in an untimed
 * prepare and cached in the object. Results under measurement live in result_ from the timed step
 * until finish checks and releases them. Because the lambdas capture `this`, the OurBench must
 * outlive its entries, and the client must stay started as long as the OurBench exists.
 */
#include "ours.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "qev/error.h"

namespace bench {
namespace {

// The two literals join at compile time into the version followed by one space.
const char kTypeAHeader[] = POS_STREAMER_DEFAULT_VERSION " ";

// Whether this repetition is the first of its operation: the thorough
// checks (walking the whole result) run on it alone, so that profiles of
// many repetitions show the operation rather than the checks.
class FirstTime {
 public:
  FirstTime() : first_(std::make_shared<bool>(true)) {}
  bool operator()() const {
    const bool first = *first_;
    *first_ = false;
    return first;
  }

 private:
  // Shared, because lambdas are copied along with their std::function: all copies then use one
  // flag, and just one call among them answers true. It also lets the const call operator change
  // the flag.
  std::shared_ptr<bool> first_;
};

// The floor's containers: one shared instance, and a destroy procedure that
// counts.
int g_floor_instance = 0;
size_t g_floor_destroyed = 0;
// Ignores its argument, since all floor containers wrap the same g_floor_instance.
void QEV_CALL CountFloorDestroy(void*) { ++g_floor_destroyed; }

}  // namespace

OurBench::OurBench(const ModuleClient& client, const ShapeInput& input,
                   LiveCheck live_check)
    : client_(client), input_(input), live_check_(live_check) {}

// Gives back the cached objects, plus a result_ left over when a run stopped before releasing it.
OurBench::~OurBench() {
  for (QEVContainer c : {result_, built_, copy_, validator_}) {
    if (c != nullptr) client_.Release(c);
  }
  stream_ = qevhost::StreamRef();
  typea_stream_ = qevhost::StreamRef();
}

std::vector<Entry> OurBench::Operations() {
  // The floors run first, while the host's records still lie in the order
  // it made them: later operations leave its free records scattered.
  std::vector<Entry> entries = {HostFloor()};
  // Without numbers this floor would time an empty loop.
  if (input_.document.numbers > 0) entries.push_back(ToCharsFloor());
  // Calls each factory in turn on this object. That merely assembles the entries; no operation
  // runs yet.
  for (Entry (OurBench::*make)() :
       {&OurBench::Build, &OurBench::CreateFromText, &OurBench::Serialize,
        &OurBench::Deserialize, &OurBench::Validate, &OurBench::Clone,
        &OurBench::IsEqual, &OurBench::Release}) {
    entries.push_back((this->*make)());
  }
  return entries;
}

// Answers the cached document, built and checked on the first call. The reference stays with this
// object, so callers must not release it. After a failure built_ is null again, and the next call
// tries anew.
QEVContainer OurBench::Built() {
  if (built_ != nullptr) return built_;
  built_ = client_.Build(input_.document);
  if (built_ == nullptr) {
    WrongResult("Build answered no document");
  } else if (!client_.Matches(built_, input_.document)) {
    WrongResult("the built document does not hold the generated values");
    client_.Release(built_);
    built_ = nullptr;
  }
  return built_;
}

// The serialized form of the built document, used both as the expected output of Serialize and as
// the input of Deserialize. The flag is set after the version check, so a text that failed it is
// not taken for the cached one.
const std::string* OurBench::TypeA() {
  if (typea_made_) return &typea_;
  QEVContainer built = Built();
  if (built == nullptr) return nullptr;
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  // Writing leaves the position at the end, so the stream is rewound before it is read back.
  if (!stream || !client_.Serialize(stream.get(), built) || !stream.Rewind()) {
    WrongResult("Serialize failed");
    return nullptr;
  }
  typea_ = stream.ReadAll();
  // The -1 leaves out the literal's terminating null, which the text does not contain at that
  // place.
  if (typea_.compare(0, sizeof(kTypeAHeader) - 1, kTypeAHeader) != 0) {
    WrongResult("the TypeA text does not start with its version");
    return nullptr;
  }
  typea_made_ = true;
  return &typea_;
}

// Stays at the end of the text after writing, and wherever the last reader left it later, so the
// caller has to rewind before reading.
qevhost::StreamRef* OurBench::TypeAStream() {
  if (typea_stream_) return &typea_stream_;
  const std::string* typea = TypeA();
  if (typea == nullptr) return nullptr;
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  if (!stream || !stream.Write(*typea)) {
    WrongResult("cannot write the TypeA text to a memory stream");
    return nullptr;
  }
  typea_stream_ = std::move(stream);
  return &typea_stream_;
}

// Made from text rather than by cloning or sharing built_, so that IsEqual gets two separately
// created objects to compare.
QEVContainer OurBench::Copy() {
  if (copy_ != nullptr) return copy_;
  copy_ = client_.CreateFromText(input_.text);
  if (copy_ == nullptr || !CheckDocument(copy_, "CreateFromText")) {
    if (copy_ != nullptr) client_.Release(copy_);
    copy_ = nullptr;
    WrongResult("no second copy of the document");
  }
  return copy_;
}

// Two separate checks: Matches compares with the generated tokens, then IsEqual compares with the
// built document. The object remains the caller's to release, whatever the answer.
bool OurBench::CheckDocument(QEVContainer object, const char* made_by) {
  if (object == nullptr) {
    return WrongResult(std::string(made_by) + " answered no document");
  }
  if (!client_.Matches(object, input_.document)) {
    return WrongResult(std::string(made_by) +
                       "'s document does not hold the generated values");
  }
  QEVContainer built = Built();
  if (built == nullptr || !client_.IsEqual(built, object)) {
    return WrongResult(std::string(made_by) +
                       "'s document is not IsEqual to the built one");
  }
  return true;
}

int64_t OurBench::LiveContainers() const {
  return client_.broker().live().containers;
}

Entry OurBench::Build() {
  Entry e{"Build", "ours", {}, true, {}, {}};
  FirstTime first;
  // The document has to stay in result_ until finish, because Run reads the heap between the two
  // steps.
  e.run.measure_held = true;
  e.run.timed = [this] {
    result_ = client_.Build(input_.document);
    return result_ != nullptr || WrongResult("Build answered no document");
  };
  e.run.finish = [this, first] {
    // first() is asked on every repetition but is true once, so later repetitions skip the walk.
    bool ok = !first() || client_.Matches(result_, input_.document) ||
              WrongResult("the built document does not hold the values");
    // Released even when the check failed, so a wrong document is not left alive.
    client_.Release(result_);
    result_ = nullptr;
    return ok;
  };
  return e;
}

Entry OurBench::CreateFromText() {
  Entry e{"CreateFromText", "ours", {}, true, {}, {}};
  FirstTime first;
  e.run.measure_held = true;
  e.run.timed = [this] {
    result_ = client_.CreateFromText(input_.text);
    return result_ != nullptr ||
           WrongResult("CreateFromText answered no document");
  };
  e.run.finish = [this, first] {
    bool ok = !first() || CheckDocument(result_, "CreateFromText");
    client_.Release(result_);
    result_ = nullptr;
    return ok;
  };
  return e;
}

Entry OurBench::Serialize() {
  Entry e{"Serialize", "ours", {}, true, {}, {}};
  FirstTime first;
  e.run.prepare = [this] {
    // A new stream for each repetition, so that Mark in finish counts the bytes of this one alone.
    stream_ = qevhost::StreamRef::Memory();
    // Both are made here, outside the timing; the timed step and finish then use built_ and typea_
    // directly.
    return Built() != nullptr && TypeA() != nullptr &&
           (stream_ || WrongResult("no memory stream"));
  };
  e.run.timed = [this] {
    return client_.Serialize(stream_.get(), built_) ||
           WrongResult("Serialize failed");
  };
  e.run.finish = [this, first] {
    // The length is cheap to compare and is checked every time; the bytes themselves are read back
    // on the first repetition.
    bool ok = stream_.Mark() == typea_.size() ||
              WrongResult("Serialize wrote a different number of bytes");
    if (ok && first()) {
      ok = (stream_.Rewind() && stream_.ReadAll() == typea_) ||
           WrongResult("Serialize wrote different bytes");
    }
    stream_ = qevhost::StreamRef();
    return ok;
  };
  return e;
}

Entry OurBench::Deserialize() {
  Entry e{"Deserialize", "ours", {}, true, {}, {}};
  FirstTime first;
  e.run.measure_held = true;
  e.run.prepare = [this] {
    // The stream is made once and rewound for each repetition. Its memory is already allocated
    // when Run takes the first heap reading, so it does not count as held by the result.
    qevhost::StreamRef* stream = TypeAStream();
    return stream != nullptr &&
           (stream->Rewind() || WrongResult("cannot rewind"));
  };
  e.run.timed = [this] {
    result_ = client_.Deserialize(typea_stream_.get());
    return result_ != nullptr ||
           WrongResult("Deserialize answered no document");
  };
  e.run.finish = [this, first] {
    // The position after reading must be the end of the text: a reader that stopped early could
    // otherwise answer a plausible document.
    bool ok = typea_stream_.Mark() == typea_.size() ||
              WrongResult("Deserialize did not read the whole text");
    if (ok && first()) ok = CheckDocument(result_, "Deserialize");
    client_.Release(result_);
    result_ = nullptr;
    return ok;
  };
  return e;
}

Entry OurBench::Validate() {
  Entry e{"Validate", "ours", {}, true, {}, {}};
  e.run.prepare = [this] {
    if (Built() == nullptr) return false;
    // The checks on broken documents below thus run once, right after the validator is made.
    if (validator_ != nullptr) return true;
    validator_ = client_.NewValidator(input_.schema.ours);
    if (validator_ == nullptr) {
      return WrongResult("the schema is not valid or makes no validator");
    }
    // The broken documents are built through the procedures, since some
    // hold strings longer than the text syntax takes.
    for (const BrokenDocument& broken : input_.broken) {
      QEVContainer object = client_.Build(broken.document);
      int messages = 0;
      const bool valid =
          object != nullptr && client_.Validate(validator_, object, &messages);
      client_.Release(object);
      // A proper rejection needs both a false answer and at least one message; a document that
      // could not be built counts as a failure too.
      if (object == nullptr || valid || messages == 0) {
        return WrongResult("Validate did not reject " + broken.what);
      }
    }
    return true;
  };
  e.run.timed = [this] {
    int messages = 0;
    // The mirror image of the broken documents: a true answer that comes with messages is also
    // wrong.
    return (client_.Validate(validator_, built_, &messages) && messages == 0) ||
           WrongResult("Validate rejected the document");
  };
  return e;
}

Entry OurBench::Clone() {
  Entry e{"Clone", "ours", {}, true, {}, {}};
  FirstTime first;
  e.run.measure_held = true;
  e.run.prepare = [this] { return Built() != nullptr; };
  e.run.timed = [this] {
    // Reads built_ directly, which prepare has made sure exists.
    result_ = client_.Clone(built_);
    return result_ != nullptr || WrongResult("Clone answered no document");
  };
  e.run.finish = [this, first] {
    bool ok = !first() || CheckDocument(result_, "Clone");
    client_.Release(result_);
    result_ = nullptr;
    return ok;
  };
  return e;
}

Entry OurBench::IsEqual() {
  Entry e{"IsEqual", "ours", {}, true, {}, {}};
  FirstTime first;
  e.run.prepare = [this, first] {
    if (Built() == nullptr || Copy() == nullptr) return false;
    // The negative check is done once. It needs no timing, so it sits in prepare rather than
    // finish.
    if (!first()) return true;
    // A document that differs in its last value only must not be equal.
    QEVContainer other = client_.CreateFromText(
        input_.document.WithLastScalarChanged().ToCreateFromText());
    // With the difference in the last value, a comparison that stops early or looks at sizes alone
    // would wrongly answer equal here.
    const bool equal = other != nullptr && client_.IsEqual(built_, other);
    client_.Release(other);
    return (other != nullptr && !equal) ||
           WrongResult("IsEqual did not tell a changed last value");
  };
  e.run.timed = [this] {
    return client_.IsEqual(built_, copy_) ||
           WrongResult("IsEqual said two copies differ");
  };
  return e;
}

Entry OurBench::Release() {
  Entry e{"Release", "ours", {}, true, {}, {}};
  // Shared by prepare, which records the count, and finish, which compares with it. It is taken
  // before the document exists: with 5 containers alive, a document of 100 brings 105, and after
  // Release the count must be 5 again.
  auto live_before = std::make_shared<int64_t>(0);
  e.run.prepare = [this, live_before] {
    if (live_check_ == LiveCheck::kByOperation) {
      *live_before = LiveContainers();
    }
    result_ = client_.CreateFromText(input_.text);
    return result_ != nullptr ||
           WrongResult("CreateFromText answered no document");
  };
  e.run.timed = [this] {
    client_.Release(result_);
    // Cleared so that the destructor does not release the same document twice.
    result_ = nullptr;
    return true;
  };
  e.run.finish = [this, live_before] {
    // With kByCaller no count is compared here.
    return live_check_ == LiveCheck::kByCaller ||
           LiveContainers() == *live_before ||
           WrongResult("Release left containers alive");
  };
  return e;
}

// Creates as many bare containers as the document has values, holds them all at once, then
// releases them all. This covers making and destroying together, which is why it bounds the summed
// time of Build and Release.
Entry OurBench::HostFloor() {
  Entry e{"host floor", "host alone", {}, false, {"Build", "Release"}, {}};
  // Owned through the timed lambda, so the atom lives as long as the entry that uses it.
  auto atom = std::make_shared<qevhost::Atom>("BenchFloorContainer");
  e.run.prepare = [this] {
    // Sized here so that the vector's own allocation is not timed.
    floor_containers_.assign(input_.document.values, nullptr);
    g_floor_destroyed = 0;
    return true;
  };
  e.run.timed = [this, atom] {
    const ContainerProcs& procs = client_.containers();
    for (QEVContainer& c : floor_containers_) {
      QEVError error =
          procs.NewFullContainer(&c, &g_floor_instance, atom->get(),
                                 CountFloorDestroy, atom->get(), 0, 0, 0);
      if (error != nullptr) {
        qevhost::ReleaseError(error);
        return WrongResult("NewFullContainer failed");
      }
      // Takes the one reference that the second loop gives back, which is what leads to
      // CountFloorDestroy.
      procs.AddRef(c);
    }
    for (QEVContainer c : floor_containers_) procs.Release(c);
    return true;
  };
  e.run.finish = [this] {
    // Shows that the timed step really included destruction, one call per container.
    return g_floor_destroyed == floor_containers_.size() ||
           WrongResult("the host did not destroy every container");
  };
  return e;
}

Entry OurBench::ToCharsFloor() {
  Entry e{"to_chars floor", "std::to_chars %.32g", {}, false, {"Serialize"}, {}};
  FirstTime first;
  auto length = std::make_shared<size_t>(0);
  e.run.prepare = [this] {
    // Collected once and kept, so the timed loop runs over plain doubles without walking the
    // tokens.
    if (numbers_.empty()) {
      for (const Token& token : input_.document.tokens) {
        if (token.kind == TokenKind::kNumber) numbers_.push_back(token.number);
      }
    }
    return true;
  };
  e.run.timed = [this, length] {
    // 32 significant digits fit easily: the longest form has a sign, a digit, a point, 31 more
    // digits and an exponent such as e-308, 39 characters in all.
    char buffer[64];
    size_t total = 0;
    for (double value : numbers_) {
      // to_chars writes no terminating null; the length is the distance from the buffer to the
      // returned end.
      total += static_cast<size_t>(std::to_chars(buffer,
                                                 buffer + sizeof(buffer), value,
                                                 std::chars_format::general, 32)
                                       .ptr -
                                   buffer);
    }
    *length = total;
    return true;
  };
  // On the first repetition, shows that the floor does the same work as printing with %.32g: each
  // number must give the same characters, and the lengths must add up to the timed total. For 0.5
  // and 2 that is 3 + 1 = 4.
  e.run.finish = [this, first, length] {
    if (!first()) return true;
    size_t expected = 0;
    for (double value : numbers_) {
      char printed[64];
      char formatted[64];
      const int n = std::snprintf(printed, sizeof(printed), "%.32g", value);
      const auto end = std::to_chars(formatted, formatted + sizeof(formatted),
                                     value, std::chars_format::general, 32)
                           .ptr;
      if (std::string(printed, n) != std::string(formatted, end)) {
        return WrongResult("to_chars and %.32g differ for " +
                           std::string(printed, n));
      }
      expected += static_cast<size_t>(n);
    }
    return *length == expected ||
           WrongResult("to_chars formatted a different length");
  };
  return e;
}

}  // namespace bench
