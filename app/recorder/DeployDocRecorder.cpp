// Recorder deployment: the summary, the deployment log, the start of a
// self-recording or SDI-12 deployment and its stop.
#include "app/DeployDoc.h"

#include "app/DeploymentSummary.h"
#include "app/DocWaitCursor.h"
#include "app/DocumentHost.h"
#include "app/recorder/RecorderDeployment.h"
#include "base/TextFormat.h"
#include "instrument/ConfigTypes.h"
#include "platform/Prompt.h"

#include <cinttypes>
#include <cmath>
#include <filesystem>

namespace app {

namespace {

using platform::Buttons;
using platform::Icon;

constexpr int16_t kModeSdi12 = instrument::kStartSdi12;
constexpr size_t kUserWrapMode = 46;
constexpr size_t kUserOutputWord = 58;
constexpr int kSerialOutputBit = 5; // 0x20
constexpr int kSerialCtOn = 1;
constexpr int kAlkalinePacks = 2;
constexpr double kAlkalineLowVolts = 12.5;
constexpr double kExternalSupplyLow = 14.3, kExternalSupplyHigh = 16.7;
constexpr uint64_t kLargeRecorder = 1073741824;
constexpr uint16_t kManyFiles = 15;
// Test 1, with the coupler open, passes below 200; test 2, with it closed, passes from 1400 up. A
// reading of 800 fails both.
constexpr int kCouplerOpenLimit = 200, kCouplerClosedMinimum = 1400;
constexpr int kImpedanceUnread = 0xFFFF; // what a failed read gives

bool Ask(platform::Prompt& prompt, const std::string& text)
{
    return prompt.Ask(text, Buttons::YesNo, Icon::Question) == platform::IDYES;
}

// Seconds as hours:minutes:seconds.
std::string HoursMinutesSeconds(int64_t seconds)
{
    return base::FormatText("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                            static_cast<int>(seconds % 60));
}

} // namespace

// Collects plan, configuration, settings and test results, and leaves the text in
// m_deploymentSummary, which the confirm dialog shows and WriteDeploymentLog appends. Battery,
// free space and coupler values are the ones stored last, so a recorder start has to run its
// checks first. A null now means the local time of Clock().
void CDeployDoc::MakeDeploymentSummary(const base::OleDateTime* now)
{
    DeploymentSummaryInputs in;
    in.plan = &m_plan;
    in.conf = &m_link.Conf();
    in.now = now ? *now : base::CSystemTime(Clock().LocalTime()).GetOleDateTime();
    in.dates = m_services.dates;
    in.pellvane = m_settings.m_realTimeOutput != 0;
    in.acousticModem = m_settings.m_acousticModem != 0;
    in.serialOutput = m_settings.m_serialOutput != 0;
    in.baudRate = m_settings.m_baudRate;
    in.batteryVolts = m_sensorData.m_battery;
    in.recorderSize = m_link.m_logger ? m_link.GetLoggerCapacity() : m_link.Conf().GetRecorderSize();
    const CRecorderDeployment& state = RecorderDeployment();
    in.recorderFreeBytes = state.m_recorderFreeSpace;
    in.couplerTestStatus = state.m_couplerTestStatus;
    in.couplerImpedance = state.m_couplerImpedance;
    in.firstImpedance = state.m_firstImpedance;
    in.immConfiguration = m_link.m_immReplyText;
    in.programName = m_services.programName;
    in.versionText = m_services.versionText;
    // The app:: is needed: inside the class the bare name finds the member function, which hides
    // the free one that builds the text.
    m_deploymentSummary = app::MakeDeploymentSummary(in);
}

void CDeployDoc::MakeBrimloweSummary(std::string& text, const base::OleDateTime& localStart) const
{
    text = app::MakeBrimloweSummary(m_plan, m_settings.m_dataFolder, localStart, m_services.dates);
}

// Appends m_deploymentSummary, so the summary must have been made before. The absolute path is
// kept in the recorder state, where the success messages read it. An empty name, a path that
// cannot be made absolute and a failed append end in the same prompt and false.
bool CDeployDoc::WriteDeploymentLog()
{
    const std::string name = DeploymentLogPath(m_pathName, m_plan.GetName());
    std::error_code error;
    std::string& path = RecorderDeployment().m_deploymentLogPath;
    path = name.empty() ? name : std::filesystem::absolute(name, error).string();
    if (name.empty() || error || !AppendDeploymentLog(path, m_deploymentSummary)) {
        Prompt().Ask(path + "\rUnable to open file.", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    return true;
}

} // namespace app

namespace app {

// ---- Start Recorder Deployment

bool CDeployDoc::AskDeploymentChoice(bool& startNow)
{
    // A working copy: plan and settings are written only after the dialog is accepted, so a cancel
    // leaves both as they were.
    DeploymentChoice c;
    c.name = m_plan.GetName();
    c.comment = m_plan.GetComment();
    c.start = NextFullMinute(Clock().LocalTime());
    c.pellvane = m_settings.m_realTimeOutput != 0;
    c.acousticModem = m_settings.m_acousticModem != 0;
    c.serialOutput = m_settings.m_serialOutput != 0;
    // The blocks from here to the dialog run in order, and a later one overrides an earlier one.
    // With the serial CT on and both wave conditions met, the first turns the three outputs off
    // and the second puts serial output back on, still locked.
    if (m_plan[planning::kSerialCt] == kSerialCtOn || m_plan[planning::kModemEnabled]) {
        c.pellvane = c.acousticModem = c.serialOutput = false;
        c.pellvaneAvailable = c.acousticModemAvailable = c.serialOutputAvailable = false;
    }
    if (m_plan[planning::kOnboardWave] && m_plan[planning::kWpOut1474]) {
        c.serialOutput = true;
        c.serialOutputAvailable = false;
        if (m_plan[planning::kWp1482] == 1)
            c.pellvane = c.pellvaneAvailable = false;
    }
    // Comes last, so a connected modem forces serial output on and Pellvane off whatever the plan
    // chose above.
    if (m_link.m_modemConnected) {
        c.serialOutput = true;
        c.pellvane = false;
        c.serialOutputAvailable = c.pellvaneAvailable = false;
    }
    if (!m_runDeploymentDialog || !m_runDeploymentDialog(c))
        return false;
    startNow = c.startNow;
    // For an immediate start this time is provisional; StartRecorder replaces it with the
    // instrument's own clock just before the start.
    m_plan[planning::kStartTime] = c.startNow ? base::CSystemTime(Clock().LocalTime()).GetDate() : c.start;
    m_settings.m_realTimeOutput = c.pellvane;
    m_settings.m_acousticModem = c.acousticModem;
    m_settings.m_serialOutput = c.serialOutput;
    m_plan.SetName(c.name.substr(0, DeploymentChoice::kNameMax));
    m_plan.SetComment(c.comment.substr(0, DeploymentChoice::kCommentMax));
    return true;
}

// False, which ends the deployment, comes only from a save that was tried and failed. A No, a
// missing callback or an empty path means going on without a file.
bool CDeployDoc::OfferDeploymentSave()
{
    if (!Ask(Prompt(), "Do you want to save the deployment\rconfiguration to file?") || !m_chooseDeploymentSavePath)
        return true;
    const std::string path = m_chooseDeploymentSavePath(m_plan.GetName() + ".dep");
    if (path.empty())
        return true;
    if (!OnSaveDocument(path))
        return false;
    if (m_addRecentFile)
        m_addRecentFile(path);
    return true;
}

// A fitted modem that the plan leaves off may be accepted by the user, while a planned modem that
// is not fitted ends the deployment. Equal flags pass without a prompt.
bool CDeployDoc::CheckModemFitting()
{
    const bool fitted = m_link.Conf().HasInductiveModem();
    const bool planned = m_plan[planning::kModemEnabled] != 0;
    if (fitted && !planned)
        return Ask(Prompt(), "The instrument is equipped with an\rinductive modem module, but the modem\ris not "
                             "enabled.\r\rDo you want to continue?");
    if (!fitted && planned) {
        Prompt().Ask("The instrument is not equipped\rwith an inductive modem module.\r\rPlease disable the "
                     "inductive modem option.",
                     Buttons::Ok, Icon::Error);
        return false;
    }
    return true;
}

// Hands the voltage back in volts and keeps it for the summary. The reading is in thousandths:
// 12300 becomes 12.3. A failed read gives 0.0 and may still be accepted by the user, so the caller
// has to treat 0.0 as unknown.
bool CDeployDoc::CheckPower(double& volts)
{
    // m_errorBox is zero for this one read and put back right after, because a failure is told
    // below in a question that includes the link's error text.
    const int32_t box = m_link.m_errorBox;
    m_link.m_errorBox = 0;
    const uint16_t reading = m_link.GetBattery();
    m_link.m_errorBox = box;
    volts = reading * 0.001;
    m_sensorData.m_battery = volts;
    if (reading == 0) // the read failed: no voltage to judge by
        return Ask(Prompt(), "Unable to read the instrument voltage.\r" + m_link.GetLastErrorText() +
                                 "\r\rDo you want to continue?");
    if (volts > kExternalSupplyLow && volts < kExternalSupplyHigh)
        return Ask(Prompt(), std::string("The instrument voltage indicates that it is") +
                                 "\roperating off an external power supply." +
                                 "\rWe recommend to configure the instrument" +
                                 "\rfor deployment with the batteries that will" + "\rbe used during the deployment." +
                                 "\r\rDo you want to continue?");
    return true;
}

bool CDeployDoc::CheckRecorderSpace()
{
    // Stays empty when the read fails, which keeps a failure apart from a full recorder with 0
    // bytes free.
    std::optional<uint64_t> free;
    uint16_t files = 0;
    if (m_link.m_logger) {
        if (m_link.QueryLoggerSpace())
            free = m_link.GetLoggerFreeBytes();
    } else {
        free = m_link.ReadRecorderFreeSpace(&files);
    }
    CRecorderDeployment& state = RecorderDeployment();
    state.m_recorderFiles = files;
    if (!free) {
        state.m_recorderFreeSpace = -1;
        Prompt().Ask("Unable to read the recorder free space!\r\r" + m_link.GetLastErrorText(), Buttons::Ok,
                     Icon::Error);
        return false;
    }
    state.m_recorderFreeSpace = static_cast<int64_t>(*free);
    const double memory = m_plan[planning::kMemory];
    const auto required = static_cast<int64_t>(memory * 1048576);
    if (state.m_recorderFreeSpace >= required)
        return true;
    const double duration = m_plan[planning::kDuration];
    // Scales the planned days by the share of the needed space that is free. With 16 of 64 units
    // of 1048576 bytes free and 30 days planned this gives 7.5, shown as 7 days; with 1 unit free
    // it gives 0.46875, shown as 11:15:00. The divisor is not zero, since required exceeds the
    // free space here.
    const double days = static_cast<double>(state.m_recorderFreeSpace) * duration / static_cast<double>(required);
    const char* wrap = m_plan[planning::kWrapMode] == 1 ? "File wrapping is enabled." : "File wrapping is disabled.";
    const auto bytes = static_cast<uint64_t>(state.m_recorderFreeSpace);
    std::string text;
    if (days < 1)
        text = base::FormatText("The deployment is planned for %d day(s).\rRecorder free space is sufficient\rfor %s "
                                "hours of operation (%" PRIu64 " Bytes).\r%s\r\rDo you want to continue?",
                                static_cast<int>(duration),
                                HoursMinutesSeconds(static_cast<int64_t>(days * 86400)).c_str(), bytes, wrap);
    else
        text = base::FormatText("The deployment is planned for %d day(s).\rRecorder free space is sufficient\rfor %d "
                                "days of operation (%" PRIu64 " Bytes).\r%s\r\rDo you want to continue?",
                                static_cast<int>(duration), static_cast<int>(days), bytes, wrap);
    return Ask(Prompt(), text);
}

bool CDeployDoc::CheckLargeRecorder()
{
    const instrument::CQzConf& conf = m_link.Conf();
    if (!conf.HasLogger() || conf.GetRecorderSize() <= kLargeRecorder ||
        RecorderDeployment().m_recorderFiles < kManyFiles)
        return true;
    return Ask(Prompt(), "The recorder should be erased to ensure\rall file segments are available for "
                         "download\rwhen recording more than 1 GB of data.\r\rDo you want to continue?");
}

// Measures twice if the plan enables the modem, first with the coupler open, then closed. Retry
// measures again, Abort returns false and ends the deployment, Ignore goes on despite the failure.
// Skipped tests are noted in m_couplerTestStatus: 1 for test 1, 2 for test 2, 3 for both.
bool CDeployDoc::TestInductiveCoupler()
{
    if (!m_plan[planning::kModemEnabled])
        return true;
    CRecorderDeployment& state = RecorderDeployment();
    state.ResetCouplerTest();
    const std::string failed = "Inductive coupler test failed.";
    if (Prompt().Ask(std::string("Inductive coupler impedance test 1.") + "\r\rFully open the coupler." +
                         "\r\rPress OK to start the test" + "\ror Cancel to skip to test 2.",
                     Buttons::OkCancel, Icon::Information) != platform::IDOK) {
        state.m_couplerTestStatus = 1;
    } else {
        for (;;) {
            const int z = m_link.GetIMMImpedance();
            // Test 2 overwrites m_couplerImpedance, so the open reading is also kept in
            // m_firstImpedance. A failed read, 0xFFFF, lies above the open limit and fails this
            // test too.
            state.m_couplerImpedance = state.m_firstImpedance = z;
            if (z < kCouplerOpenLimit)
                break;
            const int answer =
                Prompt().Ask(failed + "\r\rThis indicates a broken harness.", Buttons::AbortRetryIgnore, Icon::Warning);
            if (answer == platform::IDABORT)
                return false;
            if (answer == platform::IDIGNORE)
                break;
        }
    }
    if (Prompt().Ask(std::string("Inductive coupler impedance test 2.") + "\r\rClose the coupler." +
                         "\r\rPress OK to start the test" + "\ror Cancel to skip.",
                     Buttons::OkCancel, Icon::Information) != platform::IDOK) {
        state.m_couplerTestStatus = state.m_couplerTestStatus == 1 ? 3 : 2;
        return true;
    }
    for (;;) {
        const int z = m_link.GetIMMImpedance();
        state.m_couplerImpedance = z;
        // a failed read is no closed coupler
        if (z >= kCouplerClosedMinimum && z != kImpedanceUnread)
            return true;
        const int answer = Prompt().Ask(failed + "\r\rThis is either caused by the inductive coupler" +
                                            "\rnot being fully closed or a broken coupler.",
                                        Buttons::AbortRetryIgnore, Icon::Warning);
        if (answer == platform::IDABORT)
            return false;
        if (answer == platform::IDIGNORE) {
            state.m_couplerImpedance = -1;
            return true;
        }
    }
}

// A planned start leaves the configuration as it is. An immediate one moves the start time to the
// instrument's clock and gives instrumentTime the same value, so DeploymentSuccessText finds a
// span of zero. The new time has to be written before StartDeployment, which is not called if the
// write fails.
bool CDeployDoc::StartRecorder(bool startNow, double& instrumentTime)
{
    if (!startNow)
        return m_link.StartDeployment();
    // the recording starts at the instrument's own now
    const double now = m_link.GetInstrumentClock();
    instrumentTime = now;
    m_plan[planning::kStartTime] = now;
    m_link.Conf().SetStartTime(now);
    // the link shows its own failures of both
    return m_link.WriteConfig() && m_link.StartDeployment();
}

void CDeployDoc::KeepRecorderFreeSpace()
{
    CRecorderDeployment& state = RecorderDeployment();
    state.m_recorderFiles = 0;
    state.m_recorderFreeSpace = static_cast<int64_t>(m_link.GetRecorderFreeSpace(&state.m_recorderFiles));
}

void CDeployDoc::ReportDeploymentFailure()
{
    Prompt().Ask("Deployment failed!" + RecorderDeployment().FailureCause(), Buttons::Ok, Icon::Error);
}

// Quotes the log path that WriteDeploymentLog stores, so it has to be called after it.
std::string CDeployDoc::DeploymentSuccessText(double instrumentTime) const
{
    std::string text = "Successful deployment!\r\r";
    const double span = m_plan[planning::kStartTime] - instrumentTime;
    // The span is in days, and a part of a minute is dropped: 1.0625 days are 1530 minutes, shown
    // as 1 day, 1 hour and 30 minutes. Less than one full minute counts as immediate.
    const auto minutes = static_cast<int64_t>(std::floor(span * 1440));
    if (instrumentTime != 0.0 && minutes > 0)
        text += base::FormatText("Data recording will start in %d days,\r%d hours and %d minutes from now.\r\r",
                                 static_cast<int>(minutes / 1440), static_cast<int>(minutes / 60 % 24),
                                 static_cast<int>(minutes % 60));
    else
        text += "Data recording will start immediately.\r\r";
    if (m_plan[planning::kSerialCt] == kSerialCtOn)
        text += std::string("Please disconnect the instrument\r") + "from the PC and connect the serial\r" +
                "CT sensor to the instrument.\r\r";
    else
        text += std::string("Please disconnect the instrument\r") + "from the PC before proceeding.\r\r";
    return text + "Deployment log file:\r" + RecorderDeployment().m_deploymentLogPath;
}

// Runs a recorder start from the user's choice to the log. The order matters: the checks fill the
// recorder state that the summary shows, and the instrument is started only after the user has
// accepted that summary.
void CDeployDoc::StartRecorderDeployment()
{
    bool startNow = false;
    if (!AskDeploymentChoice(startNow) || !OfferDeploymentSave())
        return;
    if (m_host)
        m_host->UpdateWindow();
    if (!SetInstrumentClock(true)) {
        Prompt().Ask("Warning\rInstrument clock not set!", Buttons::Ok, Icon::Warning);
        return;
    }
    if (!Connect(true, false, false))
        return;
    WaitCursor wait(m_host);
    double volts = 0.0;
    if (!CheckBaudRate(kModeDeployment) || !CheckModemFitting() || !CheckPower(volts) || !TestInductiveCoupler())
        return;
    // The test for volts above 0.0 leaves out a failed read, about which CheckPower has already
    // asked. With a pack below kAlkalinePacks, 12.3 V asks and 13.0 V does not.
    if (m_plan[planning::kBatteryPack] < kAlkalinePacks && volts > 0.0 && volts < kAlkalineLowVolts &&
        !Ask(Prompt(), std::string("The battery voltage indicates a used") + "\ralkaline battery pack." +
                           "\rPlease make sure that you have sufficient" +
                           "\rcapacity for the desired deployment length." + "\r\rDo you want to continue?"))
        return;
    instrument::CQzConf& conf = m_link.Conf();
    // Done before CheckRecorderSpace, whose question quotes the wrap mode. Plan and configuration
    // are changed together so that they agree.
    if (conf.HasLogger() && m_plan[planning::kWrapMode] == 1) {
        Prompt().Ask("Note that wrap mode is not supported with\rSD card recorder and has been disabled.", Buttons::Ok,
                     Icon::Information);
        m_plan[planning::kWrapMode] = uint16_t{0};
        conf.SetUserWord(kUserWrapMode, 0);
    }
    if (!CheckRecorderSpace() || !CheckLargeRecorder())
        return;
    const bool serialOutput = m_settings.m_serialOutput != 0;
    if (!ConfigureForStart(kModeDeployment, [serialOutput](instrument::CQzConf& c) {
            c.SetUserBit(kUserOutputWord, kSerialOutputBit, serialOutput);
        }))
        return;

    double instrumentTime = m_link.GetInstrumentClock();
    const base::OleDateTime summaryTime{instrumentTime, instrumentTime != 0.0};
    // Emptied so that the summary to be confirmed holds no reply from an earlier deployment.
    m_link.m_immReplyText.clear();
    MakeDeploymentSummary(&summaryTime);
    wait.End();
    if (!m_runConfirmDialog || !m_runConfirmDialog(m_deploymentSummary)) {
        Disconnect();
        return;
    }
    WaitCursor starting(m_host);
    // Set before StartRecorder, so that the link holds them when it starts the instrument.
    // m_loggerTime is the reverse of the plan's keep-awake value: 0 gives 1, another value gives
    // 0.
    if (m_link.m_logger) {
        m_link.m_loggerMode = static_cast<uint16_t>(m_plan[planning::kLoggerWakeUp]);
        m_link.m_loggerTime = m_plan[planning::kLoggerKeepAwake] == 0 ? 1 : 0;
    }
    if (!StartRecorder(startNow, instrumentTime)) {
        starting.End();
        ReportDeploymentFailure();
        Disconnect();
        return;
    }
    // Made again because the start may have left a modem reply in m_immReplyText, and the log
    // takes this text. The time passed stays the one read before the confirmation.
    if (m_link.Conf().HasInductiveModem() && m_plan[planning::kModemEnabled])
        MakeDeploymentSummary(&summaryTime);
    // The result is not used: the recorder is already started, and the method itself tells of a
    // failed write.
    WriteDeploymentLog();
    starting.End();
    Prompt().Ask(DeploymentSuccessText(instrumentTime), Buttons::Ok, Icon::Information);
    Disconnect();
}

// ---- SDI-12

void CDeployDoc::StartSDI12Deployment()
{
    CRecorderDeployment& state = RecorderDeployment();
    // The dialog edits text, while the state keeps one character. Of a longer answer the first
    // character counts, and an empty one leaves the former address in place.
    std::string address(1, state.m_sdi12Address);
    bool rs485 = state.m_sdi12Rs485;
    if (!m_runSdi12Dialog || !m_runSdi12Dialog(address, rs485))
        return;
    if (!address.empty())
        state.m_sdi12Address = address.front();
    state.m_sdi12Rs485 = rs485;
    // A name is needed from here on: the proposed file name and the log path are both built from
    // it.
    if (m_plan.GetName().empty())
        m_plan.SetName("SDI-12");
    if (!OfferDeploymentSave())
        return;
    if (m_host)
        m_host->UpdateWindow();
    if (!Connect(true, false, false))
        return;
    WaitCursor wait(m_host);
    if (!ConfigureForStart(kModeSdi12))
        return;
    const double instrumentTime = m_link.GetInstrumentClock();
    const base::OleDateTime summaryTime{instrumentTime, instrumentTime != 0.0};
    MakeDeploymentSummary(&summaryTime);
    wait.End();
    if (!m_runConfirmDialog || !m_runConfirmDialog(m_deploymentSummary)) {
        Disconnect();
        return;
    }
    // Handed over after the confirmation, so a refusal leaves the link's address and RS-485 flag
    // alone, and before StartMeasurement, so that the link holds them by then.
    m_link.m_sdi12Address = static_cast<uint8_t>(state.m_sdi12Address);
    m_link.m_rs485 = state.m_sdi12Rs485 ? 1 : 0;
    if (!m_link.StartMeasurement(kModeSdi12)) {
        if (m_link.m_errorBox)
            Prompt().Ask(m_link.GetLastErrorText(), Buttons::Ok, Icon::Error);
        Prompt().Ask("Deployment failed!", Buttons::Ok, Icon::Error);
        Disconnect();
        return;
    }
    WriteDeploymentLog();
    Prompt().Ask(std::string("Successful deployment!\r\r") + "Instrument in SDI-12 mode.\r\r" +
                     "Please disconnect the instrument\r" + "from the PC before proceeding.\r\r" +
                     "To exit choose Stop Deployment.\r\r" + "Deployment log file:\r" + state.m_deploymentLogPath,
                 Buttons::Ok, Icon::Information);
    Disconnect();
}

// ---- Recorder Data Retrieval

void CDeployDoc::OnRecorderDataRetrieval()
{
    if (!Connect(false, false, false))
        return;
    // The settings supply the first values and change only if the dialog is accepted. The
    // connection is closed either way.
    RetrievalChoice choice{m_settings.m_fileSplit != 0, m_settings.m_includeHeader != 0, m_settings.m_maxFileSize};
    WaitCursor wait(m_host);
    if (m_runRetrievalDialog && m_runRetrievalDialog(choice)) {
        m_settings.m_fileSplit = choice.splitFile;
        m_settings.m_includeHeader = choice.includeHeader;
        m_settings.m_maxFileSize = choice.maxFileSize;
    }
    wait.End();
    Disconnect();
}

// ---- Stop Recorder Deployment

void CDeployDoc::StopRecorderDeployment()
{
    if (!OpenPort(true, false)) {
        Disconnect();
        Prompt().Ask("Unable to connect to instrument!", Buttons::Ok, Icon::Error);
        return;
    }
    int16_t state = m_link.GetStateValue();
    if (state != devlink::protocol::kStateCommand)
        state = m_link.ReadState();
    // The question comes up only in a measuring state. A No, or another state, goes straight to
    // Disconnect.
    if (IsMeasuringState(state) &&
        Ask(Prompt(), "The instrument is collecting data.\rAre you sure you want to stop?")) {
        SetStatus(CDocumentHost::kPaneConnection, "Stopping...");
        if (m_link.Stop()) {
            ShowStopReport();
            // The link may run at another rate than the settings name: at 9600 with 19200 set, it
            // is put back to 19200, but only after a successful stop and its report.
            if (static_cast<int>(m_link.GetBaudRate()) != m_settings.m_baudRate)
                SetBaudRate(m_settings.m_baudRate);
        }
    }
    Disconnect();
}

} // namespace app
