/*
 * Reads and writes the deployment settings as keys of a profile section and its subsections. The
 * Visit templates name each key once and run with either a Reader, which fills the fields, or a
 * Writer, which stores them, so both directions share their keys and number formats. Load puts
 * defaults in place before reading, because a Reader offers the current value as the default for a
 * missing key. Auxiliary devices are numbered sections without gaps, which is how loading finds
 * the end of the list.
 */
#include "app/DeploySettings.h"

#include "platform/Profile.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace app {

namespace {

constexpr char kDevices[] = "/Devices/Aux";
constexpr char kSerialPort[] = "/SerialPort";

std::string FormatInt(int32_t value)
{
    return std::to_string(value);
}

// The format sets how many digits survive a save: 1.236 with "%.2lf" is stored as "1.24".
std::string FormatReal(double value, const char* format)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Reads values of one section; texts are read with the C library's decimal
// conversions, so a text that is no number counts 0.
class Reader {
public:
    Reader(platform::Profile& profile, std::string section) : m_profile(profile), m_section(std::move(section)) {}

    // The present value goes in as the default, so whatever the caller set beforehand stands when
    // the key is missing.
    void Int(const char* key, int32_t& value)
    {
        value = static_cast<int32_t>(std::atol(m_profile.GetString(m_section, key, FormatInt(value)).c_str()));
    }
    void Real(const char* key, double& value, const char* format)
    {
        value = std::atof(m_profile.GetString(m_section, key, FormatReal(value, format)).c_str());
    }
    void Number(const char* key, int32_t& value) { value = m_profile.GetInt(m_section, key, value); }
    // Reading does nothing here, so the field keeps the value it had; only the Writer handles such
    // a key.
    void WrittenOnly(const char*, int32_t&) {}
    // Cuts the text to `max` characters; without a limit substr keeps it whole.
    void Text(const char* key, std::string& value, size_t max = std::string::npos)
    {
        value = m_profile.GetString(m_section, key, value).substr(0, max);
    }
    void Font(const char* key, platform::LogFont& value)
    {
        platform::ParseLogFont(m_profile.GetString(m_section, key, ""), value);
    }

private:
    platform::Profile& m_profile;
    std::string m_section;
};

// Has the same method names as Reader, so one Visit template compiles with both. The two must
// change together: a value kind added to one is needed in the other.
class Writer {
public:
    Writer(platform::Profile& profile, std::string section) : m_profile(profile), m_section(std::move(section)) {}

    void Int(const char* key, int32_t value) { m_profile.WriteString(m_section, key, FormatInt(value)); }
    void Real(const char* key, double value, const char* format)
    {
        m_profile.WriteString(m_section, key, FormatReal(value, format));
    }
    void Number(const char* key, int32_t value) { m_profile.WriteInt(m_section, key, value); }
    void WrittenOnly(const char* key, int32_t value) { Number(key, value); }
    // The length limit is accepted to match Reader but not applied; texts are stored whole.
    void Text(const char* key, const std::string& value, size_t = std::string::npos)
    {
        m_profile.WriteString(m_section, key, value);
    }
    void Font(const char* key, const platform::LogFont& value)
    {
        m_profile.WriteString(m_section, key, platform::FormatLogFont(value));
    }

private:
    platform::Profile& m_profile;
    std::string m_section;
};

// One list of the section's values serves both directions.
template <class S, class V> void VisitMainValues(S& s, V& v)
{
    v.Int("Frequency", s.m_frequency);
    v.Int("TimeSpan", s.m_timeSpan);
    v.Int("HistoryTimeSpan", s.m_historyTimeSpan);
    v.Real("TimeConst", s.m_timeConst, "%.2lf");
    v.Number("FileSplit", s.m_fileSplit);
    v.Number("IncludeHeader", s.m_includeHeader);
    v.Real("MaxFileSize", s.m_maxFileSize, "%.2lf");
    v.Int("CommType", s.m_commType);
    v.Int("ConnectTimeout", s.m_connectTimeout);
    v.Int("CommTimeout", s.m_commTimeout);
    v.Int("LatencyTimer", s.m_latencyTimer);
    // The limit takes effect when reading, as the Writer ignores it.
    v.Text("IPAddress", s.m_ipAddress, CDeploySettings::kShortTextMax);
    v.Int("IPPort", s.m_ipPort);
    v.Text("SerialPort", s.m_serialPort); // a whole device path, never cut
    v.Int("BaudRate", s.m_baudRate);
    v.Int("HighBaudRate", s.m_highBaudRate);
    v.Int("RtsControl", s.m_rtsControl);
    v.Int("Break", s.m_break);
    v.Number("BaudSearch", s.m_baudSearch);
    v.Number("SerialOutput", s.m_serialOutput);
    v.Number("Pellvane", s.m_realTimeOutput);
    v.Number("AcousticModem", s.m_acousticModem);
    v.Number("SDMemoryCard", s.m_sdMemoryCard);
    v.Text("DiskFile", s.m_diskFile);
    v.Number("BinaryFormat", s.m_binaryFormat);
    v.Number("AsciiFormat", s.m_asciiFormat);
    v.Number("AutoName", s.m_autoName);
    v.Number("MaxSize", s.m_maxSize);
    v.Int("MaxLength", s.m_maxLength);
    v.Number("MaxSizeUnit", s.m_maxSizeUnit);
    v.Number("OnMaxSize", s.m_onMaxSize);
    v.Number("Append", s.m_append);
    v.Number("FileMark", s.m_fileMark);
    v.Number("PlaybackRate", s.m_playbackRate);
    v.Number("PlaybackInterval", s.m_playbackInterval);
    v.Text("PlaybackFile", s.m_playbackFile);
    // Stored on save but not taken back on load.
    v.WrittenOnly("AutoDownload", s.m_autoDownload);
    v.Int("Interval", s.m_interval);
    v.Int("Redial", s.m_redial);
    v.Int("RedialDelay", s.m_redialDelay);
    v.Text("Number", s.m_number);
    v.Text("Config", s.m_modemConfig);
    v.Int("StartTime", s.m_startTime);
    v.Int("ModemTimeout", s.m_modemTimeout);
    v.Text("DataFolder", s.m_dataFolder);
    v.Text("AsciiFolder", s.m_asciiFolder);
    v.Text("Deployment", s.m_deployment);
    v.Number("Address", s.m_address);
    v.Font("TabFont2", s.m_tabFont);
    v.Font("GraphFont2", s.m_graphFont);
    v.Font("LogFont2", s.m_logFont);
    v.Int("ColorScheme", s.m_colorScheme);
    v.Text("HomePage", s.m_homePage);
    v.Text("SupportPage", s.m_supportPage);
}

// The serial values of a device record in its "SerialPort" key.
template <class R, class V> void VisitSerialPort(R& r, V& v)
{
    std::string port = r.GetCommPort();
    int32_t baud = r.GetBaudRate(), timeout = r.GetTimeout(), latency = r.GetLatencyTimer(), rts = r.GetRtsControl();
    int32_t dataBits = r.GetDataBits(), parity = r.GetParity(), stopBits = r.GetStopBits(), flow = r.GetFlowCtrl();
    v.Text("CommPort", port);
    v.Int("BaudRate", baud);
    v.Int("Timeout", timeout);
    v.Int("LatencyTimer", latency);
    v.Int("RtsControl", rts);
    v.Int("DataBits", dataBits);
    v.Int("Parity", parity);
    v.Int("StopBits", stopBits);
    v.Int("FlowCtrl", flow);
    // For a const record these setter calls would not compile; "if constexpr" drops them when
    // saving.
    if constexpr (!std::is_const_v<R>) {
        r.SetCommPort(port);
        r.SetBaudRate(baud);
        r.SetTimeout(timeout);
        r.SetLatencyTimer(latency);
        r.SetRtsControl(rts);
        r.SetDataBits(static_cast<uint8_t>(dataBits));
        r.SetParity(static_cast<uint8_t>(parity));
        r.SetStopBits(static_cast<uint8_t>(stopBits));
        r.SetFlowCtrl(static_cast<uint8_t>(flow));
    }
}

// Model and averaging interval share one section with the port values. Data bits, parity, stop
// bits and flow control are not stored here; Load sets them itself.
template <class R, class I, class V> void VisitCtSensor(R& port, I& model, I& average, V& v)
{
    std::string name = port.GetCommPort();
    int32_t baud = port.GetBaudRate(), timeout = port.GetTimeout();
    v.Int("CTSensor", model);
    v.Int("AverageInterval", average);
    v.Text("CommPort", name);
    v.Int("BaudRate", baud);
    v.Int("Timeout", timeout);
    if constexpr (!std::is_const_v<R>) {
        port.SetCommPort(name);
        port.SetBaudRate(baud);
        port.SetTimeout(timeout);
    }
}

// Keys count from 1 and the arrays from 0, so "Scale2" belongs to index 1.
template <class S, class V> void VisitAnalogInput(S& s, V& v)
{
    v.Real("Scale1", s.m_analogScale[0], "%lf");
    v.Real("Offset1", s.m_analogOffset[0], "%lf");
    v.Real("Scale2", s.m_analogScale[1], "%lf");
    v.Real("Offset2", s.m_analogOffset[1], "%lf");
}

template <class S, class V> void VisitAnalogScaling(S& s, V& v)
{
    // One row for each input, with columns in the order of the calls below; a key moved within a
    // row would end up in the wrong field.
    static const char* const keys[2][8] = {
        {"Conversion1", "Label1", "Unit1", "SensorMin1", "SensorMax1", "UnitMin1", "UnitMax1", "Offset1"},
        {"Conversion2", "Label2", "Unit2", "SensorMin2", "SensorMax2", "UnitMin2", "UnitMax2", "Offset2"}};
    for (size_t i = 0; i < 2; ++i) {
        // The reference is const when the settings are, so the same loop serves saving.
        auto& a = s.m_analogScaling[i];
        v.Int(keys[i][0], a.conversion);
        v.Text(keys[i][1], a.label);
        v.Text(keys[i][2], a.unit);
        v.Real(keys[i][3], a.sensorMin, "%lf");
        v.Real(keys[i][4], a.sensorMax, "%lf");
        v.Real(keys[i][5], a.unitMin, "%lf");
        v.Real(keys[i][6], a.unitMax, "%lf");
        v.Real(keys[i][7], a.offset, "%lf");
    }
}

// Used for both the offline and the online export; the section given to the visitor keeps their
// equal keys apart.
template <class E, class V> void VisitExport(E& e, V& v)
{
    v.Number("FileTypes", e.fileTypes);
    v.Number("VelocityTime", e.velocityTime);
    v.Number("Interpolate", e.interpolate);
    v.Number("AnalogInputScaling", e.analogInputScaling);
    v.Number("IgnoreTimeDiscrepancies", e.ignoreTimeDiscrepancies);
    v.Text("Delimiter", e.delimiter);
}

template <class Z, class V> void VisitZun(Z& z, V& v)
{
    v.Int("Cell", z.cell);
    v.Real("NormWaterSpeed", z.normWaterSpeed, "%lf");
    v.Int("AverageInterval", z.averageInterval);
    v.Int("WarningLevel", z.warningLevel);
    v.Real("LoadFactor", z.loadFactor, "%lf");
    v.Real("LoadOffset", z.loadOffset, "%lf");
    v.Int("SpeedSource", z.speedSource);
    v.Int("TiltCompensate", z.tiltCompensate);
    v.Int("TwoBeams", z.twoBeams);
}

// V is Reader or Writer, and each part gets its own object for a subsection such as
// "Settings/CTSensor". The callers name S and V explicitly because V cannot be deduced from the
// arguments.
template <class S, class V> void VisitSubkeys(S& s, platform::Profile& profile, const std::string& section)
{
    V ct(profile, section + "/CTSensor");
    VisitCtSensor(s.m_ctSensorPort, s.m_ctSensorModel, s.m_ctAverageInterval, ct);
    V input(profile, section + "/AnalogInput");
    VisitAnalogInput(s, input);
    V scaling(profile, section + "/AnalogScaling");
    VisitAnalogScaling(s, scaling);
    V offline(profile, section + "/OfflineExport");
    VisitExport(s.m_offlineExport, offline);
    V online(profile, section + "/OnlineExport");
    VisitExport(s.m_onlineExport, online);
    V zun(profile, section + "/Zun");
    VisitZun(s.m_zun, zun);
}

// Device 1 of section "Settings" is kept in "Settings/Devices/Aux1".
std::string DeviceSection(const std::string& section, int n)
{
    return section + kDevices + std::to_string(n);
}

// A value outside the range is replaced by the fallback, not moved to the nearest bound: with
// range 1 to 100 and fallback 16, both 0 and 500 give 16.
int32_t WithinOr(int32_t value, int32_t low, int32_t high, int32_t fallback)
{
    return value >= low && value <= high ? value : fallback;
}

} // namespace

// An unset or empty HOME gives "./Quorvel/Data/", relative to the working directory. The folder is
// only named here, not created.
std::string CDeploySettings::HomeDataFolder()
{
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Quorvel/Data/";
}

// Instance 0 has the plain name and instance 2 gets "Settings2", so programs running side by side
// keep separate settings.
std::string CDeploySettings::SectionName(int instance)
{
    return instance == 0 ? "Settings" : "Settings" + std::to_string(instance);
}

// Starts from a fresh object, so nothing from an earlier load remains. The order matters:
// defaults, main values, range checks, devices, then the subsections.
void CDeploySettings::Load(platform::Profile& profile, const std::string& section, const Defaults& defaults)
{
    *this = CDeploySettings{};
    // Set before reading, so these folders and fonts hold wherever the profile has no value of its
    // own.
    m_dataFolder = defaults.dataFolder;
    m_asciiFolder = defaults.dataFolder;
    m_tabFont = m_graphFont = m_logFont = defaults.messageFont;

    Reader main(profile, section);
    VisitMainValues(*this, main);
    // out-of-range values would become zero or huge waits
    m_latencyTimer = WithinOr(m_latencyTimer, 1, kMaxLatencyTimer, kDefaultLatencyTimer);
    // The lower bound of 1 also catches a text that is no number, since that reads as 0.
    m_commTimeout = WithinOr(m_commTimeout, 1, kMaxTimeout, kDefaultCommTimeout);
    m_connectTimeout = WithinOr(m_connectTimeout, 1, kMaxTimeout, kDefaultConnectTimeout);

    LoadAuxDevices(profile, section);

    // These port values are defaults and must come before VisitSubkeys, which may replace them.
    m_ctSensorPort.SetCommPort("COM1");
    m_ctSensorPort.SetBaudRate(9600);
    m_ctSensorPort.SetTimeout(9600);
    VisitSubkeys<CDeploySettings, Reader>(*this, profile, section);
    // These are fixed, with no keys in the profile, and so are the same after each load.
    m_ctSensorPort.SetDataBits(8);
    m_ctSensorPort.SetParity(0);
    m_ctSensorPort.SetStopBits(0);
    m_ctSensorPort.SetFlowCtrl(2);
}

// Visits the same sections as Load. Within a const method the settings are const, hence the const
// type passed to VisitSubkeys.
void CDeploySettings::Save(platform::Profile& profile, const std::string& section) const
{
    Writer main(profile, section);
    VisitMainValues(*this, main);
    SaveAuxDevices(profile, section);
    VisitSubkeys<const CDeploySettings, Writer>(*this, profile, section);
}

// Reads devices from number 1 until one has no type. With Aux1 and Aux3 stored but no Aux2, only
// the first is loaded.
void CDeploySettings::LoadAuxDevices(platform::Profile& profile, const std::string& section)
{
    m_auxDevices = records::AuxDeviceList{};
    for (int n = 1; n <= records::AuxDeviceList::kMaxDevices; ++n) {
        const std::string key = DeviceSection(section, n);
        const std::string type = profile.GetString(key, "Type", "");
        if (type.empty()) {
            // Clears what may be left in a section without a type, such as port values.
            profile.DeleteSection(key);
            break;
        }
        // The type decides the default record; the stored port values are then laid over it.
        records::AuxDeviceRecord device =
            records::AuxDeviceRecord::MakeDefault(static_cast<int32_t>(std::atol(type.c_str())));
        device.SetCommPort("COM2");
        Reader port(profile, key + kSerialPort);
        VisitSerialPort(device, port);
        m_auxDevices.m_devices[static_cast<size_t>(n - 1)] = device;
        // The count grows with each device read, so it is right wherever the loop stops.
        m_auxDevices.m_count = n;
    }
}

// Device n is stored from index n - 1, which keeps the numbers free of gaps as LoadAuxDevices
// needs.
void CDeploySettings::SaveAuxDevices(platform::Profile& profile, const std::string& section) const
{
    const int count = m_auxDevices.Count();
    for (int n = 1; n <= count; ++n) {
        const std::string key = DeviceSection(section, n);
        const records::AuxDeviceRecord& device = m_auxDevices.m_devices[static_cast<size_t>(n - 1)];
        profile.WriteString(key, "Type", FormatInt(device.GetType()));
        Writer port(profile, key + kSerialPort);
        VisitSerialPort(device, port);
    }
    // Sections past the count are deleted; otherwise a device removed from the list would return
    // at the next load. With two devices this starts at Aux3.
    for (int n = count + 1; n <= records::AuxDeviceList::kMaxDevices; ++n)
        profile.DeleteSection(DeviceSection(section, n));
}

} // namespace app
