#pragma once

#include "app/CmdLineInfo.h"
#include "app/ColorScheme.h"
#include "app/DeploySettings.h"
#include "app/DeploymentChoice.h"
#include "datafiles/ConversionHost.h"
#include "instrument/DeviceDefinitions.h"
#include "instrument/QzConf.h"
#include "instrument/QzCtrl.h"
#include "link/QzComm.h"
#include "planning/Config.h"
#include "platform/Clock.h"
#include "records/AnalogInput.h"
#include "records/CurrentData.h"
#include "records/INSData.h"
#include "records/ScourData.h"
#include "records/SensorData.h"
#include "records/TensionData.h"
#include "records/WaveData.h"
#include "records/ZunData.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {
class DateFormatter;
}

namespace platform {
class Profile;
class Progress;
class Prompt;
} // namespace platform

namespace app {

class CCompanionDeployment;
class CDocumentHost;
class COnlineCollection;
class COnlineRecording;
class CRecorderDeployment;
class CServiceLink;
struct BrimloweChoice;
struct ClockChoice;
struct CTSensorChoice;
struct DiskRecordingChoice;
struct ModemChoice;
struct RetrievalChoice;
struct ZunChoice;

// The program's one document: it owns the settings, the plan, the device
// definitions, the controller block, the online records, the instrument
// link with its configuration image, and carries out the commands that
// talk to the instrument. It knows the window only as a CDocumentHost and
// asks the user through a Prompt.
class CDeployDoc : public datafiles::CConversionHost {
public:
    static constexpr int kVersionWord = planning::kProgramVersionWord; // 20002
    static constexpr int kProgramType = planning::kTypeProfiler;       // 2
    // the raw copies hold what the link keeps of each record
    static constexpr size_t kRawProbeCheckSize = devlink::CQzComm::kLastProbeCheckSize;
    static constexpr size_t kRawEchoSize = devlink::CQzComm::kLastEchoSize;
    static constexpr size_t kRawRangeSize = devlink::CQzComm::kLastRangeSize;
    static constexpr size_t kRawBulkSize = devlink::CQzComm::kLastBulkSize;
    static constexpr size_t kRawVelocityHeaderSize = devlink::CQzComm::kLastVelocityHeaderSize;

    // What the document needs of the program around it. The pointers must
    // outlive the document.
    struct Services {
        const CCmdLineInfo* options = nullptr;
        platform::Profile* profile = nullptr;
        platform::Prompt* prompt = nullptr;
        platform::Progress* progress = nullptr; // the shared progress window
        platform::Clock* clock = nullptr;       // null: the PC's
        int instance = 0;
        std::string programName = "Quorvel";
        std::string versionText;     // "Version 2.00.02"
        std::string definitionsPath; // "device_definitions.xml" to load
        CDeploySettings::Defaults settingsDefaults;
        // The companion program and its data-dump service.
        bool companionPresent = false;
        bool dataDumpToolPresent = false;
        std::string companionFolder;
        std::string companionPath; // the companion program's executable
        std::shared_ptr<CServiceLink> serviceLink;
        std::function<void(const std::string& folder)> setAppInfo;
        std::function<int()> serviceStatus; // 4 running
        std::function<bool(const std::string& linkName)> stopServiceLink;
        // Free bytes of the file system holding a folder; -1 when unknown.
        std::function<int64_t(const std::string& folder)> freeBytes;
        // Where the USB-serial adapters are listed (a test gives its own tree).
        std::string sysfsRoot = "/sys";
        // The short date of log lines and messages; null: the locale's.
        const base::DateFormatter* dates = nullptr;
        // Where the help documents lie.
        std::string helpFolder;
        // Opens a document (an absolute path) or a web page (an address) in
        // the desktop's viewer; false when it could not.
        std::function<bool(const std::string& target)> openWithDesktop;
    };

    explicit CDeployDoc(Services services);
    ~CDeployDoc();
    CDeployDoc(const CDeployDoc&) = delete;
    CDeployDoc& operator=(const CDeployDoc&) = delete;

    // The window; null until the frame exists (and in tests without one).
    void SetHost(CDocumentHost* host);
    CDocumentHost* GetHost() const { return m_host; }
    const Services& GetServices() const { return m_services; }
    const CCmdLineInfo& Options() const { return *m_services.options; }

    // ---- document (DeployDoc.cpp)
    void InitDefaults();
    void ResetConfigDefaults();
    bool OnNewDocument();
    void OnCloseDocument();
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    bool IsModified() const { return m_modified; }
    const std::string& GetPathName() const { return m_pathName; }

    // ---- conversion and record browsing (conversion/DeployDocConversion.cpp)
    std::array<AnalogScalingSetting, 2> GetAnalogScaling() const override;
    void SetAnalogScaling(const std::array<AnalogScalingSetting, 2>& scaling) override;
    std::array<records::CAnalogInput, 2> GetAnalogInputs() const override;
    datafiles::ConversionSwitches GetConversionSwitches() const override;
    // The settings value "TextViewer": a program and its own arguments.
    std::string GetTextViewer() const override;
    void SetTextViewer(const std::string& viewer) override;
    // The two converters from the analog scaling settings.
    void ApplyAnalogScaling();
    // Decodes the record at `position` of a data file into the document's
    // records and shows it in the data views; false when none begins there.
    bool ShowDataRecord(const std::string& path, int64_t position);

    // ---- deployment files (DeployDocFile.cpp)
    // Reads a deployment file into the plan; false leaves the document's
    // path as it was (refused while collecting, or the file unreadable).
    bool OnOpenDocument(const std::string& path);
    // Writes the plan (and the side configuration file when asked for); the
    // path becomes the document's on success.
    bool OnSaveDocument(const std::string& path);
    // The plan's image as a file holds it: version word and checksum set.
    planning::CConfig::Image SaveImage();
    // Checks a loaded image and fixes it up; the messages go to the prompt.
    void LoadImage(const uint8_t* bytes, size_t count);
    // "site4.dep" -> "site4.qcf"; a name without an extension gets it appended.
    static std::string SideFileName(const std::string& path);

    // ---- settings (DeployDocSettings.cpp)
    void LoadSettings();
    void SaveSettings();
    void SetColorScheme(int scheme);
    const ColorScheme& GetColorScheme() const { return m_colors; }
    std::string SettingsSection() const { return CDeploySettings::SectionName(m_services.instance); }

    // ---- planning (planning/DeployDocPlanning.cpp)
    // Runs the planning sheet over a copy of the plan and takes it back on OK
    // (1) or Update (110), unless collecting; Update then configures the
    // instrument. The sheet's result.
    int EditPlanning();
    // Runs the sheet modally over the plan given and returns its result; the
    // frame sets it, tests script it.
    std::function<int(planning::CConfig& plan)> m_runPlanningSheet;
    // The deployment file to plan from, or empty when the user cancelled;
    // the frame sets it, tests script it.
    std::function<std::string()> m_chooseDeploymentFile;
    void OnPlanningUseExisting() { EditPlanning(); }
    void OnPlanningLoadFromFile();
    void OnPlanningLoadFromInstrument();
    void OnEraseRecorder();
    // New and Open: not while collecting, browsing records or downloading by modem.
    bool CanOpenOrCreate() const;
    // Fills the plan from the configuration read at connect.
    void LoadFromInstrument(bool checkVersion);
    // Builds the instrument's configuration from the plan and checks it; a
    // plan that validation rejects is never sent.
    bool MakeInstrumentConfig();
    // Writes the user configuration ("Configuring..." meanwhile).
    bool WriteInstrumentConfig();
    // A start's configuration: built from the plan, adjusted by the start,
    // written; a failure disconnects, after "Unable to write configuration!"
    // when the write failed. The start kind is taken once the plan passed.
    bool ConfigureForStart(int16_t startKind, const std::function<void(instrument::CQzConf& conf)>& adjust = {});
    // What the last start was; the stop and disconnect logic reads it.
    int16_t m_startKind = 0;

    // ---- recorder deployment (recorder/DeployDocRecorder.cpp)
    // Builds the deployment summary; `now` is the instrument's clock (null:
    // the PC's local time).
    void MakeDeploymentSummary(const base::OleDateTime* now);
    // Appends the summary to the deployment log beside the document and
    // keeps its path; false, after telling the user, when it cannot be written.
    bool WriteDeploymentLog();
    // The companion deployment's summary for its local start time.
    void MakeBrimloweSummary(std::string& text, const base::OleDateTime& localStart) const;
    // The deployment's own state: log path, SDI-12 choice, recorder check, coupler tests.
    CRecorderDeployment& RecorderDeployment() { return *m_recorderDeployment; }
    const CRecorderDeployment& RecorderDeployment() const { return *m_recorderDeployment; }

    // Start Recorder Deployment... (32774), Start SDI-12 Mode... (32876) and
    // Stop Recorder Deployment (32804).
    void StartRecorderDeployment();
    void StartSDI12Deployment();
    void StopRecorderDeployment();
    // The two coupler tests when the plan uses the inductive modem; false
    // when the user aborted.
    bool TestInductiveCoupler();
    // Dialog 154 over the choice; false on Cancel. The frame sets it, tests
    // script it.
    std::function<bool(DeploymentChoice& choice)> m_runDeploymentDialog;
    // Dialog 216 over the address and the RS-485 switch; false on Cancel.
    std::function<bool(std::string& address, bool& rs485)> m_runSdi12Dialog;
    // The save dialog of a deployment file with a proposed name; empty on Cancel.
    std::function<std::string(const std::string& proposed)> m_chooseDeploymentSavePath;
    // A saved deployment file joins the recent files.
    std::function<void(const std::string& path)> m_addRecentFile;
    // "Start Deployment" over the summary; true when confirmed.
    std::function<bool(const std::string& summary)> m_runConfirmDialog;
    // Recorder Data Retrieval... (32775): connects, runs dialog 151 over the
    // download settings, takes them back after "Done", disconnects.
    void OnRecorderDataRetrieval();
    // Dialog 151 on the connected link; false unless closed with "Done".
    std::function<bool(RetrievalChoice& choice)> m_runRetrievalDialog;

    // ---- playback (playback/DeployDocPlayback.cpp)
    // Playback File...: dialog 316 over "PlaybackFile" and "PlaybackRate",
    // the file's configuration into the link and the plan, the replay
    // started parked.
    void OnPlaybackFile();
    void OnPlay();
    void OnPause();
    // Pauses, then replays exactly one record.
    void OnStep();
    // The replay ends and the charts are cleared; the next Play starts from
    // the first record.
    void OnStopAndRewind();
    // Starts the link's replay parked; true at once while one runs or the
    // reader is alive.
    bool StartPlayback();
    // Ends the replay and closes its file (also at the playback-end message).
    void StopPlayback();
    // Update rules: Playback File only with the link idle, the others
    // whenever no collection runs.
    bool CanChoosePlaybackFile() const;
    bool CanControlPlayback() const { return !m_bCollecting; }
    // Runs dialog 316 over the file and the rate; false on Cancel. The frame
    // sets it, tests script it.
    std::function<bool(std::string& file, int& rate)> m_runPlaybackDialog;

    // ---- connecting (DeployDocConnect.cpp)
    // States 1, 4 and 5: the instrument measures.
    static bool IsMeasuringState(int16_t state);
    std::string LinkDescription() const;
    std::string ServiceLinkName() const;
    void ShowPortStatus(int baud);
    bool SetBaudRate(int baud);
    bool OpenPort(bool refuseOtherType, bool readRunningConfig);
    bool Connect(bool refuseOtherType, bool readRunningConfig, bool alwaysAsk);
    void Disconnect();

    // ---- calibrations (calibration/DeployDocCalibration.cpp)
    enum class Calibration { Compass, Magnetometer, PressureOffset, Temperature };
    // Connects, lets the compass and magnetometer calibrations run at 38400
    // where they may, runs the calibration's dialog, then brings the rate
    // back and disconnects.
    void RunCalibration(Calibration which);
    // Set Zero Pressure: dialog 231, then the link's zero-pressure calibration.
    void OnSetZeroPressure();
    // The calibration dialogs on the connected link; the frame sets them,
    // tests script them. Dialog 231 answers true on OK.
    std::function<void(Calibration which)> m_runCalibrationDialog;
    std::function<bool()> m_confirmZeroPressure;

    // ---- communication commands (DeployDocComm.cpp)
    // What "&Serial Port..." shows and takes back.
    struct SerialPortChoice {
        std::string port;
        int baudRate = 9600;
        int highBaudRate = 115200;
        int timeout = 1;
        int latencyTimer = 8;
        bool enableRts = false;
        bool baudSearch = false;
        bool sdCard = false;
        bool hardBreak = false;
        bool busy = false;             // connected or collecting: the port stays open
        bool usbSerialPresent = false; // the latency timer can be set
    };
    // The settings for the dialog; a port that is not busy is closed meanwhile.
    SerialPortChoice BeginSerialPortEdit();
    // Takes the choice after OK; either way a port that was not busy opens again.
    void EndSerialPortEdit(const SerialPortChoice& choice, bool accepted);
    // "&Connect": connects, tells what the instrument answers, disconnects.
    void OnConnectTest();

    // ---- maintenance commands (maintenance/DeployDocMaintenance.cpp)
    // Terminal Emulator...: the port opened when it is closed, the terminal
    // run on it, the port closed again unless connected.
    void OnTerminal();
    // Firmware Upgrade...: a file, the erase warning, the upgrade at the transfer rate.
    void OnFirmwareUpgrade();
    // Sensor Head... and Dorvanel Probe...: a head file into the instrument.
    void OnHeadConfiguration();
    void OnGainTable();
    // Serial CT Sensor...: the instrument's port closed, dialog 246 over the CT settings.
    void OnCTSensor();
    // "HighBaudRate", or "BaudRate" over a connection that was already open
    // or to a data logger; never above 115200.
    int FirmwareTransferRate(bool wasConnected) const;
    // An existing binary file chosen under the title, or empty when cancelled.
    std::function<std::string(const std::string& title)> m_chooseBinaryFile;
    // Runs the terminal modally on the link's port.
    std::function<void()> m_runTerminal;
    // Runs dialog 246; false when it was not closed with Done.
    std::function<bool(CTSensorChoice& choice)> m_runCTSensorDialog;

    // ---- online data collection (online/DeployDocOnline.cpp)
    static constexpr int16_t kModeSensors = 0, kModeDataCollection = 1, kModeWithRecorder = 2;
    static constexpr int16_t kModeDeployment = 3, kModeTest = 5, kModeProbeCheck = 6, kModeRangeCheck = 7;
    static constexpr int16_t kModeLevelCheck = 8, kModeSingleWaveBurst = 10, kModeReadingOnly = 20;

    void StartOnline(int16_t mode);
    bool StartListening();
    bool CheckBaudRate(int16_t mode);
    // Kinds 0 to 3: probe, range, level, test.
    void StartCheck(int kind);
    void StartCheckMode(int16_t mode);
    void Stop();
    void StartDiskRecording();
    void StopDiskRecording();
    bool EditDiskRecordingSettings();
    void OnStartWithRecorder();
    void OnStartSingleWaveBurst();
    void OnStartProbeCheck();
    void OnMark();
    void OnLargeButtons();

    // Runs dialog 160 over the values given; false on Cancel. The frame sets
    // it, tests script it.
    std::function<bool(DiskRecordingChoice& choice)> m_runDiskRecordingDialog;
    // Dialog 228: the tag to mark the recording with, or none on Cancel.
    std::function<std::optional<std::string>()> m_askFileMark;
    // Dialog 159 over the plan's name and comment; false on Cancel.
    std::function<bool(std::string& name, std::string& comment)> m_runStartWithRecorderDialog;
    // Lets the frame reload its toolbar after Large Buttons.
    std::function<void(bool large)> m_setLargeButtons;

    // The enabling of a command of the Online menu and those sharing its rules.
    struct CommandState {
        bool enabled = true;
        bool checked = false;
    };
    CommandState UpdateCommand(int commandId) const;

    // The collection's start: the PC's local time and the instrument's clock.
    COnlineCollection& OnlineCollection() { return *m_onlineCollection; }
    const COnlineCollection& OnlineCollection() const { return *m_onlineCollection; }
    bool m_bLargeButtons = false;

    // ---- instrument clock (online/DeployDocOnline.cpp)
    // Runs dialog 158; false on Cancel ("No").
    std::function<bool(ClockChoice& choice)> m_runSetClockDialog;
    bool SetInstrumentClock(bool forDeployment);

    // ---- communication log (DeployDocLog.cpp)
    // "Comm.Log" for the first instance, "Comm%2.2d.log" for the others.
    static std::string LogFileName(int instance);
    // One entry: dated lines in the log colour, plain texts in the text colour.
    void LogText(const std::string& text, uint32_t colour, bool timeStamp);
    void ClearLogFile();
    // The view's side of a log entry; false when there is no log view.
    std::function<bool(const std::string& line, uint32_t colour)> m_appendLogText;
    // "<date> <time>" in the user's format.
    std::string FormatDateTime(const base::SYSTEMTIME& t) const;

    // ---- companion deployment (companion/DeployDocCompanion.cpp)
    // The deployment's own state: the desktop for the shortcut, the service calls running.
    CCompanionDeployment& CompanionDeployment() { return *m_companionDeployment; }
    const CCompanionDeployment& CompanionDeployment() const { return *m_companionDeployment; }
    void StartBrimloweDeployment();
    // Marks the companion recording, starts the companion program on the
    // data folder and puts its shortcut on the desktop.
    void StartBrimloweProgram();
    // The data-dump service's link for this deployment; false after a
    // failure it has shown.
    bool SetupServiceLink();
    // The data folder's next "data_NNNN" (no extension), or the highest one
    // with reuse; empty when no number is left for a new file.
    std::string NextDataFileName(bool reuse) const;
    // The recording name and options for the companion; false only when no
    // file number is left.
    bool PrepareBrimloweRecording(bool reuse);
    platform::CivilTime LocalToUtc(const platform::CivilTime& local) const;
    // Runs dialog 294; false on Cancel. The frame sets it, tests script it.
    std::function<bool(BrimloweChoice& choice)> m_runBrimloweDeploymentDialog;
    // Dialog 295 over the companion summary and the deployment summary; true
    // for its "Start".
    std::function<bool(const std::string& summary, const std::string& details)> m_confirmBrimloweDeployment;
    // Starts a program detached: args[0] the executable, in the working
    // folder given; false when it could not start.
    std::function<bool(const std::vector<std::string>& args, const std::string& folder)> m_startProgram;
    std::function<void(const std::string& suffix)> m_setTitleSuffix;

    // ---- display and help entries (display/DeployDocDisplay.cpp)
    // The scheme of a View menu command (White for any other id), on every pane.
    void OnColorScheme(uint32_t commandId);
    // Enabled always; checked for the scheme in use.
    CommandState SchemeCommandState(uint32_t commandId) const;
    // Opens the newest file of the help folder whose name matches the
    // pattern ("*.pdf"), ignoring case; the missing text when none does.
    void OpenNewestDocument(const std::string& pattern, const std::string& missingText);
    void OnQuickGuide();
    void OnReleaseNotes();
    // The maker's home page, or its support page.
    void OnWebPage(bool support);
    // The deployment log of the document or the plan, in the desktop's viewer.
    void OnViewLog();
    bool m_bShowLast = false;

    // ---- settings entries (devices/DeployDocDevices.cpp)
    void OnAuxiliaryDevices();
    // Runs dialog 220 over a copy of the devices; false on Cancel.
    std::function<bool(records::AuxDeviceList& devices)> m_runAuxDevicesDialog;
    void OnAnalogInputs();
    // Runs dialog 286 over a copy of the two inputs' scaling; false on Cancel.
    std::function<bool(std::array<AnalogScalingSetting, 2>& inputs)> m_runAnalogInputsDialog;
    void OnFilter();
    // Runs dialog 165 over the time constant; false on Cancel.
    std::function<bool(double& timeConstant)> m_runFilterDialog;
    void OnZunProcessing();
    std::function<bool(ZunChoice& choice)> m_runZunDialog;
    // Runs dialog 176 over the settings and the plan; after OK the settings,
    // the link's modem values and timer 1 take the choice.
    void OnModem();
    std::function<bool(ModemChoice& choice)> m_runModemDialog;
    ModemChoice BeginModemEdit() const;
    void EndModemEdit(const ModemChoice& choice);
    // "SD &Memory Card...": the logger's file list while connected.
    void OnSdMemoryCard();
    std::function<void()> m_runLoggerFilesDialog;
    // "&Tavrin FW Upgrade...": the file from the chooser into the logger.
    void OnTavrinUpgrade();
    // The firmware file to send, or empty on Cancel.
    std::function<std::string()> m_chooseTavrinFirmware;
    // Dial Modem and Hang Up: the wait cursor for a moment, nothing more.
    void OnDialOrHangUp();

    // ---- arrived records (DeployDocRecords.cpp)
    void OnDataArrived(int recordId);
    void OnAuxDataArrived(int deviceIndex, int kind);

    // ---- the online recording's limits (online/DeployDocOnline.cpp)
    COnlineRecording& OnlineRecording() { return *m_onlineRecording; }
    const COnlineRecording& OnlineRecording() const { return *m_onlineRecording; }
    void CheckRecordingLimits();
    // A limit closed the recording's file: the next one, named by the time,
    // takes the records from the next record on.
    void StartNextRecording();
    // The seconds after which a time-limited recording file closes.
    int64_t TimeLimitSeconds() const;
    // What the status table shows while no recording runs.
    const std::string& FileNameText() const;

    // ---- clock re-synchronisation (online/DeployDocTimers.cpp)
    // After an arrived record: the delay of the one re-sync tick to arm, or 0
    // for none (always 0 unless collecting and recording for the companion).
    int ResyncDelayMs(int recordId, int64_t secondsSinceLastResync, int resyncMinutes = 120) const;
    // The tick: sets the instrument clock to the PC's when it drifted, shows
    // the outcome in pane 1; never a message box.
    bool ResyncClock();

    // ---- link errors (DeployDocRecords.cpp)
    // What the status bar shows for a link error code.
    static std::string CommErrorText(int code);
    // The document's side of a link error: a recording the link stopped is
    // no longer open.
    void OnCommError(int code);

    // ---- members, in the order the document builds them
    bool m_bAutoStarted = false;
    bool m_bCollecting = false;
    bool m_bPlayingBack = false;
    bool m_bCheckMode = false;
    bool m_bDiskRecording = false;
    bool m_bModemIntervalElapsed = false;
    bool m_bModemRestart = true;
    bool m_bListenOnly = false;
    bool m_bCompanionRecording = false;
    bool m_bResumed = false;
    CDeploySettings m_settings;
    planning::CConfig m_plan;
    instrument::CDeviceDefinitions m_deviceDefinitions;
    instrument::CQzCtrl m_ctrl;
    std::string m_deploymentSummary;
    std::array<uint8_t, kRawProbeCheckSize> m_rawProbeCheck{};
    std::array<uint8_t, kRawEchoSize> m_rawEcho{};
    std::array<uint8_t, kRawRangeSize> m_rawRange{};
    std::array<uint8_t, kRawBulkSize> m_rawBulk{};
    std::array<uint8_t, kRawVelocityHeaderSize> m_rawVelocityHeader{};
    records::CCurrentData m_currentData;
    records::CSensorData m_sensorData;
    records::CINSData m_insData;
    records::CWaveData m_waveData;
    records::CScourData m_scourData;
    std::array<records::CAnalogInput, 2> m_analogInputs{};
    records::CCurrentData m_auxCurrentData;
    records::CSensorData m_auxSensorData;
    records::CTensionData m_tensionData;
    records::CZunData m_zunData;
    std::string m_deploymentTexts;
    int64_t m_deploymentStart = 0;
    std::FILE* m_commLog = nullptr; // opened by the first log line
    std::string m_commLogPath;      // absolute, taken when it opened
    bool m_commLogFailureShown = false;
    devlink::CQzComm m_link;
    instrument::CQzConf m_conf;
    void* m_recordBrowser = nullptr; // the open record browser, or null
    int m_waveSampleIndex = 0;

private:
    class WaitCursor;
    // Update's configuration of the instrument from the plan.
    void ConfigureFromPlan();
    platform::Prompt& Prompt() const { return *m_services.prompt; }
    platform::Clock& Clock() const;
    int64_t NowSeconds() const;
    void SetStatus(int pane, const std::string& text);
    void UpdateAllViews(int hint);
    // A file in the desktop's viewer; a missing file or a viewer that
    // refuses it is told.
    void OpenInViewer(const std::string& path);
    // The Zun record's parameters from the settings and the plan.
    void ApplyZunProcessing();
    // The protocol guard values of the settings, given to the link; a malformed one is refused.
    void LoadGuardValues();
    // The modem values of the settings into the link: the dialling ones, and
    // with them the recorder address and the automatic export.
    void PassDialSettings();
    void PassModemSettings();
    // The link's time-outs, latency timer and RTS control from the settings.
    void ApplyLinkTimeouts();
    void SetLinkLatencyTimer(int ms);
    bool UsbSerialAdapterPresent() const;
    void CloseCommLog();
    bool OpenCommLog();
    void ShowStopReport();
    // The disk recording is no longer open: its flag off, nothing pending.
    void DiskRecordingEnded();
    bool AskReplaceExisting(const std::string& path);
    void PassRecordingOptions();
    // The maximum length and its unit, and the option fs.
    void PassSplitSettings();
    void StartChartSpan(int16_t mode);
    // The plan's beams and cells after the instrument's configuration.
    void AdaptPlanToInstrument(bool withProfilerVariant);
    template <size_t N> void CopyRawRecord(std::array<uint8_t, N>& buffer);
    void CopyCurrentRecord();
    void CopySensorRecord();
    void CopyWaveRecord();
    void CopyInertialRecord();
    std::string RecordingFolder() const;
    // "Unable to open port." and why.
    static std::string PortOpenFailureText(const std::string& port, uint32_t error);
    bool OpenLinkPort();
    bool ConfigureLinkPort();
    // Opens the port by the link description and configures it; false,
    // after "Unable to open port.", when it does not open.
    bool ReopenLinkPort();
    // OpenPort; a failure disconnects and says "Unable to connect to instrument!".
    bool OpenPortOrDisconnect(bool refuseOtherType, bool readRunningConfig);
    // The file of a maintenance command and the question before it; empty when either was cancelled.
    std::string ChooseMaintenanceFile(const std::string& title, const char* warning);
    // A head or gain-table file, after the warning when there is one, written
    // to the instrument by `write`; `success` is said when it took it.
    void LoadIntoInstrument(const char* warning, bool refuseOtherType,
                            const std::function<bool(const std::string& file)>& write, const char* success);
    // The scour record for a replayed file: the plan's cells and beams, the head variant.
    void ResetScourData();
    // Shows the refusal and returns true for an instrument of another family.
    bool RefuseOtherFamily(int type);
    void WidenForWideInstrument();
    // "CO": a measuring instrument continues; false when it was not sent.
    bool SendContinue();
    // Lets a measuring instrument measure on; always false.
    bool LetMeasureOn(int16_t state);
    // Steps of the recorder deployment; false ends the command.
    bool AskDeploymentChoice(bool& startNow);
    bool OfferDeploymentSave();
    bool CheckModemFitting();
    bool CheckPower(double& volts);
    bool CheckRecorderSpace();
    bool CheckLargeRecorder();
    bool StartRecorder(bool startNow, double& instrumentTime);
    void ReportDeploymentFailure();
    // The recorder's free space and file count as the link reads them, kept without a question.
    void KeepRecorderFreeSpace();
    std::string DeploymentSuccessText(double instrumentTime) const;
    bool WriteDeploymentFile(const std::string& path, const planning::CConfig::Image& image, std::string& error);
    void WriteSideFile(const std::string& path);

    // The service-link steps of SetupServiceLink; the failure text, or empty.
    std::string ConfigureServiceLink(CServiceLink& service);
    bool SaveOnlineDeploymentFile();
    void LogCompanion(const std::string& text);

    Services m_services;
    CDocumentHost* m_host = nullptr;
    std::unique_ptr<COnlineRecording> m_onlineRecording;
    std::unique_ptr<CRecorderDeployment> m_recorderDeployment;
    std::unique_ptr<COnlineCollection> m_onlineCollection;
    std::unique_ptr<CCompanionDeployment> m_companionDeployment;
    int m_connectedType = -1;          // the family of the connected instrument
    bool m_refusedOtherFamily = false; // this connection showed the refusal
    ColorScheme m_colors;
    std::string m_pathName;
    bool m_modified = false;
};

} // namespace app
