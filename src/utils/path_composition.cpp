/*
 * Joins directory and name into one path; ComposePath delegates to ComposePathInto, so both follow
 * one rule.
 */
#include "utils/path_composition.h"

#include "platform/paths.h"

namespace NQEVUtilsImpl {

std::string ComposePath(const char* directory, const char* name) {
  std::string path;
  ComposePathInto(&path, directory, name);
  return path;
}

void ComposePathInto(std::string* path, const char* directory,
                     const char* name) {
  path->assign(directory);
  const char separator = qev_platform::PathSeparator();
  // With '/' as separator, "/tmp" and "/tmp/" both give "/tmp/a" for "a".
  if (!path->empty() && path->back() != separator) *path += separator;
  *path += name;
}

}  // namespace NQEVUtilsImpl
