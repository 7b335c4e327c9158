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

// SD memory card of the data logger.
constexpr int IDD_KRX_RECORDER = 287;
constexpr int IDC_KRX_FILES = 1074;
constexpr int IDC_KRX_USED_BYTES = 1318;
constexpr int IDC_KRX_USED_MB = 1316;
constexpr int IDC_KRX_FREE_BYTES = 1319;
constexpr int IDC_KRX_FREE_MB = 1315;
constexpr int IDC_KRX_CAPACITY_BYTES = 1320;
constexpr int IDC_KRX_CAPACITY_MB = 1317;

} // namespace resources
