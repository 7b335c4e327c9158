#pragma once

#include "platform/qt/Resize.h"

#include <QDialog>

#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace platform {
class Prompt;
}

namespace devlink {
class CQzComm;
class CTermREdit;

// "Terminal": the user talks to the instrument by hand over the link's
// port. A reader thread shows what arrives and may log it to a file;
// command lines, command files and a break go out.
class CTermDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr uint32_t kReadTimeoutMs = 1000;
    static constexpr uint32_t kStopWaitMs = 2000;
    static constexpr uint32_t kCommandFilePauseMs = 250;
    static constexpr uint32_t kDrainMs = 3000;
    static constexpr uint32_t kLineBreakMs = 500;

    // Asks for a file: to save (the log) or to open (a command file); empty when cancelled.
    using FileChooser = std::function<std::string(bool save)>;
    // Shows a text in the main window's status pane.
    using StatusPane = std::function<void(const std::string&)>;

    CTermDlg(CQzComm* link, platform::Prompt* prompt, QWidget* parent = nullptr);
    ~CTermDlg() override;

    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void SetStatusPane(StatusPane pane) { m_statusPane = std::move(pane); }
    CTermREdit* Console() const { return m_console; }

    void OnSend();
    void OnSendBreak();
    void OnLogFile();
    void OnCommandFile();
    // Ends the reader; false when it did not end in time.
    bool StopReader();
    bool IsLogging() const { return m_logging; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartReader();
    void ReaderThread();
    void ReadControls();
    void SendTextFile(const std::string& path);
    void SendBinaryFile(std::FILE* file);
    void Tell(const std::string& text);

    CQzComm* m_link;
    platform::Prompt* m_prompt;
    CTermREdit* m_console;
    QLineEdit* m_command;
    QCheckBox* m_binary;
    QCheckBox* m_echo;
    QCheckBox* m_hex;
    QPushButton* m_logButton;
    platform::CResize m_resize;
    FileChooser m_chooseFile;
    StatusPane m_statusPane;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_logging{false};
    // the log is opened, written and closed under it, by the reader and by "Log file..."
    std::mutex m_logLock;
    std::FILE* m_log = nullptr;
    std::string m_logName;
    std::thread m_reader;
    std::promise<void> m_readerEnded;
    std::future<void> m_readerEnd;
    bool m_started = false;
};

} // namespace devlink
