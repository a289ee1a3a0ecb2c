#include "qev/module.h"
#include "qev/streamer.h"
#include "utils/utils_fixture.h"

namespace {

using RegistrationTest = UtilsTest;

// The directory interface's eight rows and then the factory's single
// procedure are the last registrations of an initialisation; a refusal
// stops the initialisation there.
TEST_F(RegistrationTest, UtilsInterfacesComeLastAndStopAtARefusal) {
  const int64_t rows = broker().registrations();
  ASSERT_GE(rows, 9);
  struct Case {
    int64_t refused;
    bool dir_registered;
  } const cases[] = {
      {rows - 8, false},  // the first row of QEVUtilsDirInterface
      {rows, true},       // NewTempFileStream
  };
  for (const Case& c : cases) {
    QEVUtilsTerminate();
    broker().RefuseRegistration(c.refused);
    EXPECT_EQ(QEVUtilsInitialize(broker().lookup()), 0);
    EXPECT_TRUE(broker().HasInterface(POS_STREAMER_INTERFACE));
    EXPECT_EQ(broker().HasInterface(QEV_UTILS_DIR_INTERFACE), c.dir_registered);
    EXPECT_FALSE(broker().HasInterface(QEV_UTILS_TEMP_FILE_STREAM_FACTORY));
    broker().ClearWithholding();
  }
  QEVUtilsTerminate();
  EXPECT_FALSE(broker().HasInterface(QEV_UTILS_DIR_INTERFACE));
  EXPECT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
}

}  // namespace
