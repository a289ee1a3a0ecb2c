// The messages of ValidateSchema, grouped by the schema entry they are
// about and put in words that name the keyword and value at fault.
//
// ValidateSchema checks each entry against the union TypeDefn and reports
// every alternative that failed, so one mistake gives a message per kind of
// definition. For each entry with faults, GroupSchemaFaults answers one
// heading at the entry ("Age: category "integer" is not a category"), then
// the messages of the alternative that got furthest: the one whose category
// matched and whose failure lies deepest; with every_alternative, the
// messages of the others after them.
#ifndef QEV_TOOLS_QEVTOOL_SCHEMA_FAULTS_H_
#define QEV_TOOLS_QEVTOOL_SCHEMA_FAULTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "module_session.h"
#include "source_text.h"
#include "value_places.h"

namespace qevtool {

enum class Alternatives {
  kFurthest,  // the messages of the alternative that got furthest
  kEvery,     // and then those of every other alternative
};

// `messages` are ValidateSchema's for `schema`, the object read from the
// bytes of `source` (named `file`) whose places are `places`. Headings are errors,
// the module's messages notes under them, each located at its value; groups
// come in the order of the entries in the file, a message about no entry
// (the schema is not a dictionary) first. Reads the schema's values through
// `session`; throws ModuleFailure.
std::vector<Diagnostic> GroupSchemaFaults(
    Session& session, QEVContainer schema, const ValuePlace& places,
    const std::string& file, const SourceText& source,
    const std::vector<std::string>& messages, Alternatives alternatives);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_SCHEMA_FAULTS_H_
