// What the messages of the module's TypeA reader mean, in the words of
// someone who edits a stream by hand (docs/qevtool.md, "Errors", holds the
// same table).
#ifndef QEV_TOOLS_QEVTOOL_TYPEA_ERRORS_H_
#define QEV_TOOLS_QEVTOOL_TYPEA_ERRORS_H_

#include <string_view>

namespace qevtool {

// One plain sentence for a message the module reports when it cannot read a
// TypeA stream; empty for a message the table does not hold.
std::string_view ExplainTypeAReadError(std::string_view message);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_TYPEA_ERRORS_H_
