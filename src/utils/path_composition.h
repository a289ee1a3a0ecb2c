// Composition of the paths on which every file operation of the directory
// utilities works.
#ifndef QEV_UTILS_PATH_COMPOSITION_H_
#define QEV_UTILS_PATH_COMPOSITION_H_

#include <string>

namespace NQEVUtilsImpl {

// The directory text, then the platform's separator unless the text already
// ends with it, then the name. No other separator is recognised and nothing
// is checked or normalised. An empty directory text stands for the current
// directory: the path is the name alone, with no separator before it, which
// would otherwise turn a relative name into one under the file-system root.
std::string ComposePath(const char* directory, const char* name);
// The same path, written over *path; allocates nothing when *path already
// has the capacity for it.
void ComposePathInto(std::string* path, const char* directory,
                     const char* name);

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_PATH_COMPOSITION_H_
