// The fixture of the property-object suites: the module initialised on the
// reference host, with helpers that build and render property objects.
#ifndef QEV_TESTS_POS_POS_TEST_H_
#define QEV_TESTS_POS_POS_TEST_H_

#include <string>

#include "handles/cpos_handles.h"
#include "support/module_test.h"

class PosTest : public ModuleTest {
 protected:
  // The object that `text` describes in the create-from-text syntax; fails
  // the test when it does not parse.
  static CPOSObject Parse(const char* text);

  // A canonical rendering: numbers shortest round-trip, strings 'text',
  // Unicode strings u'0041', arrays [a b], empty slots _, dictionaries
  // <key:value ...>, raw pointers ptr, binary data bin(type,size).
  static std::string Describe(const CPOSObject& object);
};

#endif  // QEV_TESTS_POS_POS_TEST_H_
