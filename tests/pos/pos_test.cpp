/*
 * Turns text into property objects and property objects back into text, so that suites can compare
 * whole structures as strings. Parsing records a test failure but still returns the empty object.
 * Rendering tries one kind after another with quiet conversions, where a mismatch gives an empty
 * handle, and calls itself for the members of arrays and dictionaries.
 */
#include "pos/pos_test.h"

#include <charconv>
#include <cstdio>

CPOSObject PosTest::Parse(const char* text) {
  const char* position = nullptr;
  CPOSObject object = CPOSObject::CreateFromText(text, &position, kQuiet);
  EXPECT_FALSE(object.IsEmpty()) << "'" << text << "' fails at offset "
                                 << (position ? position - text : -1);
  return object;
}

std::string PosTest::Describe(const CPOSObject& object) {
  if (object.IsEmpty()) return "_";
  if (CPOSNumber number(object, kQuiet); !number.IsEmpty()) {
    // The shortest form of a double takes at most 24 characters, so this can't run out of room.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, number.Get());
    return std::string(text, result.ptr);
  }
  if (CPOSString string(object, kQuiet); !string.IsEmpty()) {
    return "'" + std::string(string.Get()) + "'";
  }
  if (CPOSUnicodeString string(object, kQuiet); !string.IsEmpty()) {
    std::string text = "u'";
    for (const uint16_t* unit = string.Get(); *unit != 0; ++unit) {
      // Four digits and the terminating zero.
      char hex[5];
      std::snprintf(hex, sizeof hex, "%04X", *unit);
      text += hex;
    }
    return text + "'";
  }
  if (CPOSArray array(object, kQuiet); !array.IsEmpty()) {
    std::string text = "[";
    for (uint32_t i = 0; i < array.Count(); ++i) {
      if (i > 0) text += " ";
      text += Describe(array.GetAt(i, kQuiet));
    }
    return text + "]";
  }
  if (CPOSDict dict(object, kQuiet); !dict.IsEmpty()) {
    std::string text = "<";
    for (CPOSDictIterator entry(dict); !entry.IsDone(); entry.Next()) {
      // Text longer than the opening bracket means an entry came before.
      if (text.size() > 1) text += " ";
      text += std::string(entry.CurKey()) + ":" +
              Describe(dict.Get(entry.CurKey()));
    }
    return text + ">";
  }
  if (CPOSBinData data(object, kQuiet); !data.IsEmpty()) {
    return "bin(" + std::string(data.GetTypeName()) + "," +
           std::to_string(data.GetSize()) + ")";
  }
  return "ptr";
}
