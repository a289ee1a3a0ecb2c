#include "typea_errors.h"

namespace qevtool {
namespace {

struct Explanation {
  std::string_view message;  // the module's, byte for byte
  std::string_view meaning;
};

// The module's reader messages, header first, then the body's.
constexpr Explanation kExplanations[] = {
    {"getNextChar unexpected EOF",
     "The stream ends inside its header, before the space after the "
     "version name."},
    {"StreamerBase::LookupStreamer unrecognized version",
     "The header names a version the module does not know; the one it "
     "knows is POSStreamerTypeA_Version1.0, followed by one space."},
    {"POSObjectStreamerImpl::Deserialize failure",
     "The header is followed by no object."},
    {"unexpected EOF",
     "The stream ends inside a value: a closing delimiter (\" ` } ] >) or "
     "the space after a number is missing."},
    {"Cannot determine streaming params",
     "A value begins with a byte that opens none (# \" ` { $ [ <): a "
     "delimiter is missing, or a byte inside a value is not escaped."},
    {"Unexpected escape sequence",
     "A backslash is followed by a letter this kind of value gives no "
     "meaning (a string takes \\\" \\\\ \\n \\r \\t, any value three octal "
     "digits)."},
    {"malformed number",
     "A number (# up to the next space or line end) is empty, longer than "
     "62 characters, too large, or holds a character other than "
     "+-0123456789.Ee."},
    {"malformed Unicode string",
     "A Unicode string (between backquotes) is not groups of four "
     "hexadecimal digits."},
    {"malformed binary data byte",
     "Binary data holds a character that is not a hexadecimal digit."},
    {"invalid binary data byte count",
     "The byte count of binary data is not a whole number from 0 to "
     "4294967295."},
    {"GetChars ran out of input",
     "Binary data holds fewer bytes than its byte count says."},
    {"Unexpected chars after binary data",
     "Binary data holds more than its byte count says."},
    {"missing dictionary value",
     "A dictionary ends right after a key: every key needs a value."},
    {"Cannot meaningfully read in a raw pointer (write is for debugging "
     "only)",
     "A raw pointer ($) is written for debugging only and cannot be read "
     "back."},
    {"downcast from CPOSObject to CPOSString failed",
     "A dictionary key, or the type name of binary data, is not a string "
     "(\"...\")."},
    {"downcast from CPOSObject to CPOSNumber failed",
     "The byte count of binary data is not a number (#...)."},
    {"Exceeded max nesting depth",
     "Arrays and dictionaries are nested deeper than 1000 levels."},
};

}  // namespace

std::string_view ExplainTypeAReadError(std::string_view message) {
  for (const Explanation& explanation : kExplanations) {
    if (explanation.message == message) return explanation.meaning;
  }
  return {};
}

}  // namespace qevtool
