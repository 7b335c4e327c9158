/*
 * Gives the dialogs and the tests one set of numbers for naming windows and controls. A number
 * becomes an object name in decimal, so IDC_ZUN_CELL is found as "1278". Control numbers are
 * unique within a dialog but not across the program: 1029, 1037, 1172 and others serve several
 * dialogs. A search by number must therefore start at the dialog in question, and a new control
 * needs a number that is free in its own dialog.
 */
#pragma once

// Dialog and control ids; each widget's objectName is its id, so that
// tests find controls by number.
namespace resources {

// Buttons every dialog shares.
constexpr int IDC_OK = 1;
// 1 and 2 are reserved in every dialog, so no other control may take them. They equal the Windows
// values IDOK and IDCANCEL.
constexpr int IDC_CANCEL = 2;

// Progress window of long link operations.
constexpr int IDD_PROGRESS = 2010;
// The controls are numbered from 2003 to 2005, just below the number of the window itself.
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
// The batch conversion dialog uses 1005 and 1172 for its own add and remove buttons.
constexpr int IDC_AUX_ADD = 1005;
constexpr int IDC_ADD_DEVICE_TYPES = 1060;
constexpr int IDC_AUX_DEVICE_TREE = 1171;
constexpr int IDC_AUX_REMOVE = 1172;
constexpr int IDC_AUX_PROPERTIES = 1173;

// Analog inputs.
constexpr int IDD_ANALOG_INPUTS = 286;
// The two channels' numbers have no fixed distance: the maxima are 1130 and 1132, the offsets 1224
// and 1227, and the minimum of channel 1 is 1505 while that of channel 2 is 1228. Name both
// constants; never compute one channel's id from the other's.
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

// Zun processing.
constexpr int IDD_ZUN_PROCESSING = 227;
// The arrows come one before their edit here, but the warning arrows (1286) come six after theirs
// (1280), so an edit's number does not lead to its arrows.
constexpr int IDC_ZUN_CELL_SPIN = 1277;
constexpr int IDC_ZUN_CELL = 1278;
constexpr int IDC_ZUN_WARNING = 1280;
constexpr int IDC_ZUN_AVERAGE = 1283;
constexpr int IDC_ZUN_NORM_SPEED = 1284;
constexpr int IDC_ZUN_WARNING_SPIN = 1286;
constexpr int IDC_ZUN_LOAD_OFFSET = 1290;
constexpr int IDC_ZUN_LOAD_FACTOR = 1291;
// With this radio button checked, OK sets the dialog's m_nSpeedSource to 1.
constexpr int IDC_ZUN_SW_SENSOR = 1295;
constexpr int IDC_ZUN_DEFLECTOR = 1296;
constexpr int IDC_ZUN_TWO_BEAMS = 1334;
constexpr int IDC_ZUN_TILT = 1335;

// Modem connection.
constexpr int IDD_MODEM = 176;
constexpr int IDC_MODEM_NUMBER = 1178;
constexpr int IDC_MODEM_INTERVAL = 1179;
constexpr int IDC_MODEM_REDIALS = 1183;
// The communication dialog has the same pair, 1185 and 1204, for its own timeout.
constexpr int IDC_MODEM_TIMEOUT = 1185;
constexpr int IDC_MODEM_CONFIG = 1187;
constexpr int IDC_MODEM_WAIT = 1188;
constexpr int IDC_MODEM_AUTO = 1195;
// Edit and arrows are 18 apart here, 16 for the redials and 19 for timeout and wait, so each pair
// has to be named.
constexpr int IDC_MODEM_INTERVAL_SPIN = 1197;
constexpr int IDC_MODEM_REDIALS_SPIN = 1199;
constexpr int IDC_MODEM_TIMEOUT_SPIN = 1204;
constexpr int IDC_MODEM_FOLDER_BROWSE = 1206;
constexpr int IDC_MODEM_WAIT_SPIN = 1207;
constexpr int IDC_MODEM_EXPORT_BROWSE = 1209;
// Also the folder field of the batch conversion dialog.
constexpr int IDC_MODEM_FOLDER = 1020;
constexpr int IDC_MODEM_EXPORT_FOLDER = 1023;
constexpr int IDC_MODEM_EXPORT = 1352;
constexpr int IDC_MODEM_OPTIONS = 1618;
constexpr int IDC_MODEM_ADDRESS = 1624;

// SD memory card of the data logger.
constexpr int IDD_KRX_RECORDER = 287;
constexpr int IDC_KRX_FILES = 1074;
// Bytes and megabytes are numbered in different orders: bytes run used, free, capacity from 1318,
// megabytes run free, used, capacity from 1315. Adding 3 to the free megabytes (1315) would land
// on the used bytes (1318).
constexpr int IDC_KRX_USED_BYTES = 1318;
constexpr int IDC_KRX_USED_MB = 1316;
constexpr int IDC_KRX_FREE_BYTES = 1319;
constexpr int IDC_KRX_FREE_MB = 1315;
constexpr int IDC_KRX_CAPACITY_BYTES = 1320;
constexpr int IDC_KRX_CAPACITY_MB = 1317;

// Port page of an auxiliary device.
constexpr int IDC_PORT_COM = 1029;
// The communication and CT sensor dialogs use 1037 for their baud rate too, as they do 1029 for
// the port.
constexpr int IDC_PORT_BAUD = 1037;
constexpr int IDC_PORT_DATA_BITS = 1076;
constexpr int IDC_PORT_PARITY = 1073;
constexpr int IDC_PORT_STOP_BITS = 1079;
constexpr int IDC_PORT_FLOW = 1085;

// About box.
constexpr int IDD_ABOUT = 100;
constexpr int IDC_ABOUT_NAME = 1131;
// The same number as IDC_ANALOG_LABEL1, in another dialog.
constexpr int IDC_ABOUT_VERSION = 1134;
constexpr int IDC_ABOUT_ICON = 1135;
constexpr int IDC_ABOUT_WEB = 1589;
constexpr int IDC_ABOUT_MAIL = 1590;

// Main frame, its toolbar and its icon.
constexpr int IDR_MAINFRAME = 130;
constexpr int IDR_TOOLBAR = 326;
constexpr int IDW_STATUS_BAR = 59393;

// Communication.
constexpr int IDD_COMM = 146;
constexpr int IDC_COMM_PORT = 1029;
constexpr int IDC_COMM_BAUD = 1037;
constexpr int IDC_COMM_HIGH_BAUD = 1033;
constexpr int IDC_COMM_HARD_BREAK = 1312;
constexpr int IDC_COMM_LATENCY = 1186;
// Conversion options use 1205 for IDC_CONVERT_WAVE, a quite different control.
constexpr int IDC_COMM_LATENCY_SPIN = 1205;
constexpr int IDC_COMM_LATENCY_LABEL = 1593;
constexpr int IDC_COMM_TIMEOUT = 1185;
constexpr int IDC_COMM_TIMEOUT_SPIN = 1204;
constexpr int IDC_COMM_SEARCH = 1536;
constexpr int IDC_COMM_SD_CARD = 1537;
constexpr int IDC_COMM_RTS = 1628;

// Disk data recording.
constexpr int IDD_DISK_FILES = 160;
// Stands apart from the dialog's other controls, which are numbered from 1039 up.
constexpr int IDC_DISK_START = 109;
constexpr int IDC_DISK_BASE_NAME = 1201;
constexpr int IDC_DISK_BROWSE = 1196;
constexpr int IDC_DISK_BINARY = 1039;
constexpr int IDC_DISK_ASCII = 1310;
// Shared with IDC_CONVERT_WAVE_SPECTRUM.
constexpr int IDC_DISK_WAVE_SPECTRUM = 1462;
constexpr int IDC_DISK_MARKER = 1524;
constexpr int IDC_DISK_DATE_TIME = 1198;
constexpr int IDC_DISK_FORMAT_LABEL = 1530;
constexpr int IDC_DISK_MAX_SIZE = 1455;
constexpr int IDC_DISK_MAX_VALUE = 1165;
constexpr int IDC_DISK_UNIT = 1528;
constexpr int IDC_DISK_ON_MAX_LABEL = 1529; // the label has no number of its own; ours
constexpr int IDC_DISK_NEW_FILE = 1526;
constexpr int IDC_DISK_STOP = 1527;
constexpr int IDC_DISK_APPEND = 1525;

// Mark data file and filter.
constexpr int IDD_FILE_MARK = 228;
constexpr int IDC_FILE_MARK_TAG = 1285;
constexpr int IDD_FILTER = 165;
// The same number as IDC_ANALOG_LABEL2.
constexpr int IDC_FILTER_CONSTANT = 1136;

// Serial CT sensor configuration; the averaging box carries its spin (1416).
constexpr int IDD_CT_SENSOR = 246;
constexpr int IDC_CT_PORT = 1029;
constexpr int IDC_CT_SENSOR_MODEL = 1035;
constexpr int IDC_CT_BAUD = 1037;
// Equal to IDC_CALIB_START; the two belong to different dialogs.
constexpr int IDC_CT_START = 1371;
constexpr int IDC_CT_CONDUCTIVITY = 1412;
constexpr int IDC_CT_TEMPERATURE = 1413;
constexpr int IDC_CT_SALINITY = 1414;
constexpr int IDC_CT_AVERAGING_SPIN = 1416;
constexpr int IDC_CT_TEST = 1417;
constexpr int IDC_CT_AVERAGING = 1418;

// The calibration dialogs: compass (237), magnetometer (240), pressure
// offset (289), temperature (243), their scaling (244), zero pressure (231)
// and the context menu of their charts (238).
constexpr int IDD_COMPASS_CALIB = 237;
constexpr int IDR_CALIB_CHART_MENU = 238;
constexpr int IDD_MAGNETOMETER_CALIB = 240;
constexpr int IDD_PRESSURE_CALIB = 289;
constexpr int IDD_TEMPERATURE_CALIB = 243;
constexpr int IDD_TEMP_SCALING = 244;
constexpr int IDD_ZERO_PRESSURE = 231;
// Lies among the dialog numbers, so a new dialog should not take 300.
constexpr int IDC_CALIB_GRAPH = 300;
constexpr int IDC_CALIB_MATRIX_GROUP = 1353;
constexpr int IDC_CALIB_OFFSETS_GROUP = 1354;
constexpr int IDC_CALIB_OFFSET_X = 1355;     // 1355-1357: x, y, z
constexpr int IDC_CALIB_MATRIX_FIRST = 1358; // 1358-1366: the matrix row by row
// Row 1, column 1 counted from zero: 1358 + 3 * 1 + 1 = 1362.
constexpr int IDC_CALIB_K11 = 1362;
// The last cell, 1358 + 3 * 2 + 2 = 1366. The heading follows at 1367, so a loop over the matrix
// must stop after nine cells.
constexpr int IDC_CALIB_K22 = 1366;
constexpr int IDC_CALIB_HEADING = 1367;
constexpr int IDC_CALIB_PITCH = 1368;
constexpr int IDC_CALIB_ROLL = 1369;
// The steps are not consecutive: 1370, 1374, 1375 and 1377. Counting up from the first would hit
// the start button at 1371.
constexpr int IDC_CALIB_STEP1 = 1370;
constexpr int IDC_CALIB_START = 1371;
constexpr int IDC_CALIB_TILT_GROUP = 1372;
constexpr int IDC_CALIB_STEP_GROUP = 1373;
constexpr int IDC_CALIB_STEP2 = 1374;
constexpr int IDC_CALIB_STEP3 = 1375;
constexpr int IDC_CALIB_SHOW_RAW = 1376;
constexpr int IDC_CALIB_STEP4 = 1377;
constexpr int IDC_CALIB_FRAME = 1378;
constexpr int IDC_CALIB_INSTRUCTION = 1379;
constexpr int IDC_CALIB_SHOW_PROCESSED = 1380;
constexpr int IDC_CALIB_MAG_GROUP = 1381;
// The note's label follows at 1385, so the run has room for three values and no more.
constexpr int IDC_CALIB_MX = 1382; // 1382-1384: Mx, My, Mz
constexpr int IDC_CALIB_NOTE_LABEL = 1385;
constexpr int IDC_CALIB_NOTE = 1386;
constexpr int IDC_CALIB_SAVE_DATA = 1387;
constexpr int IDC_CALIB_SAVE = 1388;
constexpr int IDC_CALIB_SAMPLES = 1389;
constexpr int IDC_CALIB_GROUP = 1391;
constexpr int IDC_CALIB_KNOWN_TEMP = 1405;
constexpr int IDC_CALIB_TEMP_UNIT = 1406;
constexpr int IDC_CALIB_MAX_ERROR = 1451;
constexpr int IDC_CALIB_TILT = 1469;
constexpr int IDC_CALIB_RESET_SCALING = 1475;
constexpr int IDC_CALIB_METERS = 1544;
constexpr int IDC_CALIB_DEPTH = 1545;
constexpr int IDC_TEMP_SCALING_MAX = 1155;
constexpr int IDC_TEMP_SCALING_MIN = 1156;

// Terminal.
constexpr int IDD_TERMINAL = 142;
constexpr int IDC_TERM_BREAK = 1001;
constexpr int IDC_TERM_CONSOLE = 1002;
constexpr int IDC_TERM_LOG_FILE = 1021;
// Shared with IDC_DISK_BINARY.
constexpr int IDC_TERM_BINARY = 1039;
constexpr int IDC_TERM_COMMAND_FILE = 1042;
constexpr int IDC_TERM_ECHO = 1045;
constexpr int IDC_TERM_CLEAR = 1048;
constexpr int IDC_TERM_COMMAND = 1052;
constexpr int IDC_TERM_SEND = 1055;
constexpr int IDC_TERM_HEX = 1075;
constexpr int IDC_TERM_COMMAND_LABEL = 1623;

// Start with recorder and the instrument clock.
constexpr int IDD_START_RECORDER = 159;
// Shared with IDC_ANALOG_ENG_MAX1.
constexpr int IDC_RECORDER_NAME = 1130;
constexpr int IDC_RECORDER_COMMENTS = 1128;
constexpr int IDD_SET_CLOCK = 158;
constexpr int IDC_CLOCK_DATE = 1028;
constexpr int IDC_CLOCK_TIME = 1031;
constexpr int IDC_CLOCK_PC_TIME = 1137;

// The log view's context menu.
constexpr int IDR_LOG_MENU = 192;

// Conversion options.
constexpr int IDD_CUSTOM_CONVERT = 229;
constexpr int IDC_CONVERT_FROM = 1304;
// Lower than IDC_CONVERT_FROM, although it ends the range: the numbers say nothing about the order
// on screen.
constexpr int IDC_CONVERT_TO = 1214;
constexpr int IDC_CONVERT_ALL_DATA = 1602;
constexpr int IDC_CONVERT_FROM_LABEL = 1493;
constexpr int IDC_CONVERT_TO_LABEL = 1494;
constexpr int IDC_CONVERT_AMPLITUDE = 1306;
constexpr int IDC_CONVERT_DIAGNOSTICS = 1311;
constexpr int IDC_CONVERT_HEADER = 1166;
constexpr int IDC_CONVERT_RANGE = 1307;
constexpr int IDC_CONVERT_SENSORS = 1309;
constexpr int IDC_CONVERT_VELOCITY = 1303;
constexpr int IDC_CONVERT_WAVE = 1205;
constexpr int IDC_CONVERT_VELOCITY_TIME = 1328;
constexpr int IDC_CONVERT_INTERPOLATION = 1336;
constexpr int IDC_CONVERT_QHRM = 1314;
constexpr int IDC_CONVERT_WAVE_SPECTRUM = 1462;
constexpr int IDC_CONVERT_ANALOG_SCALING = 1517;
constexpr int IDC_CONVERT_PROFILE = 1562;
constexpr int IDC_CONVERT_PROFILE_CSV = 1574;
constexpr int IDC_CONVERT_DELIMITER = 1575;
constexpr int IDC_CONVERT_IGNORE_DISCREPANCIES = 1603;
constexpr int IDC_CONVERT_NMEA = 1619;

// Batch conversion.
constexpr int IDD_DATA_CONVERSION = 144;
constexpr int IDI_CONVERT = 329;
constexpr int IDC_BATCH_SOURCES = 1008;
constexpr int IDC_BATCH_ADD = 1005;
constexpr int IDC_BATCH_REMOVE = 1172;
constexpr int IDC_BATCH_SELECT_ALL = 1017;
constexpr int IDC_BATCH_CHECKSUM = 1109;
constexpr int IDC_BATCH_BURST_FILES = 1174;
constexpr int IDC_BATCH_SHOW_PATHNAMES = 1034;
constexpr int IDC_BATCH_PREFIX = 1018;
constexpr int IDC_BATCH_POSTFIX = 1026;
constexpr int IDC_BATCH_CONVERT = 1015;
constexpr int IDC_BATCH_CONVERTED = 1012;
constexpr int IDC_BATCH_VIEW_FILE = 1162;
constexpr int IDC_BATCH_FOLDER = 1020;
// The disk recording dialog uses 1196 for its browse button as well.
constexpr int IDC_BATCH_BROWSE = 1196;
constexpr int IDC_BATCH_PROGRESS = 1535;

// Data record browser.
constexpr int IDD_DATA_RECORD = 200;
constexpr int IDC_RECORD_LIST = 1229;
constexpr int IDC_RECORD_UPDATE = 1152;

} // namespace resources
