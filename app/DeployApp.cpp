/*
 * Starts and ends the program around its event loop and connects the menu commands to the
 * document. InitInstance takes an instance number, reads the options, looks for the companion
 * product, then builds the document, the frame and the commands in that order, since each needs
 * the ones before it. ExitInstance saves what must be kept and takes frame and document down in
 * reverse. Between the two, work arrives through command handlers, which reach the document and
 * the frame through this object.
 */
#include "app/DeployApp.h"
#include "app/companion/CompanionCommands.h"
#include "app/online/OnlineCommands.h"

#include "app/AboutDlg.h"
#include "app/CommDlg.h"
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/calibration/CalibrationCommands.h"
#include "app/companion/ServiceLink.h"
#include "app/conversion/ConversionCommands.h"
#include "app/devices/DeviceCommands.h"
#include "app/display/DisplayCommands.h"
#include "app/maintenance/MaintenanceCommands.h"
#include "app/online/FrameTimers.h"
#include "app/planning/PlanningCommands.h"
#include "app/playback/PlaybackCommands.h"
#include "app/recorder/RecorderCommands.h"
#include "link/EnumerateSerial.h"
#include "link/ui/PortSettingsPpg.h"
#include "platform/MsiTools.h"
#include "platform/Profile.h"
#include "platform/qt/ModalCursor.h"
#include "platform/qt/ProgressDlg.h"
#include "platform/qt/QtProfile.h"
#include "platform/qt/QtPrompt.h"
#include "platform/qt/Services.h"
#include "records/ui/AuxDevicesDlg.h"
#include "resources/Commands.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>

#include <ctime>
#include <filesystem>

namespace app {

namespace cmd = resources::cmd;

namespace {

constexpr int kLegacyUpperPane = 240;
constexpr const char* kRecentSection = "Recent File List";
constexpr const char* kCompanionSection = "Companion";
const QString kDeploymentFilter = QStringLiteral("Deployment Files (*.dep);;All Files (*)");

// The wait cursor for the life of a scope.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    // Override cursors are stacked, so nested scopes each undo just their own.
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

CDeployApp::CDeployApp(std::vector<std::string> args) : CDeployApp(std::move(args), Environment())
{
}

CDeployApp::CDeployApp(std::vector<std::string> args, Environment environment)
    : m_args(std::move(args)), m_env(std::move(environment))
{
}

// The frame was built on a reference to the document, so it goes first. After ExitInstance both
// pointers are already null and the two resets do nothing.
CDeployApp::~CDeployApp()
{
    m_frame.reset();
    m_doc.reset(); // saves the settings
    devlink::CDevComm::SetMainTarget(nullptr);
}

// The result ends in a slash, so callers append a file name directly: "/opt/q/bin/app" gives
// "/opt/q/bin/". With no known path it is empty, and such names become relative to the current
// folder.
std::string CDeployApp::ProgramFolder() const
{
    const std::string exe = !m_env.executablePath.empty()  ? m_env.executablePath
                            : QCoreApplication::instance() ? QCoreApplication::applicationFilePath().toStdString()
                                                           : std::string();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string CDeployApp::HelpFolder() const
{
    // installed, the documents lie in the documentation folder of the prefix
    const std::filesystem::path installed = std::filesystem::path(ProgramFolder()) / ".." / "share" / "doc" / "quorvel";
    std::error_code ec;
    // weakly_canonical removes the "..": from "/opt/q/bin/" the result is
    // "/opt/q/share/doc/quorvel" when no links are involved.
    if (std::filesystem::is_directory(installed, ec))
        return std::filesystem::weakly_canonical(installed, ec).string();
    // The fallback needs m_strHelpFile, which InitInstance sets before it calls this.
    const size_t slash = m_strHelpFile.rfind('/');
    return slash == std::string::npos ? std::string(".") : m_strHelpFile.substr(0, slash);
}

// Ends in a slash like ProgramFolder, so the search for the definitions file can treat both alike.
std::string CDeployApp::DataFolder() const
{
    const std::string home = !m_env.homeFolder.empty() ? m_env.homeFolder : QDir::homePath().toStdString();
    return home + "/" + m_strProgramName + "/";
}

bool CDeployApp::InitInstance()
{
    // Objects supplied by the environment are moved out of it, so a second call would create the
    // default ones.
    m_profile = m_env.profile
                    ? std::move(m_env.profile)
                    : std::make_unique<platform::QtProfile>(QStringLiteral("Velmora"), QStringLiteral("Quorvel"));
    m_prompt = m_env.prompt ? std::move(m_env.prompt) : std::make_unique<platform::QtPrompt>();

    // The lowest number no running instance holds; the system frees it if we crash.
    const std::string lockFolder =
        m_env.lockFolder.empty() ? platform::CInstanceLock::DefaultFolder() : m_env.lockFolder;
    m_nInstance = m_instanceLock.Acquire(lockFolder, "quorvel");
    // A negative number means no lock was obtained. The return comes before the document and the
    // frame are built.
    if (m_nInstance < 0) {
        m_prompt->Ask("Unable to number this instance of the program: no lock can be held in " + lockFolder + ".",
                      platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    m_nReserved1 = m_nReserved2 = 0;

    char version[32];
    // "%2.2d" pads to two digits, so the text is "Version 2.00.02".
    std::snprintf(version, sizeof version, "Version %d.%2.2d.%2.2d", 2, 0, 2);
    m_strVersion = version;
    m_wVersion = kVersionWord;
    m_strHelpFile = ProgramFolder() + m_strProgramName + ".chm";
    LoadRecentFiles();

    // Must run before the companion search, which reads m_bBl from the options.
    ParseCommandLine(m_options, m_args);
    m_options.m_bA = true; // the advanced planning page is always on
    FindCompanionProduct(true);

    m_modalCursor = std::make_unique<platform::CModalCursor>();
    m_progress = std::make_unique<platform::CProgressDlg>();
    CDeployDoc::Services services;
    // The services hold plain pointers to objects owned here, so these have to outlive the
    // document.
    services.options = &m_options;
    services.profile = m_profile.get();
    services.prompt = m_prompt.get();
    services.progress = m_progress.get();
    services.instance = m_nInstance;
    services.programName = m_strProgramName;
    services.versionText = m_strVersion;
    // The data folder is searched first, so a definitions file there takes precedence over one
    // beside the program. When neither has one, definitionsPath keeps its default.
    for (const std::string& folder : {DataFolder(), ProgramFolder()})
        if (FileExists(folder + "device_definitions.xml")) {
            services.definitionsPath = folder + "device_definitions.xml";
            break;
        }
    services.settingsDefaults.dataFolder = DataFolder();
    services.settingsDefaults.messageFont = platform::GetMessageFont();
    services.companionPresent = m_bCompanionPresent;
    services.dataDumpToolPresent = m_bDumpToolPresent;
    services.companionFolder = m_strCompanionFolder;
    services.companionPath = m_strCompanionPath;
    // The three callbacks below hold their own shared pointers, so the link lives as long as any
    // of them does.
    auto serviceLink = std::make_shared<CBrimloweServiceLink>();
    services.serviceLink = serviceLink;
    services.setAppInfo = [serviceLink](const std::string& folder) { serviceLink->SetAppInfo(folder); };
    services.serviceStatus = [serviceLink] { return serviceLink->GetServiceStatus(); };
    services.stopServiceLink = [serviceLink](const std::string& name) { return serviceLink->Stop(name); };
    services.sysfsRoot = m_env.sysRoot;
    services.helpFolder = HelpFolder();
    services.openWithDesktop = m_env.openWithDesktop ? m_env.openWithDesktop : platform::OpenWithDesktop;
    // The services are given away here, so every field has to be set above this line.
    m_doc = std::make_unique<CDeployDoc>(std::move(services));

    m_frame = std::make_unique<CMainFrame>(*m_doc, m_options, m_strVersion);
    // Document and frame need each other: the frame takes the document in its constructor, and the
    // document learns of the frame only afterwards.
    m_doc->SetHost(m_frame.get());
    m_progress->SetOwner(m_frame.get());
    // Both calls take the address of an object reached through the frame, so they cannot come
    // before the frame exists.
    devlink::CDevComm::SetMainTarget(&m_frame->Target());
    m_doc->m_link.SetTarget(&m_frame->Target());
    // Registering already calls update rules, and those for the recent files go through m_frame
    // and m_doc, so both must be in place.
    RegisterCommands();

    if (!m_options.m_strFileName.empty())
        OpenDocumentFile(m_options.m_strFileName);
    else
        m_doc->OnNewDocument();
    // OpenDocumentFile sets the title only on success, so it is set here for the other cases too.
    UpdateTitle();

    // Comes after document and frame are built: the first names the settings section, the second
    // supplies the placement used when nothing is stored.
    LoadWindowPlacement();
    // A stored height of exactly 240 is taken as the old default and replaced; other heights are
    // kept as they are.
    if (m_placement[WindowPlacement::kRowHeight] == kLegacyUpperPane)
        m_placement[WindowPlacement::kRowHeight] = CMainFrame::kUpperPaneHeight;
    m_frame->SetPlacement(m_placement);
    m_frame->SetUpperPane(m_placement[WindowPlacement::kRowHeight], m_placement[WindowPlacement::kRowMinimum]);

    // Only the menu and the toolbar button go; the commands stay registered.
    if (!m_bCompanionPresent) {
        m_frame->HideTopLevelMenu(QStringLiteral("&Brimlowe"));
        m_frame->RemoveToolbarButton(cmd::kBrimloweDeployment);
    }
    m_frame->show();
    m_frame->setAcceptDrops(true);
    // The frame is also the context object, so the connection ends with it. Dropped files obey the
    // same condition as File Open.
    QObject::connect(m_frame.get(), &CMainFrame::FileDropped, m_frame.get(), [this](const QString& path) {
        if (FileCommandsAllowed())
            OpenDocumentFile(path.toStdString());
    });

    ArmAutomaticStart();
    if (m_bCompanionPresent && !m_bDumpToolPresent && m_options.m_bRs)
        m_frame->Target().Post({WM_RESUME_COLLECTION, 1, 0, {}});
    return true;
}

void CDeployApp::ArmAutomaticStart()
{
    // Without option s or r there is nothing to arm, and a timer that is already running is left
    // alone.
    if (!(m_options.m_bS || m_options.m_bR) || m_frame->IsTimer1Running())
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int n = m_options.m_nStartMinutes;
    // The first delay depends on the minute and second of the local clock, and the period is
    // derived from that delay. Both come in seconds and are multiplied by 1000 for the timer.
    const int delay = AutoStartDelaySeconds(local.tm_min, local.tm_sec, n);
    m_frame->StartTimer1(delay * 1000, AutoStartPeriodSeconds(delay, n) * 1000, true);
}

// The order matters: the placement is read while the frame exists and written while the document
// can still name the settings section. The instance lock is released last, so no new instance can
// take this number while settings are being saved.
int CDeployApp::ExitInstance()
{
    if (m_frame)
        m_placement = m_frame->ClosedPlacement();
    SaveWindowPlacement();
    SaveRecentFiles();
    m_frame.reset();
    m_doc.reset(); // saves the settings first
    m_instanceLock.Release();
    m_nInstance = -1;
    return 0;
}

// With `refresh` false this just returns the last result. A refresh starts from the configured
// folder, which an installation found by CMsiTools then replaces.
bool CDeployApp::FindCompanionProduct(bool refresh)
{
    if (!refresh)
        return m_bCompanionPresent;
    // Without an installer database the user names the companion's folder.
    const std::string configured = m_profile->GetString(kCompanionSection, "Folder", "");
    m_strCompanionFolder = configured;
    m_strCompanionPath = m_strCompanionFolder + platform::CMsiTools::kProgramFile;
    m_bDumpToolPresent = false;
    // Option bl reports the companion as present without looking for it; the folder stays as
    // configured and the dump tool counts as absent.
    if (m_options.m_bBl) {
        m_bCompanionPresent = true;
        return true;
    }
    const platform::CMsiTools tools(configured);
    const std::string product = tools.FindBrimloweProduct();
    if (!product.empty()) {
        m_strCompanionFolder = tools.GetProductInfo(product, "InstallLocation");
        m_strCompanionPath = m_strCompanionFolder + platform::CMsiTools::kProgramFile;
    }
    m_bCompanionPresent = !product.empty();
    // Uses the folder set just above, so it must stay behind the product lookup. Without a product
    // the file is not looked for.
    m_bDumpToolPresent = m_bCompanionPresent && FileExists(m_strCompanionFolder + kCompanionDumpTool);
    return m_bCompanionPresent;
}

// The reference is to a member that the next call clears and refills. Callers that keep the list
// need a copy: CCommDlg takes one by value, and the lambda for the maintenance commands returns
// one because its deduced type drops the reference.
const std::vector<std::string>& CDeployApp::GetComPorts()
{
    WaitCursor wait;
    m_comPorts.clear();
    devlink::CEnumerateSerial::UsingRegistry(m_comPorts, m_env.sysRoot, m_env.devRoot);
    return m_comPorts;
}

void CDeployApp::LoadWindowPlacement()
{
    WindowPlacement current = m_frame ? m_frame->GetPlacement() : m_placement;
    // The current placement is also the default text, so a missing entry yields the current
    // placement, and value_or covers stored text that cannot be parsed.
    const std::string stored = m_profile->GetString(m_doc->SettingsSection(), "WindowPos", current.Format());
    m_placement = WindowPlacement::Parse(stored).value_or(current);
}

void CDeployApp::SaveWindowPlacement()
{
    // The document supplies the section name, so nothing is written when start-up ended before it
    // was built.
    if (m_doc && m_profile)
        m_profile->WriteString(m_doc->SettingsSection(), "WindowPos", m_placement.Format());
}

// ---- documents and recent files

std::string CDeployApp::DocumentTitle() const
{
    const std::string& path = m_doc->GetPathName();
    return path.empty() ? "Untitled" : QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

void CDeployApp::UpdateTitle()
{
    m_frame->setWindowTitle(QString::fromStdString(DocumentTitle() + " - " + m_strProgramName));
}

void CDeployApp::LoadRecentFiles()
{
    m_recentFiles.clear();
    // Entries are numbered from 1. Empty ones are skipped, so with File1 empty and File2 set, the
    // second path becomes the first in the list.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const std::string path = m_profile->GetString(kRecentSection, "File" + std::to_string(i), "");
        if (!path.empty())
            m_recentFiles.push_back(path);
    }
}

void CDeployApp::SaveRecentFiles() const
{
    if (!m_profile)
        return;
    // Writes every slot and not just the used ones; otherwise a list that became shorter would
    // leave old paths behind. LoadRecentFiles skips the blanks.
    for (int i = 0; i < kRecentFileCount; ++i)
        m_profile->WriteString(kRecentSection, "File" + std::to_string(i + 1),
                               i < static_cast<int>(m_recentFiles.size()) ? m_recentFiles[static_cast<size_t>(i)]
                                                                          : std::string());
}

void CDeployApp::AddToRecentFileList(const std::string& path)
{
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > static_cast<size_t>(kRecentFileCount))
        m_recentFiles.resize(kRecentFileCount);
}

// When the document refuses the file, the recent list and the title stay as they were.
bool CDeployApp::OpenDocumentFile(const std::string& path)
{
    if (!m_doc->OnOpenDocument(path))
        return false;
    AddToRecentFileList(path);
    if (m_frame)
        UpdateTitle();
    return true;
}

bool CDeployApp::FileCommandsAllowed() const
{
    return m_doc->CanOpenOrCreate() && !m_doc->m_bPlayingBack;
}

void CDeployApp::OnAppAbout()
{
    CAboutDlg about(m_strProgramName, m_strVersion, m_profile->GetString(kCompanionSection, "AboutWeb", ""),
                    m_profile->GetString(kCompanionSection, "AboutMail", ""), m_frame.get());
    about.exec();
}

// ---- commands

void CDeployApp::RegisterCommands()
{
    CCommandRouter& commands = m_frame->Commands();
    RegisterPlanningCommands(commands, *m_doc, m_options, Prompt(), m_frame.get());
    // Registered as free, so the About box can be opened while another command is running; the
    // second id opens the same box.
    commands.Register(
        cmd::kAppAbout, [this] { OnAppAbout(); }, {}, CCommandRouter::Kind::kFree);
    commands.Register(
        cmd::kAppAbout2, [this] { OnAppAbout(); }, {}, CCommandRouter::Kind::kFree);
    RegisterFileCommands();
    RegisterCommunicationCommands();
    RegisterOnlineCommands(commands, *m_doc, *m_frame);
    RegisterConversionCommands(commands, *m_doc, *m_frame);
    RegisterMaintenanceCommands(commands, *m_doc, *m_frame, Prompt(), [this] { return GetComPorts(); });
    RegisterRecorderCommands(commands, *m_doc, *m_frame, [this](const std::string& path) {
        AddToRecentFileList(path);
        UpdateTitle();
    });
    RegisterCompanionCommands(commands, *m_doc, *m_frame);
    RegisterCalibrationCommands(commands, *m_doc, *m_frame, Prompt());
    RegisterPlaybackCommands(commands, *m_doc, *m_frame);
    RegisterDisplayCommands(commands, *m_doc);
    RegisterDeviceCommands(commands, *m_doc, *m_frame);

    // The port page of the auxiliary devices lists this PC's ports.
    CAuxDevicesDlg::SetPortPageFactory([this](records::AuxDeviceRecord& device, QWidget* parent) {
        // The ports are read anew for each page, so an adapter plugged in since the last one is
        // listed.
        auto* page = new devlink::CPortSettingsPpg(device, GetComPorts(), parent);
        // The second member applies the page: OnOK runs first, then the serial part is copied into
        // the record. The lambda holds `device` by reference, so the record must outlive the page.
        return CAuxDevicesDlg::PortPage{page, [page, &device] {
                                            page->OnOK();
                                            page->CopySerialPartTo(device);
                                        }};
    });
}

void CDeployApp::RegisterFileCommands()
{
    CCommandRouter& commands = m_frame->Commands();
    // Shared by New and Open, and evaluated again at each update rather than once at registration.
    const auto allowed = [this] { return CommandState{FileCommandsAllowed(), false}; };
    commands.Register(
        cmd::kFileNew,
        [this] {
            m_doc->OnNewDocument();
            UpdateTitle();
        },
        allowed);
    commands.Register(
        cmd::kFileOpen,
        [this] {
            const QString path = QFileDialog::getOpenFileName(m_frame.get(), {}, {}, kDeploymentFilter);
            if (!path.isEmpty())
                OpenDocumentFile(path.toStdString());
        },
        allowed);
    // The Save handler below keeps a copy of this lambda, because the local is gone by the time a
    // command runs.
    const auto saveAs = [this] {
        const QString path = QFileDialog::getSaveFileName(
            m_frame.get(), {}, QString::fromStdString(m_doc->GetPathName()), kDeploymentFilter);
        if (path.isEmpty())
            return;
        // A name without a suffix gets one: "survey" becomes "survey.dep", while "survey.txt"
        // stays as typed.
        const std::string file = QFileInfo(path).suffix().isEmpty() ? path.toStdString() + ".dep" : path.toStdString();
        if (m_doc->OnSaveDocument(file)) {
            AddToRecentFileList(file);
            UpdateTitle();
        }
    };
    // Neither Save As nor Save has a rule, so both are enabled unless another command is running.
    commands.Register(cmd::kFileSaveAs, saveAs);
    commands.Register(cmd::kFileSave, [this, saveAs] {
        // A document without a path has to ask for one. A plain save keeps the path, so the title
        // and the recent list need no update.
        if (m_doc->GetPathName().empty())
            saveAs();
        else
            m_doc->OnSaveDocument(m_doc->GetPathName());
    });
    for (uint32_t id = cmd::kRecentFirst; id <= cmd::kRecentLast; ++id) {
        const size_t index = id - cmd::kRecentFirst;
        commands.Register(
            id,
            [this, index] {
                if (index < m_recentFiles.size())
                    OpenDocumentFile(m_recentFiles[index]);
            },
            [this, index, id] {
                // This rule also rewrites the menu entry, so UpdateAll brings the shown paths up
                // to date. Index 2 reads "&3" and its path; unused entries are hidden, except the
                // first, which stays as a disabled placeholder.
                QAction* action = m_frame->Commands().Action(id);
                const bool has = index < m_recentFiles.size();
                action->setVisible(has || index == 0);
                if (has)
                    action->setText(
                        QStringLiteral("&%1 %2").arg(index + 1).arg(QString::fromStdString(m_recentFiles[index])));
                else if (index == 0)
                    action->setText(QStringLiteral("Recent File"));
                return CommandState{has && FileCommandsAllowed(), false};
            });
    }
}

void CDeployApp::RegisterCommunicationCommands()
{
    CCommandRouter& commands = m_frame->Commands();
    commands.Register(cmd::kSerialPort, [this] { OnSerialPort(); });
    commands.Register(
        cmd::kConnect,
        [this] {
            WaitCursor wait;
            m_doc->OnConnectTest();
        },
        [this] {
            return CommandState{!m_doc->m_bCollecting, false};
        });
}

void CDeployApp::OnSerialPort()
{
    // Begins an edit that EndSerialPortEdit must close on every path. It is therefore called after
    // a cancel too, with `accepted` false and `choice` unchanged.
    CDeployDoc::SerialPortChoice choice = m_doc->BeginSerialPortEdit();
    CCommDlg dialog(GetComPorts(), choice.usbSerialPresent, m_options.m_bX, m_frame.get());
    // The members are set before exec because the dialog copies them into its controls when it is
    // first shown.
    dialog.m_strPortName = choice.port;
    dialog.m_nBaudRate = choice.baudRate;
    dialog.m_nHighBaudRate = choice.highBaudRate;
    dialog.m_nBusy = choice.busy ? 1 : 0;
    dialog.m_bHardBreak = choice.hardBreak;
    dialog.m_nLatencyTimer = choice.latencyTimer;
    dialog.m_nTimeout = choice.timeout;
    dialog.m_bBaudSearch = choice.baudSearch;
    dialog.m_bSdCard = choice.sdCard;
    dialog.m_bEnableRts = choice.enableRts;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) {
        choice.port = dialog.m_strPortName;
        choice.baudRate = dialog.m_nBaudRate;
        choice.highBaudRate = dialog.m_nHighBaudRate;
        choice.hardBreak = dialog.m_bHardBreak;
        choice.latencyTimer = dialog.m_nLatencyTimer;
        choice.timeout = dialog.m_nTimeout;
        choice.baudSearch = dialog.m_bBaudSearch;
        choice.sdCard = dialog.m_bSdCard;
        choice.enableRts = dialog.m_bEnableRts;
    }
    m_doc->EndSerialPortEdit(choice, accepted);
}

} // namespace app
