#pragma once

#include "platform/LogFont.h"
#include "records/AnalogInput.h"
#include "records/AuxDevice.h"
#include "records/ZunData.h"

#include <array>
#include <cstdint>
#include <string>

namespace platform {
class Profile;
}

namespace app {

using records::AnalogScalingSetting;

// The export options of a conversion (offline) or of the modem's automatic
// export (online).
struct ExportOptions {
    int32_t fileTypes = 20481; // ExportFileTypes bits
    int32_t velocityTime = 1;
    int32_t interpolate = 1;
    int32_t analogInputScaling = 0;
    int32_t ignoreTimeDiscrepancies = 1;
    std::string delimiter = ";";
};

// Every persistent setting of the document, read once at start and written
// back once at the end. Each running instance keeps its own section.
class CDeploySettings {
public:
    static constexpr size_t kShortTextMax = 19; // the address keeps at most this many characters
    static constexpr int kDefaultLatencyTimer = 8;
    static constexpr int kDefaultCommTimeout = 1;
    static constexpr int kDefaultConnectTimeout = 5;
    static constexpr int kMaxTimeout = 3600;     // seconds
    static constexpr int kMaxLatencyTimer = 255; // ms

    // What the defaults of this machine are made of.
    struct Defaults {
        std::string dataFolder; // ends with a separator
        platform::LogFont messageFont;
    };

    // The data folder under the user's home: "<home>/Quorvel/Data/".
    static std::string HomeDataFolder();
    // "Settings" for the first instance, "Settings%d" for the others.
    static std::string SectionName(int instance);

    // Reads every value of the section; a missing one takes its default. An
    // auxiliary device key without a type ends the list and is removed.
    void Load(platform::Profile& profile, const std::string& section, const Defaults& defaults);
    // Writes every value back; device keys beyond the count are removed.
    void Save(platform::Profile& profile, const std::string& section) const;

    // link
    int32_t m_frequency = 2000000; // Hz
    int32_t m_timeSpan = 30;
    int32_t m_historyTimeSpan = 7;
    double m_timeConst = 5.0;
    int32_t m_fileSplit = 0;
    int32_t m_includeHeader = 1;
    double m_maxFileSize = 1.38;
    int32_t m_commType = 0; // 0 serial, 1 TCP client, 2 TCP server
    int32_t m_connectTimeout = kDefaultConnectTimeout;
    int32_t m_commTimeout = kDefaultCommTimeout; // seconds
    int32_t m_latencyTimer = kDefaultLatencyTimer;
    std::string m_ipAddress = "127.0.0.1";
    int32_t m_ipPort = 23;
    std::string m_serialPort = "COM1"; // a port name or a whole device path
    int32_t m_baudRate = 9600;
    int32_t m_highBaudRate = 115200;
    int32_t m_rtsControl = 0;
    int32_t m_break = 1;
    int32_t m_baudSearch = 1;
    int32_t m_serialOutput = 0;
    int32_t m_realTimeOutput = 0;
    int32_t m_acousticModem = 0;
    int32_t m_sdMemoryCard = 0;
    // recording
    std::string m_diskFile;
    int32_t m_binaryFormat = 1;
    int32_t m_asciiFormat = 1;
    int32_t m_autoName = 0;
    int32_t m_maxSize = 0;
    int32_t m_maxLength = 10000;
    int32_t m_maxSizeUnit = 0; // 0 records, otherwise seconds
    int32_t m_onMaxSize = 0;   // 0 start a new file, otherwise stop
    int32_t m_append = 0;
    int32_t m_fileMark = 0;
    // playback and modem
    int32_t m_playbackRate = 0;
    int32_t m_playbackInterval = 0;
    std::string m_playbackFile;
    int32_t m_autoDownload = 0; // written, never read: every run starts without it
    int32_t m_interval = 30;    // minutes
    int32_t m_redial = 3;
    int32_t m_redialDelay = 10;
    std::string m_number;
    std::string m_modemConfig = "ATM0&D2";
    int32_t m_startTime = 0;
    int32_t m_modemTimeout = 60;
    std::string m_dataFolder;
    std::string m_asciiFolder;
    std::string m_deployment;
    int32_t m_address = 0;
    // display
    platform::LogFont m_tabFont;
    platform::LogFont m_graphFont;
    platform::LogFont m_logFont;
    int32_t m_colorScheme = 2;
    // auxiliary devices and sensors
    records::AuxDeviceList m_auxDevices;
    records::AuxDeviceRecord m_ctSensorPort;
    int32_t m_ctSensorModel = 0;
    int32_t m_ctAverageInterval = 10;
    std::array<double, 2> m_analogScale{1.0, 1.0};
    std::array<double, 2> m_analogOffset{0.0, 0.0};
    std::array<AnalogScalingSetting, 2> m_analogScaling{AnalogScalingSetting{.label = "Analog In1"},
                                                        AnalogScalingSetting{.label = "Analog In2"}};
    ExportOptions m_offlineExport;
    ExportOptions m_onlineExport{20481, 1, 1, 0, 0, ";"};
    // the Zun results' processing, in the "Zun" subkey
    records::ZunProcessing m_zun;
    // the maker's pages the Help menu opens
    std::string m_homePage = "https://www.velmora.com";
    std::string m_supportPage = "https://www.velmora.com/hc/en-us";

private:
    void LoadAuxDevices(platform::Profile& profile, const std::string& section);
    void SaveAuxDevices(platform::Profile& profile, const std::string& section) const;
};

} // namespace app
