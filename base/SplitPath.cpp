#include "base/SplitPath.h"

namespace base {

CSplitPath::CSplitPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    dir = path.substr(0, nameStart);
    const std::string name = path.substr(nameStart);
    const size_t dot = name.find_last_of('.');
    // a leading dot names a hidden file, not an extension
    if (dot == std::string::npos || dot == 0) {
        fname = name;
    } else {
        fname = name.substr(0, dot);
        ext = name.substr(dot);
    }
}

} // namespace base
