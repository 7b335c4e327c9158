/*
 * Builds the document, puts it back to its starting state and closes it down. The constructor
 * wires the injected services into the plan and the link, loads the settings, then runs
 * InitDefaults, which OnNewDocument runs again for each new document. InitDefaults clears the
 * records and flags, lets command-line options override settings, passes the results to the link
 * and finishes with ResetConfigDefaults, which rebuilds the plan. Settings must therefore be
 * loaded before either reset. Window output goes through an optional host, so the document also
 * works without a frame.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "app/companion/CompanionDeployment.h"
#include "app/online/OnlineCollection.h"
#include "app/online/OnlineRecording.h"
#include "app/recorder/RecorderDeployment.h"
#include "instrument/BeamGeometry.h"
#include "link/VORegistry.h"
#include "planning/ForeignPlan.h"
#include "platform/Clock.h"
#include "platform/PortDiagnosis.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

namespace app {

namespace {

constexpr uint8_t kSyncEventChar = 0xA5;
constexpr int kBaseBufferSize = 8192;
constexpr int kUsbSerialLatencyMs = 8;
constexpr int kLineBreakMs = 500;

} // namespace

// The services' options and prompt must not be null, because they are dereferenced without a
// check; the clock may be.
CDeployDoc::CDeployDoc(Services services)
    : m_services(std::move(services)), m_onlineRecording(std::make_unique<COnlineRecording>()),
      m_recorderDeployment(std::make_unique<CRecorderDeployment>()),
      m_onlineCollection(std::make_unique<COnlineCollection>()),
      m_companionDeployment(std::make_unique<CCompanionDeployment>())
{
    const CCmdLineInfo& options = Options();
    m_plan.SetClock(&Clock());
    m_plan.SetPrompt(m_services.prompt);
    m_link.SetPrompt(m_services.prompt);
    m_link.SetProgress(m_services.progress);
    m_link.SetClock(&Clock());
    m_link.SetSysfsRoot(m_services.sysfsRoot);
    // a foreign recording's user block comes from a plan of its head's values
    m_link.SetForeignPlanBuilder([this](const instrument::ForeignPlan& values, instrument::CQzConf& conf) {
        planning::ForeignPlanToQzConf(values, conf, &Clock());
    });
    m_conf.SetChecksumChecking(1);

    // This has to precede InitDefaults, since ResetConfigDefaults reads user word 18 of this
    // configuration for the plan's defaults.
    m_link.Conf().SetDefaults(kProgramType, Clock());
    m_link.m_dataFileExtension = ".qvf";
    m_link.m_extended = options.m_bX ? 1 : 0;

    m_link.SetBufferSize(kBaseBufferSize, 0, kSyncEventChar);
    // The option can only enlarge the buffer: 4096 leaves the 8192 set above, 16384 replaces it.
    if (options.m_nBufferSize > kBaseBufferSize)
        m_link.SetBufferSize(options.m_nBufferSize, 0, kSyncEventChar);

    LoadSettings();
    m_onlineRecording->m_recordingFileName = m_settings.m_diskFile;
    // A starting value only; InitDefaults below applies the latency from the settings.
    if (UsbSerialAdapterPresent())
        SetLinkLatencyTimer(kUsbSerialLatencyMs);

    if (!m_services.definitionsPath.empty())
        m_deviceDefinitions.Load(m_services.definitionsPath);
    // The controller block gets its own copy, so it has to be taken after the definitions are
    // loaded.
    m_ctrl.GetDeviceDefinitions().Copy(m_deviceDefinitions);

    InitDefaults();
    if (m_services.setAppInfo)
        m_services.setAppInfo(m_services.companionFolder);
}

// The work is done in the body, while the members and services still exist. Acquisition stops
// before the link it reads from is disconnected.
CDeployDoc::~CDeployDoc()
{
    SaveSettings();
    CloseCommLog();
    m_link.StopAcquisition();
    m_link.Disconnect();
}

void CDeployDoc::SetHost(CDocumentHost* host)
{
    m_host = host;
}

platform::Clock& CDeployDoc::Clock() const
{
    return m_services.clock ? *m_services.clock : platform::SystemClock::Instance();
}

// Counts seconds of local time, not UTC, so a daylight-saving change shifts the result.
int64_t CDeployDoc::NowSeconds() const
{
    return platform::MillisecondsFromCivil(Clock().LocalTime()) / 1000;
}

void CDeployDoc::SetStatus(int pane, const std::string& text)
{
    if (m_host)
        m_host->SetStatusText(pane, text);
}

void CDeployDoc::UpdateAllViews(int hint)
{
    if (m_host)
        m_host->UpdateAllViews(hint);
}

bool CDeployDoc::UsbSerialAdapterPresent() const
{
    return !devlink::CVORegistry::Enumerate(m_services.sysfsRoot).empty();
}

void CDeployDoc::SetLinkLatencyTimer(int ms)
{
    // only an adapter's driver has a latency timer; for other ports the call
    // would just reopen the port
    if (UsbSerialAdapterPresent())
        m_link.SetLatencyTimer(static_cast<uint32_t>(ms));
}

void CDeployDoc::ApplyLinkTimeouts()
{
    // The setting is in seconds and the link takes milliseconds: 3 becomes 3000, used both for
    // commands and for the read time-out. The other two read time-outs are passed back unchanged.
    const int timeoutMs = m_settings.m_commTimeout * 1000;
    m_link.m_commandTimeout = timeoutMs;
    m_link.SetReadTimeouts(m_link.GetReadInterval(), m_link.GetReadTimeoutPerByte(), static_cast<uint32_t>(timeoutMs));
}

std::string CDeployDoc::PortOpenFailureText(const std::string& port, uint32_t error)
{
    return "Unable to open port.\r\r" + platform::DescribePortOpenFailure(devlink::SerialDevicePath(port), error);
}

void CDeployDoc::InitDefaults()
{
    const CCmdLineInfo& options = Options();
    // A variable of the instrument namespace rather than a member, so the reset reaches all code
    // that reads it.
    instrument::BeamAngle = instrument::kDefaultBeamAngle;

    m_onlineRecording->Reset();
    m_deploymentTexts.clear();
    m_deploymentStart = 0;
    CloseCommLog();

    m_bAutoStarted = m_bCollecting = m_bPlayingBack = m_bCheckMode = m_bDiskRecording = false;
    m_bModemIntervalElapsed = m_bListenOnly = m_bCompanionRecording = m_bResumed = false;
    m_bModemRestart = true;

    m_currentData.Init();
    m_sensorData.Init();
    m_insData.Reset();
    m_auxCurrentData.Init();
    m_auxSensorData.Init();
    m_rawProbeCheck.fill(0);
    m_rawEcho.fill(0);
    m_rawRange.fill(0);
    m_rawVelocityHeader.fill(0);

    m_link.m_lineBreakDuration = kLineBreakMs;

    // Comes before the memory card test below: without this option the card setting is already 0
    // there, and the configured baud rates stay.
    if (!options.m_bKrx)
        m_settings.m_sdMemoryCard = 0;
    if (options.m_bAm) {
        m_link.m_packetBreak = 1;
        m_link.m_autoConnect = 0;
    }
    if (!options.m_bX && m_settings.m_sdMemoryCard) {
        m_settings.m_baudRate = m_settings.m_highBaudRate = 115200;
        m_settings.m_baudSearch = 0;
        m_link.m_autoConnect = 0;
    }
    if (options.m_bDa) {
        m_settings.m_baudSearch = 0;
        m_link.m_autoConnect = 0;
    }
    if (options.m_bSo)
        m_settings.m_serialOutput = 1;

    // Follows the option overrides, so the link gets the settings as they finally stand.
    ApplyLinkTimeouts();
    SetLinkLatencyTimer(m_settings.m_latencyTimer);

    RecorderDeployment().ResetCouplerTest();
    ResetConfigDefaults();
}

void CDeployDoc::ResetConfigDefaults()
{
    // Init and SetDefaults come first because they would overwrite the option values; Recalculate
    // comes last so that derived values see them all.
    const CCmdLineInfo& options = Options();
    m_plan.Init();
    m_plan.SetDefaults(static_cast<double>(m_settings.m_frequency), m_link.Conf().GetUserWord(18), kProgramType, 0);
    m_plan[planning::kWaveSampleOption] = options.m_bWs ? 1 : 0;
    m_plan[planning::kLoggerModuleOption] = options.m_bKrx ? 1 : 0;
    m_plan[planning::kCustomWaveSamples] = options.m_nWs;
    m_plan[planning::kFourBeams] = options.m_bB4 ? 1 : 0;
    // The four-beam option alone sets only its flag; the beam count becomes 4 only when both
    // options are given.
    if (options.m_bB4 && options.m_bProd)
        m_plan[planning::kBeams] = static_cast<int16_t>(4);
    m_plan[planning::kDistanceMeasurement] = options.m_bDist ? 1 : 0;
    m_plan.Recalculate();
}

bool CDeployDoc::OnNewDocument()
{
    InitDefaults();
    m_pathName.clear();
    m_modified = false;
    SetStatus(CDocumentHost::kPaneConnection, "Disconnected");
    ShowPortStatus(m_settings.m_baudRate);
    UpdateAllViews(m_plan[planning::kCells]);
    return true;
}

void CDeployDoc::OnCloseDocument()
{
    // A check is stopped without asking. For other collections, answering No skips only the stop
    // command: the link is still disconnected and the collecting state cleared, so closing cannot
    // be cancelled here.
    if (m_bCollecting) {
        bool stop = m_bCheckMode;
        if (!stop)
            stop = Prompt().Ask("Do you want to stop data collection?", platform::Buttons::YesNo,
                                platform::Icon::Question) == platform::IDYES;
        // Stop needs the open link, so it must come before Disconnect.
        if (stop)
            m_link.Stop();
        Disconnect();
        m_bCollecting = m_bCheckMode = false;
        DiskRecordingEnded();
    }
    CloseCommLog();
}

} // namespace app
