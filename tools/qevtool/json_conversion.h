// JSON to property objects and back (docs/qevtool.md, "JSON").
//
//   JSON                     property objects
//   object                   dictionary (a repeated key: the last one wins)
//   array                    array
//   number                   number (a double: integers beyond 2^53 round)
//   string                   byte string of the UTF-8 bytes (\u escapes too)
//   true, false              the strings "true" and "false"
//   null                     none: a DataError naming the JSON pointer
//
// Back to JSON, dictionaries, arrays, numbers and byte strings that are
// UTF-8 have a form; Unicode strings, binary data, raw pointers, empty slots,
// NaN and infinities do not, and give a DataError naming their path.
#ifndef QEV_TOOLS_QEVTOOL_JSON_CONVERSION_H_
#define QEV_TOOLS_QEVTOOL_JSON_CONVERSION_H_

#include <string>
#include <string_view>

#include <vector>

#include "module_session.h"
#include "value_places.h"

namespace qevtool {

// Nesting of JSON arrays and objects that the conversion follows, the
// property objects' own limit.
constexpr int kMaxJsonDepth = 1000;

// One JSON document (RFC 8259, UTF-8; whitespace around it) as a new
// property object. `name` names the input in syntax errors, which read
// "NAME:LINE:COLUMN: syntax error: REASON" with the line and a caret. The
// whole of `json` is read: a zero byte outside a string, also after the
// document, is a syntax error at its place. `places`, when given, hears
// where each value and key begins. Throws DataError, or ModuleFailure when
// the module fails.
Object JsonToObject(Session& session, std::string_view json,
                    const std::string& name, PlaceBuilder* places = nullptr);

// JSON lines: one JSON document per line, each a new object; blank lines
// are skipped. Errors are located in the whole input, as for JsonToObject.
std::vector<Object> JsonLinesToObjects(Session& session, std::string_view json,
                                       const std::string& name,
                                       PlaceBuilder* places = nullptr);

// Several objects as one JSON array of them (one object: ObjectToJson).
// Errors name the object as well ("object 2: binary data at icon ...").
std::string ObjectsToJson(Session& session,
                          const std::vector<QEVContainer>& objects);

// An object as a JSON line: on one line, no indentation, a final line feed.
// Throws as ObjectToJson.
std::string ObjectToJsonLine(Session& session, QEVContainer object);

// The object as JSON, two spaces of indentation, keys in the dictionary's
// order, a final line feed. Throws DataError or ModuleFailure.
std::string ObjectToJson(Session& session, QEVContainer object);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_JSON_CONVERSION_H_
