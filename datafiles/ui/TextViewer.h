#pragma once

#include <string>

namespace datafiles {

// Shows a file as text whatever its extension (the desktop would take a
// ".hdr" for an image): with the viewer the settings name (a program and its
// own arguments), else the desktop's application for plain text, else
// whatever the desktop opens the file with. The viewer gets the path as one
// argument, never through a shell, and runs on its own.
bool OpenAsText(const std::string& path, const std::string& viewer);

// Opens a folder in the desktop's file manager.
bool OpenFolder(const std::string& folder);

} // namespace datafiles
