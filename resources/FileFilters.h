#pragma once

namespace resources {

// The file-type choices of the dialogs that pick a recorded data file.
inline constexpr const char* kDataFileFilter =
    "Quorvel Files (*.qvf);;Data Files (*.qvf *.qrw *.qrb *.qsv *.qbd *.qmo *.qtp *.qdn *.dat);;All Files (*)";

} // namespace resources
