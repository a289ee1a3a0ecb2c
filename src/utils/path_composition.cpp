#include "utils/path_composition.h"

#include "platform/paths.h"

namespace NQEVUtilsImpl {

std::string ComposePath(const char* directory, const char* name) {
  std::string path(directory);
  const char separator = qev_platform::PathSeparator();
  if (!path.empty() && path.back() != separator) path += separator;
  path += name;
  return path;
}

}  // namespace NQEVUtilsImpl
