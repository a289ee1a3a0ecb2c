// Property objects written in the create-from-text syntax, laid out for
// reading: two spaces of indentation per level, dictionary values aligned,
// arrays of scalars on one line when they fit in 80 columns.
#ifndef QEV_TOOLS_QEVTOOL_TEXT_PRINTER_H_
#define QEV_TOOLS_QEVTOOL_TEXT_PRINTER_H_

#include <string>

#include "module_session.h"

namespace qevtool {

enum class TextMode {
  // Only what parses back into an equal object: a value the syntax cannot
  // hold (binary data, a raw pointer, a string of more than 100 characters,
  // a number of more than 100 digits) throws DataError naming its path.
  kStrict,
  // For looking at: kinds without a text form are shown in braces, which no
  // text begins with: {bindata TYPE SIZE HEX}, {rawptr 0xADDRESS},
  // {empty} for an empty array slot; values past the syntax's limits are
  // shown whole.
  kMarked,
};

// The object as text, with a final line feed. Reads through `session`;
// throws DataError (kStrict) or ModuleFailure.
std::string PrintText(Session& session, QEVContainer object, TextMode mode);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_TEXT_PRINTER_H_
