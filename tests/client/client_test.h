// The fixture of the client suite: the module loaded from its file into the
// test's checked broker through a qev::client::Session, as a program that
// embeds it would, and ended before HostTest checks that nothing is left
// alive in the host.
#ifndef QEV_TESTS_CLIENT_CLIENT_TEST_H_
#define QEV_TESTS_CLIENT_CLIENT_TEST_H_

#include <gtest/gtest.h>

#include <memory>

#include "qev/client.hpp"
#include "qevhost/handles.h"
#include "support/host_test.h"

class ClientTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    session_ =
        std::make_unique<qev::client::Session>(broker(), QEV_MODULE_FILE);
  }
  void TearDown() override {
    session_.reset();
    HostTest::TearDown();
  }

 private:
  std::unique_ptr<qev::client::Session> session_;
};

// Expects `statement` to throw qev::client::Error of `procedure` whose
// message is `message`.
#define EXPECT_CLIENT_ERROR(statement, proc, text)        \
  do {                                                    \
    try {                                                 \
      statement;                                          \
      ADD_FAILURE() << "no error from " #statement;       \
    } catch (const qev::client::Error& error_) {          \
      EXPECT_EQ(error_.procedure(), proc) << #statement;  \
      EXPECT_EQ(error_.message(), text) << #statement;    \
    }                                                     \
  } while (0)

#endif  // QEV_TESTS_CLIENT_CLIENT_TEST_H_
