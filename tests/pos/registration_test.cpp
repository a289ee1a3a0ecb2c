// The ten property interfaces are registered in order, row by row, and a
// refused row ends the registration.
#include <iterator>
#include <string>

#include "pos/pos_test.h"

namespace {

// One expected registration: the three names that FindProc needs together. They are string
// literals, so a row owns nothing.
struct Row {
  const char* iface;
  const char* method;
  const char* procType;
};

// The order matters, because a row's index is compared with the index of the refused row. A newly
// published procedure needs its row at the place where the module registers it, or the rows after
// it are judged wrongly.
const Row kRows[] = {
    {"POSObjectInterface", "Clone", "POSObjectCloneProc"},
    {"POSObjectInterface", "IsEqual", "POSObjectIsEqualProc"},
    {"POSObjectStatics", "DebugDump", "POSObjectDebugDumpProc"},
    {"POSObjectStatics", "DebugDumpWithHeader",
     "POSObjectDebugDumpWithHeaderProc"},
    {"POSObjectStatics", "CreateFromText", "POSObjectCreateFromTextProc"},
    {"POSNumberInterface", "NewPOSNumber", "POSNumberNewPOSNumberProc"},
    {"POSNumberInterface", "IsPOSNumber", "POSNumberIsPOSNumberProc"},
    {"POSNumberInterface", "Get", "POSNumberGetProc"},
    {"POSStringInterface", "NewPOSString", "POSStringNewPOSStringProc"},
    {"POSStringInterface", "IsPOSString", "POSStringIsPOSStringProc"},
    {"POSStringInterface", "Get", "POSStringGetProc"},
    {"POSUnicodeStringInterface", "NewPOSUnicodeString",
     "POSUnicodeStringNewPOSUnicodeStringProc"},
    {"POSUnicodeStringInterface", "IsPOSUnicodeString",
     "POSUnicodeStringIsPOSUnicodeStringProc"},
    {"POSUnicodeStringInterface", "Get", "POSUnicodeStringGetProc"},
    {"POSBinDataInterface", "NewPOSBinData", "POSBinDataNewPOSBinDataProc"},
    {"POSBinDataInterface", "IsPOSBinData", "POSBinDataIsPOSBinDataProc"},
    {"POSBinDataInterface", "GetTypeName", "POSBinDataGetTypeNameProc"},
    {"POSBinDataInterface", "GetBinData", "POSBinDataGetBinDataProc"},
    {"POSBinDataInterface", "GetSize", "POSBinDataGetSizeProc"},
    {"POSRawPointerInterface", "NewPOSRawPointer",
     "POSRawPointerNewPOSRawPointerProc"},
    {"POSRawPointerInterface", "IsPOSRawPointer",
     "POSRawPointerIsPOSRawPointerProc"},
    {"POSRawPointerInterface", "GetRawPointer",
     "POSRawPointerGetRawPointerProc"},
    {"POSRawPointerInterface", "GetReleaseProc",
     "POSRawPointerGetReleaseProcProc"},
    {"POSArrayInterface", "NewPOSArray", "POSArrayNewPOSArrayProc"},
    {"POSArrayInterface", "IsPOSArray", "POSArrayIsPOSArrayProc"},
    {"POSArrayInterface", "GetAt", "POSArrayGetAtProc"},
    {"POSArrayInterface", "Count", "POSArrayCountProc"},
    {"POSArrayInterface", "SetAt", "POSArraySetAtProc"},
    {"POSArrayInterface", "Append", "POSArrayAppendProc"},
    {"POSArrayInterface", "Remove", "POSArrayRemoveProc"},
    {"POSDictInterface", "NewPOSDict", "POSDictNewPOSDictProc"},
    {"POSDictInterface", "IsPOSDict", "POSDictIsPOSDictProc"},
    {"POSDictInterface", "Get", "POSDictGetProc"},
    {"POSDictInterface", "DeepGet", "POSDictDeepGetProc"},
    {"POSDictInterface", "Put", "POSDictPutProc"},
    {"POSDictInterface", "Remove", "POSDictRemoveProc"},
    {"POSDictIteratorInterface", "NewPOSDictIterator",
     "POSDictIteratorNewPOSDictIteratorProc"},
    {"POSDictIteratorInterface", "Begin", "POSDictIteratorBeginProc"},
    {"POSDictIteratorInterface", "Next", "POSDictIteratorNextProc"},
    {"POSDictIteratorInterface", "IsDone", "POSDictIteratorIsDoneProc"},
    {"POSDictIteratorInterface", "CurKey", "POSDictIteratorCurKeyProc"},
};

using RegistrationTest = PosTest;

TEST_F(RegistrationTest, RowsAreRegisteredInOrderUntilTheFirstRefusal) {
  // The fixture has already initialised the module, so the complete set must be found before rows
  // are refused.
  for (const Row& row : kRows) {
    EXPECT_NE(broker().FindProc(row.iface, row.method, row.procType), nullptr)
        << row.iface << " " << row.method;
  }
  const int count = static_cast<int>(std::size(kRows));
  // Each round refuses one row. With refused at 5, the sixth registration fails: rows 0 to 4 must
  // be found, and row 5 and those after it must be missing.
  for (int refused = 0; refused < count; ++refused) {
    // Undoes the fixture's initialisation in the first round and the partial registration of the
    // previous round later on, so it must also work after a failed initialisation.
    QEVUtilsTerminate();
    for (const Row& row : kRows) {
      // A leftover interface would make the prefix check below meaningless, hence the fatal check.
      ASSERT_FALSE(broker().HasInterface(row.iface)) << row.iface;
    }
    // The broker counts registrations from 1, the table from 0. This must be set before the module
    // is initialised.
    broker().RefuseRegistration(refused + 1);
    EXPECT_EQ(QEVUtilsInitialize(broker().lookup()), 0);
    broker().ClearWithholding();
    for (int i = 0; i < count; ++i) {
      // The rows ahead of the refused one stay registered after the failure; the next termination
      // is what removes them.
      EXPECT_EQ(broker().FindProc(kRows[i].iface, kRows[i].method,
                                  kRows[i].procType) != nullptr,
                i < refused)
          << "row " << i << " with row " << refused << " refused";
    }
  }
  // Clears the last partial registration and leaves the module initialised, as the fixture had it.
  // Success also shows that the refusals have no lasting effect.
  QEVUtilsTerminate();
  ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
}

}  // namespace
