/*
 * Carries out an online deployment whose data goes to the Brimlowe program.
 * StartBrimloweDeployment leads through it: choices and checks first, then connecting, setting the
 * clock, configuring, confirming and starting the instrument, and only then the data file, the
 * service link and the program. The data takes one of two routes: with the data dump tool present
 * a service takes over the port and appends to the file, otherwise this program keeps the link
 * open and records itself. Both routes rely on m_diskFile, which PrepareBrimloweRecording sets
 * without its extension, so that has to run before the service link is set up.
 */
#include "app/DeployDoc.h"

#include "app/DocWaitCursor.h"
#include "app/DocumentHost.h"
#include "app/companion/CompanionDeployment.h"
#include "app/companion/ServiceLink.h"
#include "base/Utf8.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr int kMinCompanionInterval = 10; // seconds
constexpr int kLastDataFileNumber = 9999;
constexpr char kCompanionRunning[] = " - [Brimlowe running]";
constexpr int kServiceRunning = 4;
constexpr size_t kCommentMax = 80;
constexpr size_t kUserSerialOutputWord = 58; // user block: bit 5 sends the data online
constexpr uint16_t kSerialOutputBit = 0x20;
constexpr size_t kUserStartCommand = 464;
constexpr char kOnlineName[] = "Online";
constexpr char kCompanionExtension[] = ".qrw";
constexpr char kDataFilePrefix[] = "data_";
constexpr size_t kDataFileDigits = 4;

constexpr char kIntervalTooShort[] = "The measurement interval must be\r10 seconds or higher for Brimlowe "
                                     "deployments.\r\rPlease change your settings.";
constexpr char kNoFileNumberLeft[] = "The data folder holds data_9999 already.\r\rPlease choose another data folder.";
constexpr char kInstallFailed[] = "Service install failed!\r\rPlease check the Ravk program/shortcut properties\rand "
                                  "ensure that the Privilege Level is\rset to Run as an administrator.";
constexpr char kStartFailed[] = "Service start failed!";
constexpr char kFolderInUse[] = "The data folder is already in use!";
constexpr char kLinkNotStarted[] = "Service command Start failed!\r\rThe instrument measures and records, but no "
                                   "online data will reach Brimlowe.";

std::string ServiceCommandFailed(const std::string& command)
{
    return "Service command " + command + " failed!";
}

std::string Trimmed(const std::string& text)
{
    // Strips spaces only, not tabs or line ends; a text of nothing but spaces gives an empty
    // string.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TextField(const char* field, size_t size)
{
    // A field filled to its last byte has no terminating zero, so the search for one stops at the
    // field's size.
    return std::string(field, strnlen(field, size));
}

// The folder of a file path as the file system sees it: ".", "..", doubled
// or trailing "/" and symbolic links resolved; folders on Linux differ by case.
std::string CanonicalFolderOf(const std::string& filePath)
{
    const fs::path folder = fs::path(filePath).parent_path();
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and only tidies the rest, so a
    // folder that is yet to be created can be compared too.
    fs::path canonical = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error)
        canonical = folder.lexically_normal();
    std::string text = canonical.string();
    // The size check keeps the root folder "/" from being emptied.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The number of "data_NNNN.qrw", or -1 for any other name.
int DataFileNumber(const std::string& name)
{
    const size_t prefix = sizeof kDataFilePrefix - 1, extension = sizeof kCompanionExtension - 1;
    // The length is checked first, so the comparisons after it stay inside the name.
    // "data_0042.qrw" has 5 + 4 + 4 = 13 characters and gives 42; "data_42.qrw" is too short and
    // gives -1.
    if (name.size() != prefix + kDataFileDigits + extension || name.compare(0, prefix, kDataFilePrefix) != 0 ||
        name.compare(prefix + kDataFileDigits, extension, kCompanionExtension) != 0)
        return -1;
    int number = 0;
    for (size_t i = prefix; i < prefix + kDataFileDigits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

bool IsEmptyFile(const std::string& path)
{
    std::error_code error;
    // A size that can't be read counts as not empty, so no configuration blocks are written into a
    // file of unknown content.
    return fs::file_size(path, error) == 0 && !error;
}

double OleDateOf(const platform::CivilTime& t)
{
    return base::CSystemTime(t).GetDate();
}

// The service calls of one set-up: one at a time on a worker thread, the
// step named in the progress window, the companion commands held meanwhile.
class ServiceSteps {
public:
    ServiceSteps(CServiceLink& service, platform::Progress* progress, bool& busy)
        : m_service(service), m_progress(progress), m_busy(busy)
    {
        // The flag disables both companion commands while the steps run. The destructor clears it,
        // so each early return of the set-up releases the commands as well.
        m_busy = true;
        if (m_progress) {
            m_progress->Create();
            m_progress->SetTitle("Brimlowe Service Link");
        }
    }
    ~ServiceSteps() { End(); }
    ServiceSteps(const ServiceSteps&) = delete;
    ServiceSteps& operator=(const ServiceSteps&) = delete;

    template <class Call> auto operator()(const std::string& step, Call call)
    {
        // The call must return a value that can be default-made, which is why a step without a
        // result of its own returns true. The lambda writes into this local by reference, so the
        // step has to be finished when RunServiceStep returns.
        decltype(call(m_service)) result{};
        RunServiceStep(m_progress, step, [&] { result = call(m_service); });
        return result;
    }
    void End()
    {
        if (m_progress && m_progress->Exists())
            m_progress->Destroy();
        m_busy = false;
    }

private:
    CServiceLink& m_service;
    platform::Progress* m_progress;
    bool& m_busy;
};

} // namespace

// ---- start time

platform::CivilTime CDeployDoc::LocalToUtc(const platform::CivilTime& local) const
{
    constexpr int64_t kMsFrom1601To1970 = 11644473600000;
    const int64_t localMs = platform::MillisecondsFromCivil(local);
    // the zone's offset at that moment, which daylight saving time may change
    const int64_t guess = localMs + int64_t{Clock().TimeZoneBiasMinutes()} * 60000;
    // The bias is added to local time to get UTC, and is looked up twice. Example: today's bias is
    // -60, the start is 12:00 on a summer day; the guess is 11:00 UTC, the bias at that moment is
    // -120, and the result is 10:00 UTC. Using today's bias alone would start an hour late.
    const int bias = Clock().TimeZoneBiasMinutesAt((guess - kMsFrom1601To1970) / 1000);
    return platform::CivilFromMilliseconds(localMs + int64_t{bias} * 60000);
}

// ---- data files

std::string CDeployDoc::NextDataFileName(bool reuse) const
{
    const std::string& folder = m_settings.m_dataFolder;
    int highest = -1;
    std::error_code error;
    // An empty setting means the current directory. If the folder can't be read, the loop ends
    // without an exception and the numbering starts from whatever was found until then.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end; it.increment(error))
        highest = std::max(highest, DataFileNumber(it->path().filename().string()));
    // Gaps are not filled: with files 3 and 7 the next number is 8, or 7 when reusing. A folder
    // without data files gives 0 in both cases.
    const int number = reuse ? std::max(highest, 0) : highest + 1;
    // a fifth digit would hide the file from the next search, which would then overwrite it
    if (number > kLastDataFileNumber)
        return {};
    char name[32];
    std::snprintf(name, sizeof name, "%s%4.4d", kDataFilePrefix, number);
    // The name comes back without an extension, as in "data_0008"; those who need the real file
    // add it themselves.
    return (fs::path(folder) / name).string();
}

bool CDeployDoc::PrepareBrimloweRecording(bool reuse)
{
    // Returns false only when no file number is left. Without the companion there is nothing to
    // prepare, and a file that can't be opened is logged but doesn't fail the call.
    if (!m_services.companionPresent)
        return true;
    const std::string name = NextDataFileName(reuse);
    if (name.empty()) {
        Prompt().Ask(kNoFileNumberLeft, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    // ConfigureServiceLink later builds the service's data path from this name plus the same
    // extension, so both must keep to one form.
    m_settings.m_diskFile = name;
    m_settings.m_binaryFormat = 1;
    m_settings.m_asciiFormat = 0;
    m_settings.m_autoName = 0;
    m_settings.m_append = 1;
    // the recording is the companion's: it takes the companion's extension
    m_bCompanionRecording = true;

    // Without the dump tool this program is the one that writes, so its own recording starts here
    // and gets the header at once.
    if (!m_services.dataDumpToolPresent) {
        StartDiskRecording();
        m_link.WriteRecordingHeader(nullptr, 0);
        return true;
    }
    // The service appends the data. The file may hold data of the service
    // already (a reused number): it is never truncated, and only an empty
    // file gets the configuration blocks.
    const std::string path = name + kCompanionExtension;
    if (m_link.IsDiskFileOpen()) {
        LogCompanion("Brimlowe data file not prepared while a recording is open: " + path);
    } else if (m_link.OpenDiskFile(path, true)) {
        if (IsEmptyFile(path) && !m_link.WriteRecordingHeader(nullptr, 0))
            LogCompanion("Unable to write the configuration to " + path);
        m_link.CloseDiskFile();
    } else {
        LogCompanion("Unable to open " + path);
    }
    m_link.m_headerPending = true;
    return true;
}

// ---- the companion program

void CDeployDoc::LogCompanion(const std::string& text)
{
    LogText(text, m_colors[ColorScheme::kLogText], true);
    SetStatus(CDocumentHost::kPaneMessage, text);
}

void CDeployDoc::StartBrimloweProgram()
{
    // The recording flag and the window title are set before the program path is looked at, so
    // they apply even when there is no program to start.
    m_bCompanionRecording = true;
    if (m_setTitleSuffix)
        m_setTitleSuffix(kCompanionRunning);
    const std::string& program = m_services.companionPath;
    if (program.empty())
        return;
    std::error_code error;
    // The program is started in its own working folder, where a relative data folder would point
    // somewhere else. If the path can't be made absolute, the setting is passed on as it is.
    const fs::path absolute = fs::absolute(m_settings.m_dataFolder, error);
    const std::string folder = error ? m_settings.m_dataFolder : absolute.string();

    // the folder is one argument of its own, whatever it holds
    if (!m_startProgram || !m_startProgram({program, folder}, m_services.companionFolder))
        LogCompanion("Unable to start " + program);

    const std::string& desktop = CompanionDeployment().m_desktopFolder;
    // The shortcut is an extra: without the service library or a desktop folder it is left out,
    // and a failure below is only logged.
    if (!m_services.serviceLink || desktop.empty())
        return;
    const std::string description = LinkDescription();
    const std::string shortcut = (fs::path(desktop) / CCompanionDeployment::BrimloweShortcutName(description)).string();
    const int32_t result = m_services.serviceLink->CreateShortcut(
        program, folder, "Brimlowe " + description + " (" + folder + ")", shortcut);
    if (result != BRIMLOWE_S_OK) {
        char code[16];
        // The cast shows a negative result as its 32-bit pattern: -1 prints as 0xFFFFFFFF. With
        // the terminating zero that takes 11 of the 16 bytes.
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
        LogCompanion("Unable to create the desktop shortcut " + shortcut + " (" + code + ")");
    }
}

// ---- the service link

bool CDeployDoc::SetupServiceLink()
{
    // Without the dump tool no service takes part, which counts as success, so the caller goes on
    // to start the program.
    if (!m_services.dataDumpToolPresent)
        return true;
    std::string failure = "The Brimlowe service link library is not available.";
    // ConfigureServiceLink returns the text of the failure, or an empty string on success; the
    // text set above remains only when there is no library.
    if (m_services.serviceLink)
        failure = ConfigureServiceLink(*m_services.serviceLink);
    if (failure.empty())
        return true;
    LogCompanion(failure);
    Prompt().Ask(failure, platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

std::string CDeployDoc::ConfigureServiceLink(CServiceLink& service)
{
    // Lives until the function returns, so the progress window and the busy flag cover all the
    // steps, whichever return is taken.
    ServiceSteps call(service, m_services.progress, CompanionDeployment().m_bServiceLinkBusy);
    call("Preparing the service...", [&](CServiceLink& s) {
        s.SetAppInfo(m_services.companionFolder);
        return true;
    });
    const int state = call("Asking the service's state...", [](CServiceLink& s) { return s.GetServiceStatus(); });
    // A state of 0 or below means installing and then starting, since such a state isn't the
    // running one either. A state of 1 would only start the service, and 4 skips both.
    if (state <= 0 &&
        !call("Installing the service...", [](CServiceLink& s) { return s.RunServiceCommand("install"); }))
        return kInstallFailed;
    if (state != kServiceRunning &&
        !call("Starting the service...", [](CServiceLink& s) { return s.RunServiceCommand("start"); }))
        return kStartFailed;

    const int count = call("Counting the service links...", [](CServiceLink& s) { return s.GetNumLinks(); });
    if (count < 0)
        return ServiceCommandFailed("GetNumLinks");

    const std::string own = ServiceLinkName();
    const std::string dataPath = m_settings.m_diskFile + kCompanionExtension;
    const std::string dataFolder = CanonicalFolderOf(dataPath);
    // Looks for another link that already writes to this data folder before anything is changed. A
    // link whose name can't be read is passed over.
    for (int index = 0; index < count; ++index) {
        std::string name;
        if (!call("Reading the service links...", [&](CServiceLink& s) { return s.GetLinkName(index, name); }))
            continue;
        const LinkDetails details =
            call("Reading the service links...", [&](CServiceLink& s) { return s.GetDetails(name); });
        const std::string other = Trimmed(TextField(details.name, sizeof details.name));
        const std::string otherPath = TextField(details.dataPath, sizeof details.dataPath);
        // Our own link may well use the folder, since it is replaced below; a link without a name
        // or a path can't be compared.
        if (other.empty() || otherPath.empty() || strcasecmp(other.c_str(), own.c_str()) == 0)
            continue;
        if (CanonicalFolderOf(otherPath) == dataFolder)
            return kFolderInUse;
    }

    if (count > 0) {
        const LinkDetails details =
            call("Reading the service links...", [&](CServiceLink& s) { return s.GetDetails(own); });
        // An earlier link of the same name has to make room for the new one, in the order disable,
        // stop, remove. The results aren't checked, so a failure here doesn't end the set-up by
        // itself.
        if (details.enabled)
            call("Disabling the old link...", [&](CServiceLink& s) { return s.Disable(own); });
        if (details.running)
            call("Stopping the old link...", [&](CServiceLink& s) { return s.Stop(own); });
        if (Trimmed(TextField(details.name, sizeof details.name)) == own)
            call("Removing the old link...", [&](CServiceLink& s) { return s.Remove(own); });
    }

    std::string output;
    const char* create = "CreateSerialLink";
    bool created = false;
    // Type 1 connects out to an address and port, type 2 waits on a port, and any other value
    // means the serial port. The name in "create" serves only the failure message.
    switch (m_settings.m_commType) {
    case 1:
        create = "CreateTcpClientLink";
        created = call("Creating the link...", [&](CServiceLink& s) {
            return s.CreateTcpClientLink(m_settings.m_ipAddress, m_settings.m_ipPort, dataPath, false, output);
        });
        break;
    case 2:
        create = "CreateTcpServerLink";
        created = call("Creating the link...", [&](CServiceLink& s) {
            return s.CreateTcpServerLink(m_settings.m_ipPort, dataPath, false, output);
        });
        break;
    default:
        created = call("Creating the link...", [&](CServiceLink& s) {
            return s.CreateSerialLink(m_settings.m_serialPort, m_settings.m_baudRate, dataPath, false, output);
        });
        break;
    }
    // The instrument is already measuring at this point, so the message adds that only the online
    // data is missing.
    if (!created)
        return ServiceCommandFailed(create) + "\r\r" + kLinkNotStarted;
    if (!Trimmed(output).empty())
        LogText("Brimlowe service: " + Trimmed(output), m_colors[ColorScheme::kLogText], true);
    if (!call("Enabling the link...", [&](CServiceLink& s) { return s.Enable(own); }))
        return ServiceCommandFailed("Enable") + "\r\r" + kLinkNotStarted;
    if (!call("Starting the link...", [&](CServiceLink& s) { return s.Start(own); }))
        return kLinkNotStarted;
    return {};
}

// ---- the deployment command

bool CDeployDoc::SaveOnlineDeploymentFile()
{
    // Returns false only when a chosen file can't be written, which makes the caller give up the
    // deployment. Choosing no file, or having no chooser, lets it go on.
    const std::string path =
        m_chooseDeploymentSavePath ? m_chooseDeploymentSavePath(std::string(kOnlineName) + ".dep") : std::string();
    if (path.empty())
        return true; // no file chosen: on without saving
    std::string error;
    if (!WriteDeploymentFile(path, SaveImage(), error)) {
        Prompt().Ask(path + "\rUnable to open file.", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    // Set only after the file is written, so a failed save leaves the document with its old path
    // and still marked as modified.
    m_pathName = path;
    m_modified = false;
    if (m_addRecentFile)
        m_addRecentFile(path);
    return true;
}

void CDeployDoc::StartBrimloweDeployment()
{
    if (m_plan[planning::kProfileInterval] < kMinCompanionInterval && !Options().m_bX) {
        Prompt().Ask(kIntervalTooShort, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    // During a running collection the instrument is left alone and only the program is opened.
    if (m_bCollecting) {
        StartBrimloweProgram();
        return;
    }

    BrimloweChoice choice{m_settings.m_dataFolder, CCompanionDeployment::DefaultBrimloweStart(Clock().LocalTime()),
                          m_plan.GetComment()};
    if (!m_runBrimloweDeploymentDialog || !m_runBrimloweDeploymentDialog(choice))
        return;
    // From here on the choices are kept in the settings and the plan, even if a later step ends
    // the command.
    m_settings.m_dataFolder = choice.folder;
    m_plan[planning::kStartTime] = OleDateOf(LocalToUtc(choice.start));
    m_plan.SetComment(base::Utf8Prefix(choice.comment, kCommentMax));
    // refused before the instrument is touched, not after it measures
    if (m_services.companionPresent && NextDataFileName(false).empty()) {
        Prompt().Ask(kNoFileNumberLeft, platform::Buttons::Ok, platform::Icon::Error);
        return;
    }

    // The save runs only after a Yes, because && stops at the first false part. A No therefore
    // carries on, and only a failed save returns.
    if (Prompt().Ask("Do you want to save the deployment\rconfiguration to file?", platform::Buttons::YesNo,
                     platform::Icon::Question) == platform::IDYES &&
        !SaveOnlineDeploymentFile())
        return;

    m_plan.SetName(kOnlineName);
    m_settings.m_serialOutput = 1;
    m_plan[planning::kWrapMode] = 1;

    if (!Connect(true, false, true))
        return;
    {
        WaitCursor wait(m_host);
        if (!m_link.SetClock(devlink::ToSystemTime(Clock().UtcTime()))) {
            // The wait cursor is ended by hand before the message, which would otherwise be
            // answered under it. Without a set clock the deployment stops here, before anything is
            // configured.
            wait.End();
            Prompt().Ask("Warning\rInstrument clock not set!", platform::Buttons::Ok, platform::Icon::Warning);
            return;
        }
    }
    if (!Connect(true, false, false) || !CheckBaudRate(kModeDeployment))
        return;

    instrument::CQzConf& conf = m_link.Conf();
    if (!CheckModemFitting())
        return;
    // Kept for later, because the summary has to be made again after the start when the modem is
    // used.
    const bool modemUsed = conf.HasInductiveModem() && m_plan[planning::kModemEnabled] != 0;

    KeepRecorderFreeSpace();

    const bool serialOutput = m_settings.m_serialOutput != 0;
    if (!ConfigureForStart(kModeDeployment, [serialOutput](instrument::CQzConf& c) {
            const uint16_t word = c.GetUserWord(kUserSerialOutputWord);
            // Only bit 5 changes and the rest of the word is kept: 0x0041 becomes 0x0061 with
            // output on, and 0x0061 goes back to 0x0041 with it off.
            c.SetUserWord(kUserSerialOutputWord, serialOutput ? word | kSerialOutputBit : word & ~kSerialOutputBit);
            c.SetUserWord(kUserStartCommand, kModeDeployment);
        }))
        return;

    const double clock = m_link.GetInstrumentClock();
    // A clock reading of exactly 0.0 is passed on as an invalid time, not as a date.
    const base::OleDateTime instrumentTime{clock, clock != 0.0};
    MakeDeploymentSummary(&instrumentTime);
    std::string summary;
    MakeBrimloweSummary(summary, base::OleDateTime{OleDateOf(choice.start), true});
    // The last chance to turn back before the instrument starts. A missing confirmation function
    // counts as a refusal, so nothing starts unconfirmed.
    if (!m_confirmBrimloweDeployment || !m_confirmBrimloweDeployment(summary, m_deploymentSummary)) {
        Disconnect();
        return;
    }

    {
        WaitCursor wait(m_host);
        if (!m_link.StartDeployment()) {
            wait.End();
            ReportDeploymentFailure();
            Disconnect();
            return;
        }
    }

    m_bCompanionRecording = true;
    // the number was checked before the start; a file that appeared since only loses the recording
    PrepareBrimloweRecording(false);
    // Has to come before the log is written, so that the summary made after the start is the one
    // in place by then.
    if (modemUsed)
        MakeDeploymentSummary(&instrumentTime);
    WriteDeploymentLog();

    if (!m_services.dataDumpToolPresent)
        m_bCollecting = true; // the link stays open: the program records the data itself
    else
        Disconnect(); // the service link takes the port

    // Clears the data of an earlier deployment before the views are redrawn; assigning an empty
    // CWaveData does the same for the waves.
    m_currentData.Init();
    m_sensorData.Init();
    m_waveData.CopyFrom(records::CWaveData{});
    UpdateAllViews(m_plan[planning::kCells]);

    // Comes after Disconnect, since the service couldn't open a port this program still holds. If
    // the set-up fails, the user has been told, the program isn't started and the instrument goes
    // on measuring.
    if (SetupServiceLink())
        StartBrimloweProgram();
}

} // namespace app
