// Text of the input (file names, keys, strings, the module's reports) as the
// tool prints it inside its own messages and syntax-error excerpts: the
// bytes a terminal acts on are written as \xHH (two upper-case hexadecimal
// digits), so that a file cannot move the cursor, change colours or split a
// message's line. Escaped are the C0 controls but the tab (0x00-0x08,
// 0x0A-0x1F), DEL (0x7F), the two bytes of each C1 control (U+0080-U+009F in
// UTF-8) and every byte that is not part of well-formed UTF-8. Everything
// else, the backslash too, stands for itself. The data that `show`, `get`
// and `convert` print is not escaped. Pure functions; thread-safe.
#ifndef QEV_TOOLS_QEVTOOL_ESCAPING_H_
#define QEV_TOOLS_QEVTOOL_ESCAPING_H_

#include <string>
#include <string_view>

namespace qevtool {

// `text` with its control bytes escaped as above.
std::string EscapeControlBytes(std::string_view text);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_ESCAPING_H_
