/*
 * Runs an online session of the document: it connects to the instrument, writes the configuration,
 * starts a measurement, records incoming data to disk and stops again. StartOnline and
 * StartCheckMode both pass through Connect and ConfigureForStart before the link gets a start
 * command, and Stop ends what either began. Flags such as m_bCollecting, m_bCheckMode and
 * m_bDiskRecording carry the session's state from call to call, and UpdateCommand enables commands
 * from them. For disk recording the settings must reach the link before a file is opened;
 * CheckRecordingLimits then splits or ends the recording as limits are met.
 */
#include "app/DeployDoc.h"
#include "app/DeploymentChoice.h"

#include "app/DocWaitCursor.h"
#include "app/DocumentHost.h"
#include "app/online/OnlineChoices.h"
#include "app/online/OnlineCollection.h"
#include "app/online/OnlineRecording.h"
#include "instrument/ConfigTypes.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/statvfs.h>

namespace app {

namespace {

using devlink::protocol::kStateConfirmation;
using devlink::protocol::kStateDataRetrieval;

constexpr size_t kUserStartCommand = 464; // user block word: the start mode
// Word of the instrument's user block that has to agree with the plan's wrap mode; StartOnline
// clears both together.
constexpr size_t kUserWrapMode = 46;
constexpr int kStartsDisabled = 1; // plan field 0x4AE
constexpr int kSensorsSpan = 10;
constexpr int kSensorsSamplingRate = 10;
constexpr int kMaxAutoRecordingDelay = 5; // seconds
constexpr int kCompanionStartDelayMs = 1000;
// The rate CheckBaudRate switches to; for an SD recorder it is also the lowest rate accepted.
constexpr int kRateOffered = 9600;
// m_diskFile is kept without an extension; one of these two is appended when looking for an
// existing file.
constexpr char kDataExtension[] = ".qvf";
constexpr char kCompanionExtension[] = ".qrw";
constexpr char kStopQuestion[] = "The instrument is collecting data.\rAre you sure you want to stop?";
// Red sits in the lowest byte of these colour values, so 0x0000FF is red and not blue.
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF;

// Command ids of the rules below.
enum : int {
    kStartDataCollection = 32780,
    kStopDataCollection = 32781,
    kDiskRecordingSettings = 32782,
    kStartDiskRecording = 32783,
    kStopDiskRecording = 32784,
    kLargeButtons = 32800,
    kStartWithRecorder = 32806,
    kSetClock = 32808,
    kStartTest = 32889,
    kStartRangeCheck = 32838,
    kStartLevelCheck = 32869,
    kStartProbeCheck = 32834,
    kStartSingleWaveBurst = 32901,
    kStartDistanceCheck = 32904,
    kStartSensors = 32911,
    kMark = 32886,
    kSetPressureOffset = 32875,
    kCompassCalibration = 32897,
    kMagnetometerCalibration = 32898,
    kTemperatureCalibration = 32899,
};

// The format must take exactly one int. Text beyond 255 characters is cut off, not overrun.
std::string Printed(const char* format, int value)
{
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The instrument families whose recorder may be an SD card data logger.
bool HasSdRecorder(const instrument::CQzConf& conf)
{
    const int type = conf.GetInstrumentType();
    return type >= 0 && type <= 3 && conf.GetFirmwareVersion() > 3.1 && conf.HasLogger();
}

// ".qvf" only as the trailing extension, never from inside a folder's name.
std::string WithoutDataExtension(std::string name)
{
    // sizeof counts the terminating zero, so the length is 4. "run.qvf" becomes "run", while
    // "a.qvf/run" stays as it is; the comparison is case-sensitive.
    constexpr size_t length = sizeof kDataExtension - 1;
    if (name.size() >= length && name.compare(name.size() - length, length, kDataExtension) == 0)
        name.erase(name.size() - length);
    return name;
}

double OleDateOf(const platform::CivilTime& t)
{
    return base::CSystemTime(t).GetDate();
}

int64_t FreeBytesOf(const std::string& folder)
{
    // A bare file name has an empty parent folder, which here means the current directory. A
    // failed query gives -1, which no real amount of free space can equal.
    struct statvfs fs {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0)
        return -1;
    // Both factors are widened to 64 bits before multiplying, so large disks do not overflow.
    // f_bavail counts the blocks open to ordinary users, which can be fewer than all free ones.
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

} // namespace

// ---- start and stop

void CDeployDoc::StartOnline(int16_t mode)
{
    // only the timed start of the command line is automatic
    if (Options().m_bS || Options().m_bR) {
        // This flag later allows the clock to be set and recording to start without a user. A
        // recording task still waiting from an earlier start is dropped so that it cannot fire
        // into this session.
        m_bAutoStarted = true;
        if (m_host) {
            m_host->CancelLater(COnlineCollection::kTaskAutoRecording);
            m_host->StopAutomaticStart();
        }
    }
    // Refused before a connection is attempted, so there is nothing to close on this path.
    if (m_plan[planning::kModemEnabled]) {
        Prompt().Ask("Inductive modem communication\ris not supported for online measurements.", platform::Buttons::Ok,
                     platform::Icon::Warning);
        return;
    }
    if (Options().m_bL)
        m_bListenOnly = true;
    // Listening bypasses Connect, the baud rate check and ConfigureForStart. The views are
    // refreshed whether or not the port could be opened.
    if (m_bListenOnly) {
        StartListening();
        m_startKind = mode;
        UpdateAllViews(m_plan[planning::kCells]);
        return;
    }

    SetStatus(CDocumentHost::kPaneConnection, "Connecting...");
    if (!Connect(true, mode == kModeDataCollection, false)) {
        // A failed Connect need not end the attempt: if the link reports a measuring state, the
        // collection already under way is joined by listening. The state is tested first because
        // StartListening opens the port and disconnects on failure.
        if (IsMeasuringState(m_link.GetStateValue()) && StartListening()) {
            PrepareBrimloweRecording(true);
            SetStatus(CDocumentHost::kPaneConnection, "Collecting...");
            // Deferred under a task id so that Stop can still cancel it during the delay.
            if (m_services.companionPresent && m_host)
                m_host->RunLater(COnlineCollection::kTaskCompanionStart, kCompanionStartDelayMs,
                                 [this] { StartBrimloweProgram(); });
        }
        UpdateAllViews(m_plan[planning::kCells]);
        return;
    }
    // False means either that the user declined the change or that the port could not be set up
    // again; the session ends in both cases.
    if (!CheckBaudRate(mode)) {
        Disconnect();
        return;
    }
    // A reference, so the change to the wrap mode word below lands in the link's own
    // configuration.
    instrument::CQzConf& conf = m_link.Conf();
    if ((mode == kModeWithRecorder || mode == kModeDeployment) && HasSdRecorder(conf) &&
        m_plan[planning::kWrapMode] == 1) {
        Prompt().Ask("Note that wrap mode is not supported with\rSD card recorder and has been disabled.",
                     platform::Buttons::Ok, platform::Icon::Information);
        // Plan and instrument configuration are cleared together; changing just one would leave
        // them contradicting each other.
        m_plan[planning::kWrapMode] = 0;
        conf.SetUserWord(kUserWrapMode, 0);
    }

    WaitCursor wait(m_host);
    // The lambda writes the start mode into the configuration that ConfigureForStart hands to it,
    // so the mode travels with the other settings.
    if (!ConfigureForStart(mode, [mode](instrument::CQzConf& c) { c.SetUserWord(kUserStartCommand, mode); }))
        return;

    SetStatus(CDocumentHost::kPaneConnection, "Starting...");
    StartChartSpan(mode);

    // Both clocks are read one right after the other and before the start command, so that Started
    // receives a pair taken at nearly the same moment.
    const double instrumentClock = m_link.GetInstrumentClock();
    const double now = OleDateOf(Clock().LocalTime());
    m_onlineCollection->Started(instrumentClock, now);
    // Takes the PC time already read above, the same value that was handed to Started.
    if (m_bAutoStarted && Options().m_bT)
        m_link.SetClockFromDate(now);

    bool started = false;
    switch (mode) {
    case kModeWithRecorder:
        started = m_link.StartWithRecorder();
        break;
    case kModeSingleWaveBurst:
        started = m_link.StartMeasurement(kModeSingleWaveBurst);
        // The old burst is cleared only once the new start has succeeded; a failed start leaves it
        // in place.
        if (started)
            m_link.ClearWaveBurst();
        break;
    case kModeSensors:
        started = m_link.StartMeasurement(kModeSensors);
        break;
    default:
        started = m_link.StartDataCollection();
        break;
    }
    if (!started) {
        // A message is shown here just for these two modes, and only while the link's error boxes
        // are switched on. Each failed start disconnects.
        if ((mode == kModeSensors || mode == kModeSingleWaveBurst) && m_link.m_errorBox)
            Prompt().Ask(m_link.GetLastErrorText(), platform::Buttons::Ok, platform::Icon::Error);
        Disconnect();
        return;
    }

    // An empty file name rules out automatic recording, because StartDiskRecording would then open
    // the settings dialog and wait for a user.
    if (m_bAutoStarted && Options().m_bF && !m_settings.m_diskFile.empty() && m_host) {
        PassRecordingOptions();
        // Waits one profile interval but at most 5 seconds: an interval of 2 gives 2000 ms, one of
        // 600 gives 5000 ms.
        const int delay = std::min<int>(m_plan[planning::kProfileInterval], kMaxAutoRecordingDelay);
        m_host->RunLater(COnlineCollection::kTaskAutoRecording, delay * 1000, [this] { StartDiskRecording(); });
    }
    // Set only after the instrument accepted the start, since UpdateCommand locks the start
    // commands while it is true.
    m_bCollecting = true;
    SetStatus(CDocumentHost::kPaneConnection, "Collecting...");
    wait.End();
    UpdateAllViews(m_plan[planning::kCells]);
}

// Sensors mode gets a fixed span and rate. Other modes widen the span to at least four profile
// intervals and never shrink it: with an interval of 60, a span of 100 becomes 240 and one of 600
// stays.
void CDeployDoc::StartChartSpan(int16_t mode)
{
    if (mode == kModeSensors) {
        m_settings.m_timeSpan = kSensorsSpan;
        m_plan[planning::kRateSetting] = kSensorsSamplingRate;
    } else {
        m_settings.m_timeSpan = std::max<int32_t>(m_settings.m_timeSpan, 4 * m_plan[planning::kProfileInterval]);
    }
    if (m_host) {
        m_host->SetChartTimeSpan(m_settings.m_timeSpan);
        m_host->RedrawCharts();
    }
    UpdateAllViews(m_plan[planning::kCells]);
}

// Reports whether data is now being read. On failure it has already disconnected, so callers need
// no cleanup of their own.
bool CDeployDoc::StartListening()
{
    ShowPortStatus(m_settings.m_baudRate);
    SetStatus(CDocumentHost::kPaneConnection, "Starting...");
    if (m_host) {
        m_host->SetChartTimeSpan(m_settings.m_timeSpan);
        m_host->RedrawCharts();
    }
    // The plan is laid over a copy, so ToQzConf does not alter the configuration held by the link.
    instrument::CQzConf candidate = m_link.Conf();
    m_plan.ToQzConf(candidate);
    m_link.CheckConfiguration(candidate, static_cast<int>(m_plan[planning::kFrequency] / 1000));

    // The port has to be open before it can be configured, and configured before reading starts. A
    // failure to open or to start reading falls through to the Disconnect below.
    if (OpenLinkPort()) {
        ConfigureLinkPort();
        if (m_link.StartReading()) {
            m_bCollecting = true;
            return true;
        }
    }
    Disconnect();
    return false;
}

// Returns true if the current rate will do or has been changed successfully. The first matching
// rule supplies the question, and later rules still apply when earlier ones pass: 19200 baud
// satisfies the SD recorder rule, yet real-time output still asks for exactly 9600.
bool CDeployDoc::CheckBaudRate(int16_t mode)
{
    const instrument::CQzConf& conf = m_link.Conf();
    const int baud = m_settings.m_baudRate;
    std::string question;
    if (conf.HasInductiveModem() && mode == kModeDeployment && m_plan[planning::kModemEnabled] && baud != kRateOffered)
        question = "The serial port baud rate must\rbe 9600 for IMM data transfer.\r\rPress 'OK' to change it.";
    else if (HasSdRecorder(conf) && baud < kRateOffered)
        question = Printed("The serial port baud rate must\rbe %d or higher for Tavrin systems.\r\rPress 'OK' to "
                           "change it.",
                           kRateOffered);
    else if ((m_settings.m_realTimeOutput || m_settings.m_acousticModem) && baud != kRateOffered)
        question = Printed("The serial port baud rate must be %d\rwhen using Pellvane or an acoustic modem.\r\rPress "
                           "'OK' to change it or 'Cancel' to\rinterrupt the deployment procedure.",
                           kRateOffered);
    if (question.empty())
        return true;
    // Anything but OK counts as a refusal, and up to here neither the port nor the settings have
    // been touched.
    if (Prompt().Ask(question, platform::Buttons::OkCancel, platform::Icon::Question) != platform::IDOK)
        return false;

    m_link.m_autoConnect = 1;
    m_link.Close();
    if (!m_link.Open(LinkDescription())) {
        Prompt().Ask("Unable to open port.", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    // The setting has to follow the link's rate: Stop compares the two and would otherwise switch
    // the port back.
    m_settings.m_baudRate = kRateOffered;
    if (!SetBaudRate(kRateOffered)) {
        Prompt().Ask("Unable to configure port.", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    return true;
}

void CDeployDoc::StartCheck(int kind)
{
    // The index is the caller's check number: 0 probe, 1 range, 2 level, 3 test. Other numbers are
    // ignored, so the order of this table must not change.
    static constexpr int16_t kModes[] = {kModeProbeCheck, kModeRangeCheck, kModeLevelCheck, kModeTest};
    if (kind >= 0 && kind < 4)
        StartCheckMode(kModes[kind]);
}

// Unlike StartOnline, a check does not fall back to listening when Connect fails, and it leaves
// the chart span alone.
void CDeployDoc::StartCheckMode(int16_t mode)
{
    if (!Connect(true, false, false))
        return;
    WaitCursor wait(m_host);
    if (!ConfigureForStart(mode, [mode](instrument::CQzConf& c) { c.SetUserWord(kUserStartCommand, mode); }))
        return;
    // The tests pane is brought up before the start; if the start fails, the charts pane is put
    // back at the end.
    if (m_host)
        m_host->ShowLowerPane(CDocumentHost::kLowerPaneTests);
    if (m_link.StartMeasurement(mode)) {
        // Tells Stop that it may end the measurement without asking the user.
        m_bCheckMode = true;
        m_bCollecting = true;
        UpdateAllViews(m_plan[planning::kCells]);
        return;
    }
    if (m_link.m_errorBox)
        Prompt().Ask(m_link.GetLastErrorText(), platform::Buttons::Ok, platform::Icon::Error);
    Disconnect();
    if (m_host)
        m_host->ShowLowerPane(CDocumentHost::kLowerPaneCharts);
}

void CDeployDoc::Stop()
{
    WaitCursor wait(m_host);
    // Cancelled before anything else, so that neither a recording nor the companion can start
    // while the stop is in progress. They remain cancelled if the user then decides to go on.
    if (m_host) {
        m_host->CancelLater(COnlineCollection::kTaskAutoRecording);
        m_host->CancelLater(COnlineCollection::kTaskCompanionStart);
    }
    // Shared by the paths on which the session really ends. The path where the user declines must
    // not call it, because the collection continues and its flags have to stay set.
    auto stopped = [&] {
        m_bAutoStarted = m_bCollecting = m_bCheckMode = m_bCompanionRecording = false;
        DiskRecordingEnded();
        UpdateAllViews(m_plan[planning::kCells]);
    };
    // A listener sends no stop command from here and asks no question; it just lets go of the
    // port.
    if (m_bListenOnly) {
        Disconnect();
        return stopped();
    }
    if (!OpenPort(true, false)) {
        Disconnect();
        Prompt().Ask("Unable to connect to instrument!", platform::Buttons::Ok, platform::Icon::Error);
        // The session counts as over even though the instrument could not be reached, so the start
        // commands become available again.
        return stopped();
    }
    // Read once, before the question, because the way to resume after a refusal depends on the
    // state found here.
    const int16_t state = m_link.GetStateValue();
    if (!m_bCheckMode) {
        // The instrument has already left its measuring state, so there is nothing to ask about or
        // to stop.
        if (!IsMeasuringState(state)) {
            Disconnect();
            return stopped();
        }
        platform::PromptRequest question;
        question.text = kStopQuestion;
        question.buttons = platform::Buttons::YesNo;
        question.icon = platform::Icon::Question;
        question.topmost = true; // the collection runs on behind every window
        const int answer = Prompt().Ask(question);
        if (m_host)
            m_host->UpdateWindow();
        // Any answer but Yes resumes the measurement. From the confirmation state the link first
        // has to go to data retrieval mode; SendContinue then serves both states, which is why the
        // second test still looks at the state read earlier.
        if (answer != platform::IDYES) {
            if (state == kStateConfirmation)
                m_link.SetDataRetMode();
            if (state == kStateDataRetrieval || state == kStateConfirmation) {
                if (!SendContinue() && m_link.m_errorBox)
                    Prompt().Ask(m_link.GetLastErrorText(), platform::Buttons::Ok, platform::Icon::Error);
            }
            UpdateAllViews(m_plan[planning::kCells]);
            return;
        }
    }

    SetStatus(CDocumentHost::kPaneConnection, "Stopping...");
    // The clock comparison is shown only if the stop succeeded and the session was of one of these
    // three kinds.
    if (m_link.Stop() &&
        (m_startKind == kModeReadingOnly || m_startKind == kModeDeployment || m_startKind == kModeWithRecorder))
        ShowStopReport();
    // The link may be running at another rate than the configured one. It is set back while the
    // port is still open, so this has to come before Disconnect.
    if (m_link.IsOpen() && static_cast<int>(m_link.GetBaudRate()) != m_settings.m_baudRate)
        SetBaudRate(m_settings.m_baudRate);
    Disconnect();
    // Has to run before stopped(), which clears m_bCheckMode.
    if (m_host && (m_bCheckMode || m_host->LowerPane() != CDocumentHost::kLowerPaneCharts))
        m_host->ShowLowerPane(CDocumentHost::kLowerPaneCharts);
    stopped();
}

void CDeployDoc::ShowStopReport()
{
    // The clock is read first because the reading time and the offset used below belong to a clock
    // reading.
    const double instrumentClock = m_link.GetInstrumentClock();
    // the reading's moment is UTC; the report shows local times
    base::CSystemTime pc;
    pc.SetFileTime(m_link.GetClockReadingTime());
    // The bias is the number of minutes to add to local time to get UTC, hence the minus sign: a
    // bias of -60 adds 3600 seconds.
    pc.AddSeconds(-static_cast<int64_t>(Clock().TimeZoneBiasMinutes()) * 60);
    base::SYSTEMTIME instrumentTime{};
    char text[512];
    // A clock value of 0 stands for a failed read. It is reported as unknown, like a date that
    // cannot be converted, and no time difference is given.
    if (instrumentClock == 0.0 || !base::OleDateToSystemTime(instrumentClock, instrumentTime))
        std::snprintf(text, sizeof text, "Deployment stopped!\r\rComputer time: \t%s\rInstrument time: \tunknown",
                      FormatDateTime(pc.GetSystemTime()).c_str());
    else
        std::snprintf(text, sizeof text,
                      "Deployment stopped!\r\rComputer time: \t%s\rInstrument time: \t%s\rTime difference: \t%.3lf "
                      "seconds",
                      FormatDateTime(pc.GetSystemTime()).c_str(), FormatDateTime(instrumentTime).c_str(),
                      m_link.GetClockOffset());
    Prompt().Ask(text, platform::Buttons::Ok, platform::Icon::Information);
}

// ---- disk recording

void CDeployDoc::PassRecordingOptions()
{
    // The link works from its own copies of these options, so they are passed again before each
    // file is opened.
    m_link.m_binaryRecording = m_settings.m_binaryFormat != 0;
    m_link.m_asciiOutput = m_settings.m_asciiFormat != 0;
    PassSplitSettings();
}

// Kept apart from the format flags so that the settings dialog can pass new split values at once,
// while the formats wait for the next PassRecordingOptions.
void CDeployDoc::PassSplitSettings()
{
    m_link.m_splitMaxLength = m_settings.m_maxLength;
    m_link.m_splitUnit = m_settings.m_maxSizeUnit;
    m_link.m_asciiOpenPerRecord = Options().m_bFs;
}

void CDeployDoc::StartNextRecording()
{
    PassRecordingOptions();
    m_onlineRecording->NextFile();
    // Success leaves m_bDiskRecording set, as recording simply goes on in the new file. A failure
    // ends the recording without a message box.
    if (m_link.SplitRecording(m_settings.m_diskFile, m_settings.m_autoName, m_settings.m_append, m_settings.m_fileMark))
        return;
    DiskRecordingEnded();
    UpdateAllViews(m_plan[planning::kCells]);
}

// Resets the flag and the recording's own state together, so that the two cannot disagree.
void CDeployDoc::DiskRecordingEnded()
{
    m_bDiskRecording = false;
    m_onlineRecording->Closed();
}

int64_t CDeployDoc::TimeLimitSeconds() const
{
    const int type = m_plan.Get(planning::kInstrumentType);
    // Both velocimeter types are treated alike when the limit is worked out from the profile
    // interval.
    return m_onlineRecording->TimeLimitSeconds(type == planning::kTypeVelocimeter ||
                                                   type == planning::kTypeLabVelocimeter,
                                               m_plan.Get(planning::kProfileInterval));
}

std::string CDeployDoc::RecordingFolder() const
{
    // The path reported by the link wins; the remembered file name serves only while the link
    // reports none. The result is empty for a name without a folder.
    const std::string linkPath = m_link.GetDiskFilePath();
    const std::string& path = linkPath.empty() ? m_onlineRecording->m_recordingFileName : linkPath;
    return std::filesystem::path(path).parent_path().string();
}

const std::string& CDeployDoc::FileNameText() const
{
    return m_onlineRecording->m_fileNameText;
}

void CDeployDoc::CheckRecordingLimits()
{
    // The limits do not apply to a companion recording.
    if (!m_bDiskRecording || m_bCompanionRecording)
        return;
    const int64_t now = NowSeconds();
    COnlineRecording& recording = *m_onlineRecording;
    // The file limit is tested before disk space, and reaching it ends this call, so a split and a
    // disk check do not happen in the same pass.
    if (recording.FillsFile(now, m_settings.m_maxSize != 0, m_settings.m_maxSizeUnit == 0, TimeLimitSeconds())) {
        // 0 means carry on in a new file; any other value stops the recording.
        if (m_settings.m_onMaxSize == 0) {
            recording.m_bSplitPending = true;
            // The next file is opened from the same base name, so automatic naming is switched on
            // to tell the files apart.
            m_settings.m_autoName = 1;
            StartNextRecording();
        } else {
            m_link.StopRecording();
            m_bDiskRecording = false;
        }
        return;
    }
    if (!recording.DiskCheckDue(now))
        return;
    const std::string folder = RecordingFolder();
    // A freeBytes service, if one is set, takes the place of the file system query.
    if (!COnlineRecording::DiskTooFull(m_services.freeBytes ? m_services.freeBytes(folder) : FreeBytesOf(folder)))
        return;
    m_link.StopRecording();
    DiskRecordingEnded();
    if (m_host)
        m_host->ShowColouredStatus("Disk recording stopped: less than 5 MB free", kWhite, kRed);
}

// True means the recording may go ahead: the file does not exist, or the user agreed to replace
// it. After a No the settings dialog opens for another name, and that name is checked by a new
// call: if "a.qvf" is refused and "b" entered, "b.qvf" is tested next. Cancelling the dialog or
// leaving the name empty gives false.
bool CDeployDoc::AskReplaceExisting(const std::string& path)
{
    while (std::filesystem::exists(path)) {
        if (Prompt().Ask(path + " already exists.\rDo you want to replace it?", platform::Buttons::YesNo,
                         platform::Icon::Question) == platform::IDYES)
            return true;
        if (!EditDiskRecordingSettings() || m_settings.m_diskFile.empty())
            return false;
        return AskReplaceExisting(m_settings.m_diskFile +
                                  (m_bCompanionRecording ? kCompanionExtension : kDataExtension));
    }
    return true;
}

void CDeployDoc::StartDiskRecording()
{
    const char* extension = m_bCompanionRecording ? kCompanionExtension : kDataExtension;
    if (m_bCompanionRecording)
        m_link.m_dataFileExtension = kCompanionExtension;
    m_onlineRecording->m_recordCounter = 0;
    // Without a name the dialog is offered once; if the name is still empty afterwards, recording
    // is given up without a message.
    if (m_settings.m_diskFile.empty())
        EditDiskRecordingSettings();
    if (m_settings.m_diskFile.empty())
        return;
    // The question is needed only when the file would be overwritten: automatic naming writes
    // under another name, and appending keeps the old contents.
    if (!m_settings.m_autoName && !m_settings.m_append && !AskReplaceExisting(m_settings.m_diskFile + extension))
        return;

    m_onlineRecording->SetLimit(m_settings.m_maxLength, m_settings.m_maxSizeUnit);
    PassRecordingOptions();
    if (!m_link.StartRecording(m_settings.m_diskFile, m_settings.m_autoName, m_settings.m_append,
                               m_settings.m_fileMark)) {
        Prompt().Ask("Failed to start data recording!", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    // Reached only once the link has opened the file, so a failed start does not mark a recording
    // as running.
    m_onlineRecording->Opened();
    m_bDiskRecording = true;
    UpdateAllViews(m_plan[planning::kCells]);
}

void CDeployDoc::StopDiskRecording()
{
    m_link.StopRecording();
    m_bDiskRecording = false;
    UpdateAllViews(m_plan[planning::kCells]);
}

// False means that no dialog is installed or that it was cancelled; the settings are then
// unchanged.
bool CDeployDoc::EditDiskRecordingSettings()
{
    if (!m_runDiskRecordingDialog)
        return false;
    const CDeploySettings& s = m_settings;
    // The dialog edits this copy. The values are matched to the members by position, so their
    // order has to follow the declaration of DiskRecordingChoice.
    DiskRecordingChoice choice{s.m_diskFile,  s.m_binaryFormat, s.m_asciiFormat, s.m_autoName, s.m_maxSize,
                               s.m_maxLength, s.m_maxSizeUnit,  s.m_onMaxSize,   s.m_append,   s.m_fileMark};
    if (!m_runDiskRecordingDialog(choice))
        return false;
    // The extension is appended again later; left in place, "run.qvf" would be looked up as
    // "run.qvf.qvf".
    m_settings.m_diskFile = WithoutDataExtension(choice.diskFile);
    m_settings.m_binaryFormat = choice.binaryFormat;
    m_settings.m_asciiFormat = choice.asciiFormat;
    m_settings.m_autoName = choice.autoName;
    m_settings.m_maxSize = choice.maxSize;
    m_settings.m_maxLength = choice.maxLength;
    m_settings.m_maxSizeUnit = choice.maxSizeUnit;
    m_settings.m_onMaxSize = choice.onMaxSize;
    m_settings.m_append = choice.append;
    m_settings.m_fileMark = choice.fileMark;
    PassSplitSettings();
    if (choice.start)
        StartDiskRecording();
    return true;
}

void CDeployDoc::OnMark()
{
    if (!m_askFileMark)
        return;
    // A cancelled question yields no tag, and then nothing is written to the file.
    if (const auto tag = m_askFileMark())
        m_link.WriteFileMark(*tag);
}

// ---- the other Online commands

void CDeployDoc::OnStartWithRecorder()
{
    // Copies, so cancelling the dialog leaves the plan as it was.
    std::string name = m_plan.GetName();
    std::string comment = m_plan.GetComment();
    if (!m_runStartWithRecorderDialog || !m_runStartWithRecorderDialog(name, comment))
        return;
    m_plan[planning::kStartTime] = OleDateOf(Clock().LocalTime());
    // Name and comment are cut to the lengths the plan allows; shorter texts are kept whole.
    m_plan.SetName(name.substr(0, DeploymentChoice::kNameMax));
    m_plan.SetComment(comment.substr(0, DeploymentChoice::kCommentMax));
    // False comes back only when writing the clock failed. Declining the clock dialog, or a failed
    // connection, still leads to StartOnline, which connects by itself.
    if (SetInstrumentClock(true))
        StartOnline(kModeWithRecorder);
    else
        Prompt().Ask("Warning\rInstrument clock not set!", platform::Buttons::Ok, platform::Icon::Warning);
}

void CDeployDoc::OnStartSingleWaveBurst()
{
    if (m_host)
        m_host->ShowWaveTabs();
    StartOnline(kModeSingleWaveBurst);
}

void CDeployDoc::OnStartProbeCheck()
{
    // The rate is checked before connecting, so the rules look at the configuration the link holds
    // at that moment.
    if (CheckBaudRate(kModeProbeCheck))
        StartCheckMode(kModeProbeCheck);
}

void CDeployDoc::OnLargeButtons()
{
    m_bLargeButtons = !m_bLargeButtons;
    if (m_setLargeButtons)
        m_setLargeButtons(m_bLargeButtons);
}

// The first value tells whether the command is enabled, the second whether it is shown as checked.
// Nothing is changed here, so it can be called as often as the interface needs.
CDeployDoc::CommandState CDeployDoc::UpdateCommand(int commandId) const
{
    const bool startsDisabled = m_plan[planning::kSerialCt] == kStartsDisabled;
    switch (commandId) {
    case kStartDataCollection:
    case kStartWithRecorder:
    case kStartTest:
    case kStartRangeCheck:
    case kSetClock:
    case kSetPressureOffset:
    case kCompassCalibration:
    case kMagnetometerCalibration:
    case kTemperatureCalibration:
        return {!startsDisabled && !m_bCollecting};
    case kStopDataCollection:
        // Does not depend on m_bCollecting, so a stop can also be sent to an instrument that was
        // started outside this session.
        return {!startsDisabled};
    case kStartSingleWaveBurst:
        return {!startsDisabled && !m_plan[planning::kOnboardWave] && !m_bCollecting};
    case kStartDiskRecording:
        return {!m_bDiskRecording};
    case kStopDiskRecording:
    case kMark:
        return {m_bDiskRecording};
    case kLargeButtons:
        return {true, m_bLargeButtons};
    case kDiskRecordingSettings:
        return {true};
    default:
        // the instrument commands: not while collecting
        return {!m_bCollecting};
    }
}

// ---- instrument clock

bool CDeployDoc::SetInstrumentClock(bool forDeployment)
{
    // A failed connection counts as true: the result reports only whether a requested setting of
    // the clock failed.
    if (!Connect(true, false, false))
        return true;
    bool result = true;
    {
        WaitCursor wait(m_host);
        const double instrumentClock = m_link.GetInstrumentClock();
        wait.End();
        // a failed read (0) is no date: the pickers start at the PC's time
        ClockChoice choice{instrumentClock != 0.0 ? instrumentClock : OleDateOf(Clock().LocalTime()), forDeployment};
        if (m_runSetClockDialog && m_runSetClockDialog(choice)) {
            // The PC time is read again after the dialog closes; otherwise the clock would lag by
            // as long as the dialog stood open.
            const double time = choice.usePcTime ? OleDateOf(Clock().LocalTime()) : choice.typed;
            WaitCursor setting(m_host);
            result = m_link.SetClockFromDate(time);
            if (result) {
                // Only the reading matters, not its result: it refreshes the offset and sub-second
                // values used in the text below.
                m_link.GetInstrumentClock();
                base::SYSTEMTIME t{};
                base::OleDateToSystemTime(time, t);
                std::string text = "Instrument clock set to " + FormatDateTime(t);
                if (Options().m_bProd) {
                    char diff[96];
                    std::snprintf(diff, sizeof diff, "\rDiff = %lf sec, %d msec", m_link.GetClockOffset(),
                                  static_cast<int>(m_link.GetClockSubSecond() * 1000));
                    text += diff;
                }
                // The wait cursor ends before the box appears, because the box waits for the user.
                setting.End();
                Prompt().Ask(text, platform::Buttons::Ok, platform::Icon::Information);
            }
        }
    }
    // The connection is held just for this exchange; a start that follows makes its own.
    Disconnect();
    return result;
}

} // namespace app
