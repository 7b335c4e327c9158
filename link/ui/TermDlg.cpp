/*
 * Runs a serial terminal on two threads that share the link and the log file. The first show
 * starts a reader thread, which polls the link with a timeout, queues received bytes to the
 * console on the GUI thread and writes them to the log. Commands, files and breaks are sent from
 * the GUI thread, mostly through the console, which formats and echoes them. The atomic flags
 * m_running and m_logging carry requests to the reader, while m_logLock guards the file handle
 * itself. Both ways of closing the dialog go through StopReader, and the dialog stays open while
 * the reader has not ended.
 */
#include "link/ui/TermDlg.h"

#include "link/QzComm.h"
#include "link/ui/TermREdit.h"
#include "platform/Prompt.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace devlink {

namespace {

constexpr uint32_t kReadChunk = 1024;
constexpr char kBreakFailed[] = "Serial port communication error!\rCheck port number and baud rate.";

QString Id(int id)
{
    return QString::number(id);
}

template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(Id(id));
    return widget;
}

// The comparison is exact and case sensitive, so only a lower-case ".txt" selects sending line by
// line.
bool IsTextFile(const std::string& path)
{
    return std::filesystem::path(path).extension() == ".txt";
}

std::string ChooseWithDialog(QWidget* parent, bool save)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt appends this suffix when the chosen name has no extension, so "run1" becomes
        // "run1.log".
        dialog.setDefaultSuffix("log");
        dialog.setNameFilters({"Log Files (*.log)", "All Files (*.*)"});
    } else {
        dialog.setWindowTitle("Open command file");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({"Command Files (*.qzc *.txt)", "All Files (*.*)"});
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

CTermDlg::CTermDlg(CQzComm* link, platform::Prompt* prompt, QWidget* parent)
    : QDialog(parent), m_link(link), m_prompt(prompt), m_resize(this),
      m_chooseFile([this](bool save) { return ChooseWithDialog(this, save); })
{
    setObjectName(Id(resources::IDD_TERMINAL));
    setWindowTitle("Terminal");
    auto* grid = new QGridLayout(this);
    m_console = Named(new CTermREdit(this), resources::IDC_TERM_CONSOLE);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(10);
    m_console->setFont(fixed);
    m_console->SetLink(link);
    auto* clear = Named(new QPushButton("&Clear All", this), resources::IDC_TERM_CLEAR);
    auto* commandFile = Named(new QPushButton("Command &file...", this), resources::IDC_TERM_COMMAND_FILE);
    auto* sendBreak = Named(new QPushButton("Send &Break", this), resources::IDC_TERM_BREAK);
    m_logButton = Named(new QPushButton("&Log file...", this), resources::IDC_TERM_LOG_FILE);
    m_command = Named(new QLineEdit(this), resources::IDC_TERM_COMMAND);
    auto* label = Named(new QLabel("C&ommand:", this), resources::IDC_TERM_COMMAND_LABEL);
    label->setBuddy(m_command);
    m_binary = Named(new QCheckBox("B&inary mode", this), resources::IDC_TERM_BINARY);
    m_echo = Named(new QCheckBox("&Echo on", this), resources::IDC_TERM_ECHO);
    m_hex = Named(new QCheckBox("&Hex commands", this), resources::IDC_TERM_HEX);
    auto* send = Named(new QPushButton("&Send", this), resources::IDC_TERM_SEND);
    auto* done = Named(new QPushButton("&Done", this), 1); // IDOK
    // Push buttons in a QDialog are auto-default, so Enter in the command line would also click
    // one of them. With that off, Enter reaches only OnSend through returnPressed.
    for (QPushButton* b : {clear, commandFile, sendBreak, m_logButton, send, done})
        b->setAutoDefault(false);

    grid->addWidget(m_console, 0, 0, 1, 6);
    grid->addWidget(label, 1, 0);
    grid->addWidget(m_command, 1, 1, 1, 4);
    grid->addWidget(send, 1, 5);
    grid->addWidget(m_binary, 2, 0);
    grid->addWidget(m_echo, 2, 1);
    grid->addWidget(m_hex, 2, 2);
    grid->addWidget(clear, 3, 0);
    grid->addWidget(commandFile, 3, 1);
    grid->addWidget(sendBreak, 3, 2);
    grid->addWidget(m_logButton, 3, 3);
    grid->addWidget(done, 3, 5);

    connect(clear, &QPushButton::clicked, this, [this] {
        m_console->clear();
        m_console->setFocus();
    });
    // The hex display works out its position from the length of the last line, so text and hex
    // dump cannot share a line. Changing the mode therefore starts with an empty console.
    connect(m_binary, &QCheckBox::toggled, this, [this] {
        ReadControls();
        m_console->clear();
    });
    connect(m_echo, &QCheckBox::toggled, this, [this] { ReadControls(); });
    connect(m_hex, &QCheckBox::toggled, this, [this] {
        ReadControls();
        m_command->setFocus();
    });
    connect(send, &QPushButton::clicked, this, &CTermDlg::OnSend);
    connect(m_command, &QLineEdit::returnPressed, this, &CTermDlg::OnSend);
    connect(sendBreak, &QPushButton::clicked, this, &CTermDlg::OnSendBreak);
    connect(m_logButton, &QPushButton::clicked, this, &CTermDlg::OnLogFile);
    connect(commandFile, &QPushButton::clicked, this, &CTermDlg::OnCommandFile);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

// Covers destruction without a prior successful StopReader. Destroying a joinable std::thread
// terminates the program, and the reader uses members of this object, so the wait here has no time
// limit.
CTermDlg::~CTermDlg()
{
    m_running = false;
    if (m_reader.joinable())
        m_reader.join();
}

// The console works from its own copies of the three modes. Sending a command or a file refreshes
// them first, so the console acts on what the boxes show.
void CTermDlg::ReadControls()
{
    m_console->m_binary = m_binary->isChecked();
    m_console->m_echo = m_echo->isChecked();
    m_console->m_hexCommands = m_hex->isChecked();
}

void CTermDlg::Tell(const std::string& text)
{
    if (m_prompt)
        m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Error);
}

void CTermDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing the dialog again after it was hidden must not register the controls twice or assign
    // a new thread over a running one.
    if (!m_started) {
        m_started = true;
        m_resize.AddControl(resources::IDC_TERM_CONSOLE, 0, 0, 1, 1);
        m_resize.AddControl(resources::IDC_TERM_COMMAND, 0, 1, 1, 1);
        for (int id : {resources::IDC_TERM_SEND, 1})
            m_resize.AddControl(id, 1, 1, 1, 1);
        for (int id : {resources::IDC_TERM_CLEAR, resources::IDC_TERM_COMMAND_FILE, resources::IDC_TERM_BREAK,
                       resources::IDC_TERM_LOG_FILE, resources::IDC_TERM_COMMAND_LABEL, resources::IDC_TERM_BINARY,
                       resources::IDC_TERM_ECHO, resources::IDC_TERM_HEX})
            m_resize.AddControl(id, 0, 1, 0, 1);
        m_resize.Init();
        StartReader();
    }
    m_console->setFocus();
    m_console->moveCursor(QTextCursor::End);
}

void CTermDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_resize.OnSize();
}

void CTermDlg::StartReader()
{
    // Must be set before the thread starts, or its loop could end at once. The promise and its
    // future are also made first, because the thread fulfils the promise as its last step.
    m_running = true;
    if (m_statusPane)
        m_statusPane("Connected");
    m_link->EnableCommEvent(0, 0, nullptr, 0);
    m_readerEnded = std::promise<void>();
    m_readerEnd = m_readerEnded.get_future();
    m_reader = std::thread(&CTermDlg::ReaderThread, this);
}

void CTermDlg::ReaderThread()
{
    m_link->PurgeInput();
    std::vector<uint8_t> buffer(kReadChunk);
    while (m_running) {
        {
            // Logging is switched off by clearing m_logging only; the file is closed here, between
            // two reads. Because a read waits at most about kReadTimeoutMs, this happens soon even
            // when nothing arrives.
            std::lock_guard lock(m_logLock);
            if (!m_logging && m_log) {
                std::fclose(m_log);
                m_log = nullptr;
            }
        }
        uint32_t got = 0;
        // A failed read and a timeout are treated alike: the loop goes round to look at m_running
        // and the log again.
        if (!m_link->Read(buffer.data(), kReadChunk, kReadTimeoutMs, &got) || got == 0)
            continue;
        // The byte array owns a copy, because the next read overwrites the buffer while the queued
        // call may still be waiting.
        QByteArray bytes(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(got));
        // Widgets may be touched only on the GUI thread. The call is queued rather than blocking
        // because StopReader holds up that thread while it waits for this one, and a blocking call
        // would keep the reader from ending.
        QMetaObject::invokeMethod(
            m_console,
            [console = m_console, bytes] {
                console->AppendText(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                    static_cast<size_t>(bytes.size()), CTermREdit::kReceived);
            },
            Qt::QueuedConnection);
        std::lock_guard lock(m_logLock);
        // The log gets the raw bytes, whichever display mode the console uses.
        if (m_logging && m_log)
            std::fwrite(buffer.data(), 1, got, m_log);
    }
    m_link->DisableCommEvent();
    {
        std::lock_guard lock(m_logLock);
        if (m_log)
            std::fclose(m_log);
        m_log = nullptr;
        m_logging = false;
    }
    // Comes after the log is closed and comm events are disabled, so whoever sees the future ready
    // knows that this work is done.
    m_readerEnded.set_value();
}

// Without a running reader this succeeds at once, so it can be called repeatedly. The wait of 2000
// ms leaves room for one read timeout of 1000 ms. If it still runs out, m_running stays false, so
// the reader ends when it can and a later attempt to close succeeds.
bool CTermDlg::StopReader()
{
    if (!m_reader.joinable())
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_running = false;
    if (m_statusPane)
        m_statusPane("Disconnected");
    const bool ended = m_readerEnd.wait_for(std::chrono::milliseconds(kStopWaitMs)) == std::future_status::ready;
    if (ended)
        m_reader.join();
    QApplication::restoreOverrideCursor();
    return ended;
}

void CTermDlg::done(int result)
{
    if (StopReader())
        QDialog::done(result);
}

// Decides without the base class, whose handler would go through reject() and done().
void CTermDlg::closeEvent(QCloseEvent* event)
{
    if (StopReader())
        event->accept();
    else
        event->ignore();
}

void CTermDlg::OnSend()
{
    ReadControls();
    m_console->SendCommand(m_command->text().toStdString());
    m_command->setFocus();
}

void CTermDlg::OnSendBreak()
{
    m_link->DrainInput(kDrainMs);
    // Break mode 0 holds the line in the break state for kLineBreakMs; other modes use the link's
    // soft break.
    const bool ok = m_link->m_breakMode == 0 ? m_link->SendLineBreak(kLineBreakMs) : m_link->SendSoftBreak();
    if (!ok)
        Tell(kBreakFailed);
    m_console->setFocus();
}

void CTermDlg::OnLogFile()
{
    if (m_logging) {
        m_logging = false; // the reader closes the file at its next pass
        setWindowTitle("Terminal");
        m_logButton->setText("Log file...");
    } else {
        ReadControls();
        const std::string path = m_chooseFile(true);
        if (!path.empty()) {
            std::lock_guard lock(m_logLock);
            // When logging is stopped and restarted quickly, the reader may not have closed the
            // previous file yet, so it is closed here before the handle is replaced.
            if (m_log)
                std::fclose(m_log);
            m_log = std::fopen(path.c_str(), "wbe");
            if (m_log) {
                m_logName = path;
                m_logging = true;
            }
        }
        // A chosen path with m_logging still false means that the open failed. After a cancelled
        // chooser neither branch applies, and the title and button stay as they were.
        if (!path.empty() && !m_logging) {
            m_logName.clear();
            Tell("Failed to open file!");
        } else if (m_logging) {
            setWindowTitle(QString("Terminal - %1").arg(QString::fromStdString(m_logName)));
            m_logButton->setText("Stop logging");
        }
    }
    m_console->setFocus();
}

void CTermDlg::OnCommandFile()
{
    ReadControls();
    const std::string path = m_chooseFile(false);
    if (path.empty())
        return;
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) {
        Tell(path + "File not found.");
        return;
    }
    // Three ways to send: a .txt file goes line by line in either mode, another file goes out
    // whole in binary mode, and otherwise only its first line is sent as a command.
    if (IsTextFile(path)) {
        std::fclose(file);
        SendTextFile(path);
    } else if (m_console->m_binary) {
        SendBinaryFile(file);
        std::fclose(file);
    } else {
        std::fclose(file);
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_console->SendCommand(line);
    }
    m_console->setFocus();
}

void CTermDlg::SendTextFile(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The line end has to be added because SendCommand appends none. With hex commands on, it
        // is dropped again as it holds no hex digits.
        m_console->SendCommand(line + "\r\n");
        // This loop occupies the GUI thread, so the replies queued by the reader appear only when
        // events are processed here. The pause then spaces the lines.
        QApplication::processEvents();
        m_link->GetClock().Sleep(kCommandFilePauseMs);
    }
}

// A binary command file goes out unchanged, one send buffer at a time.
void CTermDlg::SendBinaryFile(std::FILE* file)
{
    std::vector<uint8_t> piece(CTermREdit::kSendBufferSize);
    size_t n = 0;
    // A file of 300000 bytes goes out as 132000, 132000 and 36000. The first failed write ends the
    // transfer, and nothing is echoed.
    while ((n = std::fread(piece.data(), 1, piece.size(), file)) > 0)
        if (!m_console->SendBytes(piece.data(), n))
            break;
}

} // namespace devlink
