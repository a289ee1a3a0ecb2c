// qevtool: the module's objects from the command line. See docs/qevtool.md
// or `qevtool --help`.
#include <string>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qevtool::RunTool(args);
}
