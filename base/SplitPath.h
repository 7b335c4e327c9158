#pragma once

#include <string>

namespace base {

// A path in four parts: drive (empty on this system), folder with its
// trailing slash, file name, and extension with its dot.
class CSplitPath {
public:
    CSplitPath() = default;
    explicit CSplitPath(const std::string& path);
    virtual ~CSplitPath() = default;

    std::string drive;
    std::string dir;
    std::string fname;
    std::string ext;
};

} // namespace base
