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

// Auxiliary devices.
constexpr int IDD_AUX_DEVICES = 220;
constexpr int IDB_AUX_DEVICE = 221;
constexpr int IDB_AUX_DEVICES_ROOT = 222;
constexpr int IDD_ADD_DEVICE = 223;
constexpr int IDD_PORT_SETTINGS = 224;
constexpr int IDD_DEV_SETTINGS = 225;
constexpr int IDC_AUX_ADD = 1005;
constexpr int IDC_ADD_DEVICE_TYPES = 1060;
constexpr int IDC_AUX_DEVICE_TREE = 1171;
constexpr int IDC_AUX_REMOVE = 1172;
constexpr int IDC_AUX_PROPERTIES = 1173;

// Analog inputs.
constexpr int IDD_ANALOG_INPUTS = 286;
constexpr int IDC_ANALOG_ENG_MAX1 = 1130;
constexpr int IDC_ANALOG_ENG_MAX2 = 1132;
constexpr int IDC_ANALOG_LABEL1 = 1134;
constexpr int IDC_ANALOG_LABEL2 = 1136;
constexpr int IDC_ANALOG_UNIT1 = 1138;
constexpr int IDC_ANALOG_UNIT2 = 1139;
constexpr int IDC_ANALOG_OFFSET1 = 1224;
constexpr int IDC_ANALOG_OFFSET2 = 1227;
constexpr int IDC_ANALOG_ENG_MIN2 = 1228;
constexpr int IDC_ANALOG_ENG_MIN1 = 1505;
constexpr int IDC_ANALOG_SENSOR_MIN1 = 1511;
constexpr int IDC_ANALOG_SENSOR_MIN2 = 1512;
constexpr int IDC_ANALOG_SENSOR_MAX1 = 1513;
constexpr int IDC_ANALOG_SENSOR_MAX2 = 1514;
constexpr int IDC_ANALOG_CONVERSION1 = 1515;
constexpr int IDC_ANALOG_CONVERSION2 = 1516;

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
