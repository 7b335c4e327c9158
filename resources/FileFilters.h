#pragma once

namespace resources {

// The file-type choices of the dialogs that pick a recorded data file, its
// patterns in both cases: memory cards and recorders write names in capitals,
// and the desktop's file dialogs match case-sensitively.
inline constexpr const char* kDataFileFilter =
    "Quorvel Files (*.qvf *.QVF);;"
    "Data Files (*.qvf *.qrw *.qrb *.qsv *.qbd *.qmo *.qtp *.qdn *.dat *.QVF *.QRW *.QRB *.QSV "
    "*.QBD *.QMO *.QTP *.QDN *.DAT);;All Files (*)";

} // namespace resources
