#pragma once

#include "app/CmdLineInfo.h"
#include "app/WindowPlacement.h"
#include "platform/InstanceLock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform {
class CModalCursor;
class CProgressDlg;
class Profile;
class Prompt;
} // namespace platform

namespace app {

class CDeployDoc;
class CMainFrame;

// The program's one application object: it numbers the running instance,
// names the program and its version, selects the settings, finds the
// companion program, builds the document and the main window, and keeps the
// window's placement, the recent files and the port list.
class CDeployApp {
public:
    static constexpr uint16_t kVersionWord = 20002;
    static constexpr int kRecentFileCount = 8;
    static constexpr const char* kCompanionDumpTool = "Velmora.Spoolmark.Service.exe";

    // Where the program keeps what it shares with the machine; tests give their own.
    struct Environment {
        std::unique_ptr<platform::Profile> profile; // null: the user's settings
        std::string lockFolder;                     // empty: the user's runtime folder
        std::string sysRoot = "/sys";
        std::string devRoot = "/dev";
        std::string homeFolder;                   // empty: $HOME
        std::string executablePath;               // empty: the running program's
        std::unique_ptr<platform::Prompt> prompt; // null: message boxes
        // Opens documents and web pages; empty: the desktop's viewer.
        std::function<bool(const std::string& target)> openWithDesktop;
    };

    explicit CDeployApp(std::vector<std::string> args);
    CDeployApp(std::vector<std::string> args, Environment environment);
    ~CDeployApp();
    CDeployApp(const CDeployApp&) = delete;
    CDeployApp& operator=(const CDeployApp&) = delete;

    // The start-up sequence; false ends the program before its event loop.
    bool InitInstance();
    // Writes the placement and gives the instance number back.
    int ExitInstance();

    bool FindCompanionProduct(bool refresh);
    // The PC's serial ports as device paths; the cache is refreshed.
    const std::vector<std::string>& GetComPorts();
    void LoadWindowPlacement();
    void SaveWindowPlacement();

    // Recent files, newest first.
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }
    void AddToRecentFileList(const std::string& path);
    // Opens a deployment file as the document; false leaves the document as it was.
    bool OpenDocumentFile(const std::string& path);
    void OnAppAbout();

    CDeployDoc& Document() const { return *m_doc; }
    CMainFrame& Frame() const { return *m_frame; }
    platform::Profile& Profile() const { return *m_profile; }
    platform::Prompt& Prompt() const { return *m_prompt; }
    const CCmdLineInfo& Options() const { return m_options; }
    // The document's title as the frame shows it.
    std::string DocumentTitle() const;

    int m_nInstance = -1;
    CCmdLineInfo m_options;
    std::string m_strProgramName = "Quorvel";
    std::string m_strVersion;
    uint16_t m_wVersion = kVersionWord;
    int m_nReserved1 = 0, m_nReserved2 = 0;
    std::vector<std::string> m_comPorts;
    std::string m_strCompanionPath;
    std::string m_strCompanionFolder;
    bool m_bCompanionPresent = false;
    bool m_bDumpToolPresent = false;
    WindowPlacement m_placement;
    std::string m_strHelpFile;

private:
    void RegisterCommands();
    void RegisterFileCommands();
    void RegisterCommunicationCommands();
    void OnSerialPort();
    void UpdateTitle();
    void LoadRecentFiles();
    void SaveRecentFiles() const;
    bool FileCommandsAllowed() const;
    std::string ProgramFolder() const;
    std::string DataFolder() const;
    // Where the quick guide and the release notes lie.
    std::string HelpFolder() const;
    void ArmAutomaticStart();

    std::vector<std::string> m_args;
    Environment m_env;
    std::unique_ptr<platform::Profile> m_profile;
    std::unique_ptr<platform::Prompt> m_prompt;
    platform::CInstanceLock m_instanceLock;
    std::unique_ptr<platform::CModalCursor> m_modalCursor;
    std::unique_ptr<platform::CProgressDlg> m_progress;
    std::unique_ptr<CDeployDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    std::vector<std::string> m_recentFiles;
};

} // namespace app
