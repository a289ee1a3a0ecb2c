// The sweep's table: one small use of each published procedure, and a few
// more where one use leaves a path untried (a second kind of input, a
// callback, the temporary-file stream's own methods).
//
// Each scenario makes its inputs with nothing failing, calls the procedure
// in run.Act, and tells the run whether the answer is the right one and
// whether a failure left its inputs as they were.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "oom/sweep.h"
#include "support/scratch_directory.h"

namespace oom {
namespace {

using qevhost::Atom;
using qevhost::ContainerRef;

// A nested object with every kind that text can make.
constexpr const char* kSample = "<a [1 (two) `0041` <c 3>] b <d []> e 2.5>";

// An object answered with no reference, held for the rest of the run.
ContainerRef Hold(QEVContainer object) { return ContainerRef(object); }

// Null on either side counts as different, even when both are null: strcmp may not be given null.
// Callers rely on this, as in StringGet, where a null answer matches neither "text" nor the empty
// string and so fits no expected outcome.
bool SameText(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// ---- POSObjectInterface, POSObjectStatics

void Clone(SweepRun& run) {
  // The source's text is recorded before the act, because after a failure it is the only measure
  // of whether the source was left alone.
  const ContainerRef object = run.Parse(kSample);
  const std::string before = run.Text(object.get());
  const ContainerRef clone =
      Hold(run.Act([&] { return run.procs.object.Clone(object.get()); }));
  // The handles must differ as well as the contents being equal. If Clone simply handed back its
  // argument, Equal would still accept it, so the comparison of handles is what proves that a new
  // object was made.
  run.ExpectReported(clone && clone.get() != object.get() &&
                         run.Equal(clone.get(), object.get()),
                     !clone && run.Text(object.get()) == before);
}

// The same text is parsed twice, so the two objects have different handles and equal contents. A
// comparison of handles alone would answer 0 here and fail the scenario.
void IsEqual(SweepRun& run) {
  const ContainerRef a = run.Parse(kSample);
  const ContainerRef b = run.Parse(kSample);
  const std::string before = run.Text(a.get());
  const int32_t equal =
      run.Act([&] { return run.procs.object.IsEqual(a.get(), b.get()); });
  // For equal objects 0 is a wrong answer, yet it is also what a failure gives, and a caller can't
  // tell it from a true "not equal". That is why this goes through the as-an-answer check and why
  // the table's entry carries a remark.
  run.ExpectReportedAsAnAnswer(equal == 1, equal == 0 &&
                                               run.Text(a.get()) == before &&
                                               run.Text(b.get()) == before);
}

void DebugDump(SweepRun& run) {
  const ContainerRef object = run.Parse(kSample);
  const std::string before = run.Text(object.get());
  run.Act([&] { run.procs.statics.DebugDump(object.get()); });
  // A dump answers nothing, so all there is to check is that the object reads as it did before.
  // That holds for a success and a failure alike, hence the same flag for both outcomes.
  const bool same = run.Text(object.get()) == before;
  run.ExpectVoid(same, same);
}

void DebugDumpWithHeader(SweepRun& run) {
  const ContainerRef object = run.Parse(kSample);
  const std::string before = run.Text(object.get());
  run.Act([&] {
    run.procs.statics.DebugDumpWithHeader(object.get(), "header");
  });
  const bool same = run.Text(object.get()) == before;
  run.ExpectVoid(same, same);
}

void CreateFromText(SweepRun& run) {
  const ContainerRef expected = run.Parse(kSample);
  // The starting value is a real string, so a null found afterwards proves that the procedure
  // wrote to the position. Had it started as null, a call that never touched it would look right.
  const char* position = "unset";
  const ContainerRef object = Hold(run.Act(
      [&] { return run.procs.statics.CreateFromText(kSample, &position); }));
  // Null is wanted in the position on success and on failure. The object, not the position, tells
  // the two outcomes apart.
  run.ExpectReported(object && position == nullptr &&
                         run.Equal(object.get(), expected.get()),
                     !object && position == nullptr);
}

// ---- scalar interfaces

void NewPOSNumber(SweepRun& run) {
  const ContainerRef number =
      Hold(run.Act([&] { return run.procs.number.NewPOSNumber(2.5); }));
  // The number is read back through Get outside the act, so the injected failure concerns the
  // making alone. 2.5 has an exact binary form, which makes the plain == comparison reliable.
  run.ExpectReported(number && run.procs.number.Get(number.get()) == 2.5,
                     !number);
}

void IsPOSNumber(SweepRun& run) {
  const ContainerRef number = run.Parse("2.5");
  const int32_t is =
      run.Act([&] { return run.procs.number.IsPOSNumber(number.get()); });
  run.ExpectReported(is == 1, is == 0);
}

void NumberGet(SweepRun& run) {
  const ContainerRef number = run.Parse("2.5");
  const double value =
      run.Act([&] { return run.procs.number.Get(number.get()); });
  // The input is 2.5 and not 0 so that a failure's 0.0 can't be mistaken for the right answer. The
  // other getters are given non-empty inputs in the same way.
  run.ExpectReported(value == 2.5, value == 0.0);
}

void NewPOSString(SweepRun& run) {
  const ContainerRef string =
      Hold(run.Act([&] { return run.procs.string.NewPOSString("text"); }));
  run.ExpectReported(
      string && SameText(run.procs.string.Get(string.get()), "text"), !string);
}

void IsPOSString(SweepRun& run) {
  const ContainerRef string = run.Parse("(text)");
  const int32_t is =
      run.Act([&] { return run.procs.string.IsPOSString(string.get()); });
  run.ExpectReported(is == 1, is == 0);
}

void StringGet(SweepRun& run) {
  const ContainerRef string = run.Parse("(text)");
  const char* text =
      run.Act([&] { return run.procs.string.Get(string.get()); });
  // A failed Get of a string is expected to answer an empty string, not null. SameText turns null
  // down, so a null answer would fail the scenario.
  run.ExpectReported(SameText(text, "text"), SameText(text, ""));
}

// The second unit has two non-zero bytes, so a unit cut down to one byte would show. The same
// content is written as `00414E2D` in the parsed inputs, four hex digits for each unit: 0041, then
// 4E2D, with no terminator written.
const uint16_t kUnits[] = {0x41, 0x4E2D, 0};

// The comparisons stop at the first difference, so a shorter string is not read beyond its
// terminator: for an empty one, units[0] already differs from 0x41. The last comparison turns down
// a longer string that merely begins with the same two units.
bool SameUnits(const uint16_t* units) {
  return units != nullptr && units[0] == kUnits[0] && units[1] == kUnits[1] &&
         units[2] == 0;
}

void NewPOSUnicodeString(SweepRun& run) {
  const ContainerRef string = Hold(
      run.Act([&] { return run.procs.unicode.NewPOSUnicodeString(kUnits); }));
  run.ExpectReported(string && SameUnits(run.procs.unicode.Get(string.get())),
                     !string);
}

void IsPOSUnicodeString(SweepRun& run) {
  const ContainerRef string = run.Parse("`00414E2D`");
  const int32_t is = run.Act(
      [&] { return run.procs.unicode.IsPOSUnicodeString(string.get()); });
  run.ExpectReported(is == 1, is == 0);
}

void UnicodeGet(SweepRun& run) {
  const ContainerRef string = run.Parse("`00414E2D`");
  const uint16_t* units =
      run.Act([&] { return run.procs.unicode.Get(string.get()); });
  // Null and an empty string are both accepted as a failure's answer. The null test has to come
  // first, since units[0] is read right after it.
  run.ExpectReported(SameUnits(units), units == nullptr || units[0] == 0);
}

// Makes the input for the scenarios that read binary data, outside their act, so that the failures
// they provoke belong to the reading procedure. The size 5 counts the letters of "bytes" without
// the terminator.
ContainerRef NewBinData(SweepRun& run) {
  return Hold(run.procs.binData.NewPOSBinData("img", "bytes", 5));
}

void NewPOSBinData(SweepRun& run) {
  const ContainerRef data = Hold(run.Act(
      [&] { return run.procs.binData.NewPOSBinData("img", "bytes", 5); }));
  // The order of the tests matters: the size is known to be 5 before memcmp reads five bytes. The
  // bytes are compared by length because binary data need not end in a zero.
  run.ExpectReported(
      data && run.procs.binData.GetSize(data.get()) == 5 &&
          SameText(run.procs.binData.GetTypeName(data.get()), "img") &&
          std::memcmp(run.procs.binData.GetBinData(data.get()), "bytes", 5) ==
              0,
      !data);
}

void IsPOSBinData(SweepRun& run) {
  const ContainerRef data = NewBinData(run);
  const int32_t is =
      run.Act([&] { return run.procs.binData.IsPOSBinData(data.get()); });
  run.ExpectReported(is == 1, is == 0);
}

void GetTypeName(SweepRun& run) {
  const ContainerRef data = NewBinData(run);
  const char* name =
      run.Act([&] { return run.procs.binData.GetTypeName(data.get()); });
  run.ExpectReported(SameText(name, "img"), name == nullptr || *name == 0);
}

void GetBinData(SweepRun& run) {
  const ContainerRef data = NewBinData(run);
  const void* bytes =
      run.Act([&] { return run.procs.binData.GetBinData(data.get()); });
  run.ExpectReported(bytes != nullptr && std::memcmp(bytes, "bytes", 5) == 0,
                     bytes == nullptr);
}

void GetSize(SweepRun& run) {
  const ContainerRef data = NewBinData(run);
  const uint32_t size =
      run.Act([&] { return run.procs.binData.GetSize(data.get()); });
  run.ExpectReported(size == 5, size == 0);
}

// The release procedure takes nothing but the pointer, so its calls are counted in a global. Of
// g_pointee only the address is used, as a value that can be recognised when it comes back.
int g_releases = 0;
int g_pointee = 0;
void QEV_CALL CountRelease(void*) { ++g_releases; }

void NewPOSRawPointer(SweepRun& run) {
  // The count is shared by every raw pointer made with CountRelease, and the helper below doesn't
  // reset it. Without this line, releases from earlier runs would be counted here too.
  g_releases = 0;
  ContainerRef pointer = Hold(run.Act([&] {
    return run.procs.rawPointer.NewPOSRawPointer(&g_pointee, CountRelease);
  }));
  const bool made =
      pointer && run.procs.rawPointer.GetRawPointer(pointer.get()) ==
                     &g_pointee;
  // A pointer that never became an object is still the caller's.
  run.ExpectReported(made, !pointer && g_releases == 0);
  // Assigning an empty reference drops the one held here, which is why this reference is not const
  // as most others are. The drop has to come after GetRawPointer has been checked, because the
  // object is gone afterwards.
  pointer = ContainerRef();
  // One release is wanted for an object that was made: none would leak the pointee and two would
  // free it twice. When no object was made the count must still be 0, also after the empty
  // reference has been replaced.
  EXPECT_EQ(g_releases, made ? 1 : 0);
}

// Makes the input for the three scenarios that read a raw pointer. Its release still adds to
// g_releases when the reference ends, but those scenarios don't look at the count.
ContainerRef NewRawPointer(SweepRun& run) {
  return Hold(
      run.procs.rawPointer.NewPOSRawPointer(&g_pointee, CountRelease));
}

void IsPOSRawPointer(SweepRun& run) {
  const ContainerRef pointer = NewRawPointer(run);
  const int32_t is = run.Act(
      [&] { return run.procs.rawPointer.IsPOSRawPointer(pointer.get()); });
  run.ExpectReported(is == 1, is == 0);
}

void GetRawPointer(SweepRun& run) {
  const ContainerRef pointer = NewRawPointer(run);
  void* got = run.Act(
      [&] { return run.procs.rawPointer.GetRawPointer(pointer.get()); });
  run.ExpectReported(got == &g_pointee, got == nullptr);
}

void GetReleaseProc(SweepRun& run) {
  const ContainerRef pointer = NewRawPointer(run);
  const QEVReleaseProc got = run.Act(
      [&] { return run.procs.rawPointer.GetReleaseProc(pointer.get()); });
  // The procedure is compared by address and not called, so no release is caused by the check
  // itself.
  run.ExpectReported(got == &CountRelease, got == nullptr);
}

// ---- POSArrayInterface

void NewPOSArray(SweepRun& run) {
  const ContainerRef array =
      Hold(run.Act([&] { return run.procs.array.NewPOSArray(); }));
  // IsPOSArray confirms the kind of object before Count is asked for its length. A new array must
  // be empty, so an object with leftover slots would not pass.
  run.ExpectReported(array && run.procs.array.IsPOSArray(array.get()) == 1 &&
                         run.procs.array.Count(array.get()) == 0,
                     !array);
}

void IsPOSArray(SweepRun& run) {
  const ContainerRef array = run.Parse("[1 2]");
  const int32_t is =
      run.Act([&] { return run.procs.array.IsPOSArray(array.get()); });
  run.ExpectReported(is == 1, is == 0);
}

void GetAt(SweepRun& run) {
  const ContainerRef array = run.Parse("[1 (two) 3]");
  const ContainerRef expected = run.Parse("(two)");
  const std::string before = run.Text(array.get());
  // Indexes start at 0, so 1 names the middle element, (two). The answer stays a bare handle and
  // is not passed to Hold as new objects are: the array that contains it is held until the
  // scenario ends.
  const QEVContainer got =
      run.Act([&] { return run.procs.array.GetAt(array.get(), 1); });
  run.ExpectReported(got != nullptr && run.Equal(got, expected.get()),
                     got == nullptr && run.Text(array.get()) == before);
}

void Count(SweepRun& run) {
  const ContainerRef array = run.Parse("[1 2 3]");
  const uint32_t count =
      run.Act([&] { return run.procs.array.Count(array.get()); });
  run.ExpectReported(count == 3, count == 0);
}

// A change of an array or a dictionary: `before` and `after` are the texts
// of the object before and after a successful change.
template <class Change>
void ExpectChange(SweepRun& run, const char* before, const char* after,
                  Change change) {
  // The text is parsed three times: once for the object to be changed, and twice for the patterns
  // it is measured against. For ArrayRemove these are [1 3] after a success and [1 <k (v)> 3]
  // after a failure. A change left half done, such as an emptied slot, equals neither and fails
  // the run.
  const ContainerRef object = run.Parse(before);
  const ContainerRef changed = run.Parse(after);
  const ContainerRef unchanged = run.Parse(before);
  // Only the change itself is inside the act. The callers make their values and keys beforehand,
  // so an injected failure can't hit those instead.
  run.Act([&] { change(object.get()); });
  run.ExpectVoid(run.Equal(object.get(), changed.get()),
                 run.Equal(object.get(), unchanged.get()));
}

// The middle slot is replaced, so the comparison also covers the neighbours on both sides. The new
// value is a dictionary, which makes its own contents part of the comparison.
void SetAt(SweepRun& run) {
  const ContainerRef value = run.Parse("<k (v)>");
  ExpectChange(run, "[1 2 3]", "[1 <k (v)> 3]", [&](QEVContainer array) {
    run.procs.array.SetAt(array, 1, value.get());
  });
}

void SetAtBeyondTheEnd(SweepRun& run) {
  const ContainerRef value = run.Parse("9");
  const ContainerRef object = run.Parse("[1 2 3]");
  const ContainerRef unchanged = run.Parse("[1 2 3]");
  // Index 6 in an array of three must stretch it: slots 0 to 2 keep their values, 3 to 5 become
  // empty and 6 takes the value, which gives a count of 7.
  run.Act([&] { run.procs.array.SetAt(object.get(), 6, value.get()); });
  // Empty slots cannot be written: the slots are compared one by one.
  const QEVContainer last = run.procs.array.GetAt(object.get(), 6);
  // Slot 4 stands for the gap of 3, 4 and 5. After a failure the array must equal the original
  // again, so one that was stretched but never received the value is not accepted.
  run.ExpectVoid(run.procs.array.Count(object.get()) == 7 &&
                     run.procs.array.GetAt(object.get(), 4) == nullptr &&
                     last != nullptr && run.Equal(last, value.get()),
                 run.Equal(object.get(), unchanged.get()));
}

void Append(SweepRun& run) {
  const ContainerRef value = run.Parse("(v)");
  ExpectChange(run, "[1 2 3 4]", "[1 2 3 4 (v)]", [&](QEVContainer array) {
    run.procs.array.Append(array, value.get());
  });
}

// The element removed is a dictionary from the middle, so the last element has to move down from
// index 2 to 1 for the result to equal [1 3].
void ArrayRemove(SweepRun& run) {
  ExpectChange(run, "[1 <k (v)> 3]", "[1 3]", [&](QEVContainer array) {
    run.procs.array.Remove(array, 1);
  });
}

// ---- POSDictInterface, POSDictIteratorInterface

void NewPOSDict(SweepRun& run) {
  const ContainerRef dict =
      Hold(run.Act([&] { return run.procs.dict.NewPOSDict(); }));
  run.ExpectReported(dict && run.procs.dict.IsPOSDict(dict.get()) == 1, !dict);
}

void IsPOSDict(SweepRun& run) {
  const ContainerRef dict = run.Parse("<a 1>");
  const int32_t is =
      run.Act([&] { return run.procs.dict.IsPOSDict(dict.get()); });
  run.ExpectReported(is == 1, is == 0);
}

void DictGet(SweepRun& run) {
  const ContainerRef dict = run.Parse(kSample);
  const ContainerRef expected = run.Parse("2.5");
  // The atom is made before the act, since making it is no part of what Get is tested for. It
  // names the last key of kSample, whose value is 2.5.
  const Atom key("e");
  const std::string before = run.Text(dict.get());
  const QEVContainer got =
      run.Act([&] { return run.procs.dict.Get(dict.get(), key.get()); });
  run.ExpectReported(got != nullptr && run.Equal(got, expected.get()),
                     got == nullptr && run.Text(dict.get()) == before);
}

void DeepGet(SweepRun& run) {
  const ContainerRef dict = run.Parse(kSample);
  const ContainerRef expected = run.Parse("3");
  // The path leads through kSample in three steps: key a gives the array, index 3 gives its fourth
  // element <c 3>, and key c gives the number 3. It therefore tries a key, an index and a nested
  // key in one call.
  const Atom path("a[3].c");
  const std::string before = run.Text(dict.get());
  const QEVContainer got =
      run.Act([&] { return run.procs.dict.DeepGet(dict.get(), path.get()); });
  // Only the normalised path's buffer, taken before the walk, reports its
  // failure; one within the walk (a key's buffer or atom) leads nowhere
  // without a report, as every failure of the walk does.
  if (got == nullptr && run.faulted() && run.reports().empty()) {
    // This branch needs a failure to have been injected. A null with nothing failing goes on to
    // the check below and is judged there as a wrong answer. The dictionary must be unchanged here
    // too, so that is checked before leaving.
    run.NoteInvisible();
    EXPECT_EQ(run.Text(dict.get()), before);
    return;
  }
  run.ExpectReportedAsAnAnswer(
      got != nullptr && run.Equal(got, expected.get()),
      got == nullptr && run.Text(dict.get()) == before);
}

// The key is absent from the dictionary, so a third entry has to be made. After a failure the
// dictionary must equal <a 1 d 4>: an entry for c without a value would be a difference.
void PutANewKey(SweepRun& run) {
  const ContainerRef value = run.Parse("[(v)]");
  const Atom key("c");
  ExpectChange(run, "<a 1 d 4>", "<a 1 c [(v)] d 4>", [&](QEVContainer dict) {
    run.procs.dict.Put(dict, key.get(), value.get());
  });
}

// The key is already there, so the number of entries stays at two and only the value of a changes.
// After a failure a must still have its old value 1, not be missing or empty.
void PutAnExistingKey(SweepRun& run) {
  const ContainerRef value = run.Parse("[(v)]");
  const Atom key("a");
  ExpectChange(run, "<a 1 d 4>", "<a [(v)] d 4>", [&](QEVContainer dict) {
    run.procs.dict.Put(dict, key.get(), value.get());
  });
}

// The value removed is an array, so an object with contents of its own goes along with the entry.
// The other entry must survive with its value.
void DictRemove(SweepRun& run) {
  const Atom key("a");
  ExpectChange(run, "<a [1] d 4>", "<d 4>", [&](QEVContainer dict) {
    run.procs.dict.Remove(dict, key.get());
  });
}

void NewPOSDictIterator(SweepRun& run) {
  const ContainerRef dict = run.Parse("<a 1 b 2>");
  const std::string before = run.Text(dict.get());
  const ContainerRef iterator = Hold(run.Act(
      [&] { return run.procs.iterator.NewPOSDictIterator(dict.get()); }));
  // The flag stays false when no iterator was made, and otherwise needs both keys in the right
  // order. An iterator that starts at a but can't move on to b doesn't count as working.
  bool walks = false;
  if (iterator) {
    // A new iterator is placed with Begin before its key is read. These steps are outside the act,
    // so they test the iterator that was made and are not made to fail themselves.
    run.procs.iterator.Begin(iterator.get());
    walks = SameText(run.procs.iterator.CurKey(iterator.get()), "a");
    run.procs.iterator.Next(iterator.get());
    walks = walks && SameText(run.procs.iterator.CurKey(iterator.get()), "b");
  }
  run.ExpectReported(walks, !iterator && run.Text(dict.get()) == before);
}

// An iterator over <a 1 b 2>, standing at b.
struct Iteration {
  // The iterator is placed on the second of two keys because that position shows every move: Begin
  // goes back to a, Next goes past the end, and a call that did nothing leaves it at b.
  explicit Iteration(SweepRun& run)
      : dict(run.Parse("<a 1 b 2>")),
        iterator(Hold(run.procs.iterator.NewPOSDictIterator(dict.get()))) {
    run.procs.iterator.Begin(iterator.get());
    run.procs.iterator.Next(iterator.get());
  }
  // The dictionary has to be declared before the iterator. Members are initialised in the order of
  // their declaration, and the iterator's initialiser reads dict; the reverse order of destruction
  // also lets go of the iterator first.
  ContainerRef dict;
  ContainerRef iterator;
};

void Begin(SweepRun& run) {
  const Iteration iteration(run);
  const QEVContainer iterator = iteration.iterator.get();
  run.Act([&] { run.procs.iterator.Begin(iterator); });
  const char* key = run.procs.iterator.CurKey(iterator);
  // Begin answers nothing, so its effect is read from the current key. Had the iterator started at
  // a, a Begin that failed would look the same as one that worked.
  run.ExpectVoid(SameText(key, "a"), SameText(key, "b"));
}

void Next(SweepRun& run) {
  const Iteration iteration(run);
  const QEVContainer iterator = iteration.iterator.get();
  run.Act([&] { run.procs.iterator.Next(iterator); });
  // From b, the last key, one step must end the walk. If the step failed, the iterator must not be
  // done and must still stand at b, so a caller loses no entry.
  const int32_t done = run.procs.iterator.IsDone(iterator);
  run.ExpectVoid(done == 1,
                 done == 0 && SameText(run.procs.iterator.CurKey(iterator), "b"));
}

void IsDone(SweepRun& run) {
  const Iteration iteration(run);
  const int32_t done = run.Act(
      [&] { return run.procs.iterator.IsDone(iteration.iterator.get()); });
  // At b the true answer is 0. A failure is expected to answer 1, which ends a caller's loop
  // instead of letting it run on.
  run.ExpectReported(done == 0, done == 1);
}

void CurKey(SweepRun& run) {
  const Iteration iteration(run);
  const char* key = run.Act(
      [&] { return run.procs.iterator.CurKey(iteration.iterator.get()); });
  run.ExpectReported(SameText(key, "b"), key == nullptr);
}

// ---- POSStreamerInterface

void NewPOSStreamer(SweepRun& run) {
  const ContainerRef streamer =
      Hold(run.Act([&] { return run.procs.streamer.NewPOSStreamer(); }));
  // A streamer has no contents to compare, so it is judged by use: it must write a small array to
  // a memory stream, outside the act. Without a streamer the flag stays false.
  bool works = false;
  if (streamer) {
    const ContainerRef object = run.Parse("[1]");
    qevhost::StreamRef stream = qevhost::StreamRef::Memory();
    works = run.procs.streamer.Serialize(streamer.get(), stream.get(),
                                         object.get(), nullptr) == 1;
  }
  run.ExpectReported(works, !streamer);
}

void Serialize(SweepRun& run) {
  const ContainerRef object = run.Parse(kSample);
  // The text that the run makes of the object serves twice: as the output the procedure must
  // produce, and as the record of the object before the act.
  const std::string expected = run.Text(object.get());
  const ContainerRef streamer = Hold(run.procs.streamer.NewPOSStreamer());
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  const int32_t written = run.Act([&] {
    return run.procs.streamer.Serialize(streamer.get(), stream.get(),
                                        object.get(), nullptr);
  });
  // Writing leaves the stream's position behind the text, so it has to go back to the start before
  // the text can be read.
  stream.Rewind();
  const bool right = written == 1 && stream.ReadAll() == expected;
  // After a failure only the answer and the object are checked. What was already written to the
  // stream is not, since the output may have stopped halfway.
  run.ExpectReported(right, written == 0 && run.Text(object.get()) == expected);
  // The streamer given is left as it was: it writes the same text again.
  qevhost::StreamRef again = qevhost::StreamRef::Memory();
  // A fresh stream is used because the first one may hold part of a text after a failure. The
  // second call is outside the act and must succeed whatever the first one did.
  EXPECT_EQ(run.procs.streamer.Serialize(streamer.get(), again.get(),
                                         object.get(), nullptr),
            1);
  again.Rewind();
  EXPECT_EQ(again.ReadAll(), expected);
}

void Deserialize(SweepRun& run) {
  const ContainerRef object = run.Parse(kSample);
  const ContainerRef streamer = Hold(run.procs.streamer.NewPOSStreamer());
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  stream.Write(run.Text(object.get()));
  // Without this the reading would begin behind the text just written and find nothing of it.
  stream.Rewind();
  const ContainerRef read = Hold(run.Act([&] {
    return run.procs.streamer.Deserialize(streamer.get(), stream.get());
  }));
  run.ExpectReported(read && run.Equal(read.get(), object.get()), !read);
  // The streamer given is left as it was: it reads the same text again.
  qevhost::StreamRef again = qevhost::StreamRef::Memory();
  // The text is written to a new stream, because the first call has moved the position of its own
  // stream, after a failure to an unknown place.
  again.Write(run.Text(object.get()));
  again.Rewind();
  const ContainerRef reread =
      Hold(run.procs.streamer.Deserialize(streamer.get(), again.get()));
  EXPECT_TRUE(reread && run.Equal(reread.get(), object.get()));
}

// ---- POSValidatorInterface, POSStructValidatorInterface

std::vector<std::string> g_messages;
// The text is copied into a string, so the list doesn't depend on how long the caller keeps the
// message. Null is replaced by a marker because a std::string can't be made from a null pointer.
void QEV_CALL CollectMessage(const char* message) {
  g_messages.emplace_back(message != nullptr ? message : "(null)");
}

// T is a dictionary that must have a and may have b. L asks for an array of at least two ints, and
// U for an int or a real. So < a [1 2 3] b 2.5 > fits, while an a with a single element would be
// too short.
constexpr const char* kSchema =
    "< T < category dict required < a L > optional < b U > > "
    "L < category array membertype int minlen 2 > "
    "U < category union set [int real] > >";

// Validates `value` against T of kSchema, the messages going to `errorProc`
// (with none, to the debug dump); `valid` says what the answer is. An
// invalid value's messages with nothing failing are the right ones.
void ValidateValue(SweepRun& run, const char* value, bool valid,
                   POSValidatorErrorProc errorProc = CollectMessage) {
  const ContainerRef schema = run.Parse(kSchema);
  const ContainerRef validator =
      Hold(run.procs.structValidator.NewPOSStructValidator(schema.get()));
  const ContainerRef object = run.Parse(value);
  const std::string before = run.Text(object.get());
  const Atom type("T");
  g_messages.clear();
  // This first validation, outside the act, records which messages the value gives with nothing
  // failing. It spares the scenarios from spelling out the wording of the messages.
  run.procs.validator.Validate(validator.get(), object.get(), type.get(),
                               errorProc);
  const std::vector<std::string> expected = g_messages;
  // The list is global and both validations append to it. Without this the messages would stand
  // there twice and never equal the recorded ones, unless there were none.
  g_messages.clear();
  const int32_t answer = run.Act([&] {
    return run.procs.validator.Validate(validator.get(), object.get(),
                                        type.get(), errorProc);
  });
  const bool right = answer == (valid ? 1 : 0) && g_messages == expected;
  // An invalid value answers 0 either way: a failure shows only in the
  // reports, and the messages of what was checked before it.
  if (!valid && answer == 0 && !run.reports().empty()) run.NoteInvisible();
  // An answer counts as right only with no report, because an invalid value's 0 and even its
  // messages can be the same when something failed. With a report the first condition is false,
  // and the second one, 0 and an unchanged value, decides.
  run.ExpectReported(right && run.reports().empty(),
                     answer == 0 && run.Text(object.get()) == before);
  // The validator and the value given are left as they were: the same
  // validation again, with nothing failing, answers what it answered.
  g_messages.clear();
  // This compares with the plain answer, not with the one from the act: a valid value that was
  // answered 0 because of a failure must be answered 1 now. A validator damaged by the failure
  // would show here.
  EXPECT_EQ(run.procs.validator.Validate(validator.get(), object.get(),
                                         type.get(), errorProc),
            valid ? 1 : 0);
  EXPECT_EQ(g_messages, expected);
}

void ValidateAValidValue(SweepRun& run) {
  // The array has three ints, above the minimum of two, and 2.5 fits the union as a real, so every
  // part of the schema is used by a value that passes.
  ValidateValue(run, "< a [1 2 3] b 2.5 >", true);
}

void ValidateAnInvalidValue(SweepRun& run) {
  // The value departs from the schema in several places: x is no int, the string (s) is neither
  // int nor real, and c is not among the keys named for T. Validation therefore has more than one
  // kind of mismatch to deal with.
  ValidateValue(run, "< a [1 x] b (s) c 1 >", false);
}

void ValidateAnInvalidValueWithNoMessageProc(SweepRun& run) {
  // With no message procedure g_messages stays empty in every validation, so the comparisons of
  // messages hold without proving anything. The answers and the reports carry this scenario.
  ValidateValue(run, "< a [1 x] b (s) c 1 >", false, nullptr);
}

// Counts calls for one scenario. Its address is given at registration and comes back to the
// callback as data, so no global needs to be reset between runs.
struct CallbackCalls {
  int calls = 0;
};

// Turns down whatever value it is given, odd or even, by answering 0. It leaves the buffer without
// a message of its own.
int32_t QEV_CALL RejectOdd(QEVContainer, QEVAtom, QEVSharedBuff buffer,
                           void* data) {
  ++static_cast<CallbackCalls*>(data)->calls;
  (void)buffer;
  return 0;
}

void ValidateWithACallback(SweepRun& run) {
  // The schema asks for an int and the value is 3, so the type alone would pass. An answer of 0
  // with nothing failing can therefore come only from the callback.
  const ContainerRef schema = run.Parse("< T < category int > >");
  const ContainerRef validator =
      Hold(run.procs.structValidator.NewPOSStructValidator(schema.get()));
  CallbackCalls calls;
  const Atom type("T");
  // The callback is registered before the act, since Validate is the procedure under test here.
  // RegisterCallbackProc has a scenario of its own further down.
  run.procs.structValidator.RegisterCallbackProc(validator.get(), type.get(),
                                                 RejectOdd, &calls);
  const ContainerRef object = run.Parse("3");
  g_messages.clear();
  const int32_t answer = run.Act([&] {
    return run.procs.validator.Validate(validator.get(), object.get(),
                                        type.get(), CollectMessage);
  });
  if (answer == 0 && !run.reports().empty()) run.NoteInvisible();
  // The callback must run exactly once and lead to one message, although it wrote none itself.
  // After a failure neither number is checked, as the validation may have stopped before or after
  // the callback.
  run.ExpectReported(answer == 0 && calls.calls == 1 && g_messages.size() == 1,
                     answer == 0);
}

void NewPOSStructValidator(SweepRun& run) {
  const ContainerRef schema = run.Parse(kSchema);
  const std::string before = run.Text(schema.get());
  const ContainerRef validator = Hold(run.Act([&] {
    return run.procs.structValidator.NewPOSStructValidator(schema.get());
  }));
  bool works = false;
  if (validator) {
    // The value leaves out b, which the schema lists as optional, so a validator made properly
    // from the schema must answer 1. A validator is judged by this use because it can't be
    // compared with anything.
    const ContainerRef object = run.Parse("< a [1 2] >");
    const Atom type("T");
    works = run.procs.validator.Validate(validator.get(), object.get(),
                                         type.get(), nullptr) == 1;
  }
  run.ExpectReported(works,
                     !validator && run.Text(schema.get()) == before);
}

void RegisterCallbackProc(SweepRun& run) {
  const ContainerRef schema = run.Parse("< T < category int > >");
  const ContainerRef validator =
      Hold(run.procs.structValidator.NewPOSStructValidator(schema.get()));
  CallbackCalls calls;
  const Atom type("T");
  run.Act([&] {
    run.procs.structValidator.RegisterCallbackProc(validator.get(), type.get(),
                                                   RejectOdd, &calls);
  });
  // The procedure answers nothing, so a validation outside the act shows whether it took effect.
  // With the callback registered, 3 is rejected after one call; without it, 3 passes as an int
  // with no call. Any other mix, such as a rejection without a call, fits neither outcome.
  const ContainerRef object = run.Parse("3");
  const int32_t answer = run.procs.validator.Validate(
      validator.get(), object.get(), type.get(), nullptr);
  run.ExpectVoid(answer == 0 && calls.calls == 1,
                 answer == 1 && calls.calls == 0);
}

void ValidateSchema(SweepRun& run) {
  const ContainerRef schema = run.Parse(kSchema);
  const std::string before = run.Text(schema.get());
  g_messages.clear();
  const int32_t answer = run.Act([&] {
    return run.procs.structValidator.ValidateSchema(schema.get(),
                                                    CollectMessage);
  });
  // The check of the names a schema uses catches its own failures and
  // answers them as a message of an invalid schema.
  bool ownMessage = false;
  // Only the end of a message is compared, so whatever precedes it may vary. The size is tested
  // first: for a message of 10 characters, subtracting the ending's 32 would wrap to a huge
  // position and compare would throw.
  for (const std::string& message : g_messages) {
    const std::string ending = "Caught exception: bad allocation";
    ownMessage = ownMessage ||
                 (message.size() >= ending.size() &&
                  message.compare(message.size() - ending.size(),
                                  ending.size(), ending) == 0);
  }
  // All three conditions are needed. A 0 without that message, or one that was also reported, goes
  // on to the ordinary check; the schema itself is valid, so a 0 with nothing failing is never
  // right.
  if (answer == 0 && ownMessage && run.reports().empty()) {
    run.NoteInvisible();
    EXPECT_EQ(run.Text(schema.get()), before);
    return;
  }
  run.ExpectReported(answer == 1 && g_messages.empty(),
                     answer == 0 && run.Text(schema.get()) == before);
}

// ---- QEVUtilsDirInterface, QEVUtilsTempFileStreamFactory
//
// Each runs in a scratch directory of its own, which is the temporary
// directory while it lives.

std::string DirPath(SweepRun& run, QEVContainer dir) {
  QEVAtom path = nullptr;
  const Atom empty("x");
  // There is no direct way used here to ask a directory for its path, so a file's path is asked
  // for and cut back. An error is released at once, and the marker given in its place matches no
  // directory's path.
  QEVError error = run.procs.dir.GetFilePathSpec(&path, dir, empty.get());
  if (error != nullptr) {
    qevhost::ReleaseError(error);
    return "(no path)";
  }
  const Atom held = Atom::Adopt(path);
  std::string text = held.text();
  // Despite its name, the atom above holds "x", so the path ends in a separator and that letter.
  // Cutting two characters turns "/tmp/d/x" into "/tmp/d".
  return text.substr(0, text.size() - 2);
}

ContainerRef ScratchDir(SweepRun& run, const qev_test::ScratchDirectory& dir) {
  QEVContainer out = nullptr;
  const Atom path(dir.path());
  // EXPECT is used because ASSERT would return without a value, which a function that answers a
  // reference can't do. On an error the scenario goes on with an empty reference, and the test has
  // already failed.
  EXPECT_EQ(run.procs.dir.NewQEVUtilsDir(&out, path.get()), nullptr);
  return Hold(out);
}

// A directory object given to a procedure still names its directory.
void ExpectDirUnchanged(SweepRun& run, QEVContainer dir,
                        const qev_test::ScratchDirectory& scratch) {
  EXPECT_EQ(DirPath(run, dir), scratch.path()) << "the directory given changed";
}

template <class Make>
void ExpectNewDir(SweepRun& run, const std::string& expectedPath, Make make) {
  // Starting from null makes an answer left unwritten look like no directory, which is what a
  // failure must leave. Wrapping it in Hold afterwards releases a directory that was made,
  // whatever the checks say.
  QEVContainer out = nullptr;
  const QEVError error = run.Act([&] { return make(&out); });
  const ContainerRef dir = Hold(out);
  // The path is read back outside the act, and only when there is a directory, since DirPath would
  // otherwise be given null.
  run.ExpectError(error, dir && DirPath(run, dir.get()) == expectedPath,
                  !dir);
}

void GetTempDir(SweepRun& run) {
  // The scratch directory must exist before the act and stay until the end of the scenario: while
  // it lives it is the temporary directory, and so its path is the answer expected.
  const qev_test::ScratchDirectory scratch;
  ExpectNewDir(run, scratch.path(), [&](QEVContainer* out) {
    return run.procs.dir.GetTempDir(out);
  });
}

void GetCurrent(SweepRun& run) {
  char current[4096];
  // getcwd answers null when the path doesn't fit the buffer, and there would be nothing to
  // compare with. ASSERT then leaves the scenario before the procedure is called.
  ASSERT_NE(getcwd(current, sizeof current), nullptr);
  ExpectNewDir(run, current, [&](QEVContainer* out) {
    return run.procs.dir.GetCurrent(out);
  });
}

void NewQEVUtilsDir(SweepRun& run) {
  const qev_test::ScratchDirectory scratch;
  const Atom path(scratch.path());
  ExpectNewDir(run, scratch.path(), [&](QEVContainer* out) {
    return run.procs.dir.NewQEVUtilsDir(out, path.get());
  });
}

void FileExists(SweepRun& run) {
  const qev_test::ScratchDirectory scratch;
  ASSERT_TRUE(scratch.CreateFile("present"));
  const ContainerRef dir = ScratchDir(run, scratch);
  const Atom name("present");
  // 7 is neither true nor false, so it shows whether the flag was written. A success must turn it
  // into 1, and a failure must leave it at 7; starting from 0 would hide a failure that answered
  // "no such file".
  unsigned char flag = 7;
  const QEVError error = run.Act(
      [&] { return run.procs.dir.FileExists(&flag, dir.get(), name.get()); });
  run.ExpectError(error, flag == 1, flag == 7);
  ExpectDirUnchanged(run, dir.get(), scratch);
}

void Delete(SweepRun& run) {
  const qev_test::ScratchDirectory scratch;
  ASSERT_TRUE(scratch.CreateFile("doomed"));
  const ContainerRef dir = ScratchDir(run, scratch);
  const Atom name("doomed");
  const QEVError error =
      run.Act([&] { return run.procs.dir.Delete(dir.get(), name.get()); });
  // A failed deletion must not have removed the file: an error together with a missing file would
  // tell the caller something untrue.
  run.ExpectError(error, scratch.Entries().empty(), scratch.Exists("doomed"));
  ExpectDirUnchanged(run, dir.get(), scratch);
}

void Rename(SweepRun& run) {
  const qev_test::ScratchDirectory scratch;
  ASSERT_TRUE(scratch.CreateFile("old"));
  const ContainerRef dir = ScratchDir(run, scratch);
  const Atom oldName("old");
  const Atom newName("new");
  const QEVError error = run.Act([&] {
    return run.procs.dir.Rename(dir.get(), oldName.get(), newName.get());
  });
  // The whole listing is compared, not just one name. This turns down a state with both names, or
  // with neither, and leaves two outcomes: fully renamed or not renamed at all.
  run.ExpectError(error,
                  scratch.Entries() == std::vector<std::string>{"new"},
                  scratch.Entries() == std::vector<std::string>{"old"});
  ExpectDirUnchanged(run, dir.get(), scratch);
}

void GetFilePathSpec(SweepRun& run) {
  const qev_test::ScratchDirectory scratch;
  const ContainerRef dir = ScratchDir(run, scratch);
  const Atom name("file.txt");
  QEVAtom out = nullptr;
  const QEVError error = run.Act(
      [&] { return run.procs.dir.GetFilePathSpec(&out, dir.get(), name.get()); });
  // The atom answered is adopted before any check, so its reference is looked after on every path.
  // When the call failed, out is still null and path must come out empty.
  const Atom path = Atom::Adopt(out);
  run.ExpectError(error,
                  path && std::string(path.text()) == scratch.PathOf("file.txt"),
                  !path);
  ExpectDirUnchanged(run, dir.get(), scratch);
}

void CreateUniqueFilename(SweepRun& run) {
  const qev_test::ScratchDirectory scratch;
  const ContainerRef dir = ScratchDir(run, scratch);
  const Atom prefix("log");
  const Atom extension("txt");
  QEVAtom out = nullptr;
  const QEVError error = run.Act([&] {
    return run.procs.dir.CreateUniqueFilename(&out, dir.get(), prefix.get(),
                                              extension.get());
  });
  const Atom name = Atom::Adopt(out);
  // The procedure creates the file as well as naming it. The directory must therefore contain
  // exactly one entry, with the very name answered, and after a failure neither a name nor a stray
  // empty file.
  const std::vector<std::string> entries = scratch.Entries();
  run.ExpectError(error,
                  name && entries == std::vector<std::string>{name.text()},
                  !name && entries.empty());
  ExpectDirUnchanged(run, dir.get(), scratch);
}

void NewTempFileStream(SweepRun& run) {
  const qev_test::ScratchDirectory scratch;
  QEVStream out = nullptr;
  const QEVError error = run.Act([&] {
    return run.procs.tempFile.NewTempFileStream(&out, "pre", "tmp", "w+b");
  });
  // The files are counted while the stream is still open, because its end removes the file.
  // Counting after the block below would give 0 for a success too.
  const size_t files = scratch.Entries().size();
  bool works = false;
  {
    // The block limits the life of the stream reference, so that the file's removal can be checked
    // right after it. The mode "w+b" allows both the writing and the reading back.
    qevhost::StreamRef stream(out);
    works = stream && files == 1 && stream.Write("bytes") && stream.Rewind() &&
            stream.ReadAll() == "bytes";
  }
  // The file goes with the stream's last reference, and a failure leaves
  // none behind.
  EXPECT_TRUE(scratch.Entries().empty());
  // The outcome is judged last, from values kept before the stream ended. A failure must have left
  // no stream and no file, even while the procedure's own answer was being handled.
  run.ExpectError(error, works, out == nullptr && files == 0);
}

// The temporary-file stream's own methods, found with GetMethod: a write,
// a seek back and a read in one call of the test's.
void TempFileStreamMethods(SweepRun& run) {
  const qev_test::ScratchDirectory scratch;
  QEVStream out = nullptr;
  // The stream is opened outside the act, so the failures fall on its methods and not on its
  // making, which the scenario before this one covers.
  ASSERT_EQ(run.procs.tempFile.NewTempFileStream(&out, "pre", "tmp", "w+b"),
            nullptr);
  qevhost::StreamRef stream(out);
  // Seeking to 5 skips "some " with its space, so the reading must give exactly "bytes". The &&
  // stops at the first method that fails, which keeps that method's error as the last one.
  const bool ok = run.Act([&] {
    return stream.Write("some bytes") && stream.Seek(5) &&
           stream.ReadAll() == "bytes";
  });
  // Stream methods answer errors, which StreamRef takes.
  const bool outOfMemory = stream.last_error() == "out of memory";
  EXPECT_TRUE(run.reports().empty());
  // A false result is accepted only if a failure was injected and the stream's error says so. A
  // wrong read with nothing failing, or an error of another kind, fails the test.
  EXPECT_TRUE(ok || (run.faulted() && outOfMemory)) << stream.last_error();
}

// The function's name serves both as the scenario's label and as its address, so the two can't
// drift apart. The procedure is named separately because the names often differ: NumberGet and
// StringGet both test a method called Get.
#define QEV_OOM_SCENARIO(name, iface, method) \
  Scenario { #name, iface, #method, &name }
// The variant for a failure that the caller can't recognise from the answer alone. The extra text
// says what the caller sees instead.
#define QEV_OOM_SCENARIO_INVISIBLE(name, iface, method, invisible) \
  Scenario { #name, iface, #method, &name, invisible }

}  // namespace

// The table is built on the first call and kept until the program ends, so callers may hold on to
// the reference. Being local to the function, it is also ready for a caller that runs during the
// start-up of another source file.
const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> kScenarios = [] {
    // A scenario function does nothing until it has an entry here. A procedure may have several:
    // Validate has four, for a valid value, an invalid one with and without a message procedure,
    // and a callback.
    std::vector<Scenario> table = {
        QEV_OOM_SCENARIO(Clone, POS_OBJECT_INTERFACE, Clone),
        QEV_OOM_SCENARIO_INVISIBLE(
            IsEqual, POS_OBJECT_INTERFACE, IsEqual,
            "IsEqual answers 0 when it runs out of memory: the caller takes "
            "it for \"not equal\""),
        QEV_OOM_SCENARIO(DebugDump, POS_OBJECT_STATICS, DebugDump),
        QEV_OOM_SCENARIO(DebugDumpWithHeader, POS_OBJECT_STATICS,
                         DebugDumpWithHeader),
        QEV_OOM_SCENARIO(CreateFromText, POS_OBJECT_STATICS, CreateFromText),
        QEV_OOM_SCENARIO(NewPOSNumber, POS_NUMBER_INTERFACE, NewPOSNumber),
        QEV_OOM_SCENARIO(IsPOSNumber, POS_NUMBER_INTERFACE, IsPOSNumber),
        QEV_OOM_SCENARIO(NumberGet, POS_NUMBER_INTERFACE, Get),
        QEV_OOM_SCENARIO(NewPOSString, POS_STRING_INTERFACE, NewPOSString),
        QEV_OOM_SCENARIO(IsPOSString, POS_STRING_INTERFACE, IsPOSString),
        QEV_OOM_SCENARIO(StringGet, POS_STRING_INTERFACE, Get),
        QEV_OOM_SCENARIO(NewPOSUnicodeString, POS_UNICODE_STRING_INTERFACE,
                         NewPOSUnicodeString),
        QEV_OOM_SCENARIO(IsPOSUnicodeString, POS_UNICODE_STRING_INTERFACE,
                         IsPOSUnicodeString),
        QEV_OOM_SCENARIO(UnicodeGet, POS_UNICODE_STRING_INTERFACE, Get),
        QEV_OOM_SCENARIO(NewPOSBinData, POS_BIN_DATA_INTERFACE, NewPOSBinData),
        QEV_OOM_SCENARIO(IsPOSBinData, POS_BIN_DATA_INTERFACE, IsPOSBinData),
        QEV_OOM_SCENARIO(GetTypeName, POS_BIN_DATA_INTERFACE, GetTypeName),
        QEV_OOM_SCENARIO(GetBinData, POS_BIN_DATA_INTERFACE, GetBinData),
        QEV_OOM_SCENARIO(GetSize, POS_BIN_DATA_INTERFACE, GetSize),
        QEV_OOM_SCENARIO(NewPOSRawPointer, POS_RAW_POINTER_INTERFACE,
                         NewPOSRawPointer),
        QEV_OOM_SCENARIO(IsPOSRawPointer, POS_RAW_POINTER_INTERFACE,
                         IsPOSRawPointer),
        QEV_OOM_SCENARIO(GetRawPointer, POS_RAW_POINTER_INTERFACE,
                         GetRawPointer),
        QEV_OOM_SCENARIO(GetReleaseProc, POS_RAW_POINTER_INTERFACE,
                         GetReleaseProc),
        QEV_OOM_SCENARIO(NewPOSArray, POS_ARRAY_INTERFACE, NewPOSArray),
        QEV_OOM_SCENARIO(IsPOSArray, POS_ARRAY_INTERFACE, IsPOSArray),
        QEV_OOM_SCENARIO(GetAt, POS_ARRAY_INTERFACE, GetAt),
        QEV_OOM_SCENARIO(Count, POS_ARRAY_INTERFACE, Count),
        QEV_OOM_SCENARIO(SetAt, POS_ARRAY_INTERFACE, SetAt),
        QEV_OOM_SCENARIO_INVISIBLE(
            SetAtBeyondTheEnd, POS_ARRAY_INTERFACE, SetAt,
            "SetAt beyond the end answers nothing: the array is left as it "
            "was, without the value"),
        QEV_OOM_SCENARIO_INVISIBLE(
            Append, POS_ARRAY_INTERFACE, Append,
            "Append answers nothing: the array is left as it was, without "
            "the value"),
        QEV_OOM_SCENARIO(ArrayRemove, POS_ARRAY_INTERFACE, Remove),
        QEV_OOM_SCENARIO(NewPOSDict, POS_DICT_INTERFACE, NewPOSDict),
        QEV_OOM_SCENARIO(IsPOSDict, POS_DICT_INTERFACE, IsPOSDict),
        QEV_OOM_SCENARIO(DictGet, POS_DICT_INTERFACE, Get),
        QEV_OOM_SCENARIO_INVISIBLE(
            DeepGet, POS_DICT_INTERFACE, DeepGet,
            "DeepGet answers null when it runs out of memory, reported only "
            "for the path's own buffer: the caller takes it for \"no such "
            "path\""),
        QEV_OOM_SCENARIO_INVISIBLE(
            PutANewKey, POS_DICT_INTERFACE, Put,
            "Put of a new key answers nothing: the dictionary is left as it "
            "was, without the entry"),
        QEV_OOM_SCENARIO(PutAnExistingKey, POS_DICT_INTERFACE, Put),
        QEV_OOM_SCENARIO(DictRemove, POS_DICT_INTERFACE, Remove),
        QEV_OOM_SCENARIO(NewPOSDictIterator, POS_DICT_ITERATOR_INTERFACE,
                         NewPOSDictIterator),
        QEV_OOM_SCENARIO(Begin, POS_DICT_ITERATOR_INTERFACE, Begin),
        QEV_OOM_SCENARIO(Next, POS_DICT_ITERATOR_INTERFACE, Next),
        QEV_OOM_SCENARIO(IsDone, POS_DICT_ITERATOR_INTERFACE, IsDone),
        QEV_OOM_SCENARIO(CurKey, POS_DICT_ITERATOR_INTERFACE, CurKey),
        QEV_OOM_SCENARIO(NewPOSStreamer, POS_STREAMER_INTERFACE,
                         NewPOSStreamer),
        QEV_OOM_SCENARIO(Serialize, POS_STREAMER_INTERFACE, Serialize),
        QEV_OOM_SCENARIO(Deserialize, POS_STREAMER_INTERFACE, Deserialize),
        QEV_OOM_SCENARIO(ValidateAValidValue, POS_VALIDATOR_INTERFACE,
                         Validate),
        QEV_OOM_SCENARIO_INVISIBLE(
            ValidateAnInvalidValue, POS_VALIDATOR_INTERFACE, Validate,
            "Validate of an invalid value answers 0 whether or not an "
            "allocation failed; the failure shows only in the report"),
        QEV_OOM_SCENARIO_INVISIBLE(
            ValidateAnInvalidValueWithNoMessageProc, POS_VALIDATOR_INTERFACE,
            Validate,
            "Validate of an invalid value with no message procedure answers "
            "0 whether or not an allocation failed; the failure shows only "
            "in the report"),
        QEV_OOM_SCENARIO_INVISIBLE(
            ValidateWithACallback, POS_VALIDATOR_INTERFACE, Validate,
            "Validate of a value that a callback rejects answers 0 whether "
            "or not an allocation failed; the failure shows only in the "
            "report"),
        QEV_OOM_SCENARIO(NewPOSStructValidator, POS_STRUCT_VALIDATOR_INTERFACE,
                         NewPOSStructValidator),
        QEV_OOM_SCENARIO_INVISIBLE(
            RegisterCallbackProc, POS_STRUCT_VALIDATOR_INTERFACE,
            RegisterCallbackProc,
            "RegisterCallbackProc answers nothing: the callback is not "
            "registered, and later validations of its type do not call it"),
        QEV_OOM_SCENARIO_INVISIBLE(
            ValidateSchema, POS_STRUCT_VALIDATOR_INTERFACE, ValidateSchema,
            "ValidateSchema answers an allocation failure in its check of "
            "the names a schema uses as an invalid schema, with a message "
            "ending \"Caught exception: bad allocation\" and no report"),
        QEV_OOM_SCENARIO(GetTempDir, QEV_UTILS_DIR_INTERFACE, GetTempDir),
        QEV_OOM_SCENARIO(GetCurrent, QEV_UTILS_DIR_INTERFACE, GetCurrent),
        QEV_OOM_SCENARIO(NewQEVUtilsDir, QEV_UTILS_DIR_INTERFACE,
                         NewQEVUtilsDir),
        QEV_OOM_SCENARIO(FileExists, QEV_UTILS_DIR_INTERFACE, FileExists),
        QEV_OOM_SCENARIO(Delete, QEV_UTILS_DIR_INTERFACE, Delete),
        QEV_OOM_SCENARIO(Rename, QEV_UTILS_DIR_INTERFACE, Rename),
        QEV_OOM_SCENARIO(GetFilePathSpec, QEV_UTILS_DIR_INTERFACE,
                         GetFilePathSpec),
        QEV_OOM_SCENARIO(CreateUniqueFilename, QEV_UTILS_DIR_INTERFACE,
                         CreateUniqueFilename),
        QEV_OOM_SCENARIO(NewTempFileStream, QEV_UTILS_TEMP_FILE_STREAM_FACTORY,
                         NewTempFileStream),
        QEV_OOM_SCENARIO(TempFileStreamMethods,
                         QEV_UTILS_TEMP_FILE_STREAM_FACTORY, NewTempFileStream),
    };
    // The local table is not const, so it can be moved into the static one instead of being copied
    // entry by entry.
    return table;
  }();
  return kScenarios;
}

}  // namespace oom
