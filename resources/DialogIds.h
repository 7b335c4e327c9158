#pragma once

// Dialog and control ids; each widget's objectName is its id, so that
// tests find controls by number.
namespace resources {

// Buttons every dialog shares.
constexpr int IDC_OK = 1;
constexpr int IDC_CANCEL = 2;

// Progress window of long link operations.
constexpr int IDD_PROGRESS = 2010;
constexpr int IDC_PROGRESS_BAR = 2003;
constexpr int IDC_PROGRESS_PERCENT = 2004;
constexpr int IDC_PROGRESS_STATUS = 2005;

// The size grip of resizable dialogs.
constexpr int IDC_SIZE_GRIP = 0x7FFF;

} // namespace resources
