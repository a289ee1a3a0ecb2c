// The tool's commands, their options and help texts, as one table.
#ifndef QEV_TOOLS_QEVTOOL_COMMANDS_H_
#define QEV_TOOLS_QEVTOOL_COMMANDS_H_

#include <string>
#include <vector>

namespace qevtool {

// Exit codes.
constexpr int kExitOk = 0;       // success, or every value valid
constexpr int kExitInvalid = 1;  // invalid data or a failed validation
constexpr int kExitFailure = 2;  // usage, input/output or module errors

// Runs the tool on its arguments (argv without the program name) and
// answers the exit code. Writes results to standard output and diagnostics
// to standard error.
int RunTool(const std::vector<std::string>& args);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_COMMANDS_H_
