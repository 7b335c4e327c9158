/*
 * Builds the main window around one document and carries traffic both ways. The document calls in
 * to change status panes, charts and timers; link messages, timer ticks and window events go out
 * as calls on the document or as router commands. The panes read their data through one shared
 * CDocChartSource. The lower pane holds either the charts or the tests, so code that refreshes
 * m_lower or m_probe first checks that it exists. Timer 1 drives automatic starts and the modem
 * interval, timer 2 a single delayed clock resync, and both hold back while a command is running.
 */
#include "app/MainFrame.h"

#include "app/CmdLineInfo.h"
#include "app/DeployDoc.h"
#include "app/DeployView.h"
#include "app/DocChartSource.h"
#include "displays/DataTabbedView.h"
#include "displays/GraphTabbedView.h"
#include "displays/ProfileListView.h"
#include "displays/SingleSweepView.h"
#include "link/LinkMessages.h"
#include "platform/qt/DialogKit.h"
#include "platform/qt/QtFont.h"
#include "platform/qt/QtMessageTarget.h"
#include "resources/Commands.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace app {

namespace cmd = resources::cmd;

namespace {

// Pixels, by pane index. For pane 0 the value is the least width; for the others SetStatusText
// uses it as the most they may insist on.
constexpr int kPaneWidths[CMainFrame::kPaneCount] = {100, 300, 300, 320};
// Four updates a second, which bounds how long a toolbar button can lag behind its command's rule.
constexpr int kCommandUpdateMs = 250;

// The lowest byte is red and the third is blue, the reverse of the usual RGB notation: 0x0000FF
// gives pure red, the background OnCommError asks for.
QColor FromColorRef(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// A pane of the status bar: its whole text, drawn shortened in the middle when
// the bar gives it less room than the text needs, so that panes never overlap.
class CStatusPane final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (fontMetrics().horizontalAdvance(text()) <= contentsRect().width()) {
            QLabel::paintEvent(event);
            return;
        }
        // Goes past QLabel's painting to draw the frame alone; QLabel would also draw the full
        // text beneath the shortened one. text() itself is never cut, so StatusText still returns
        // all of it.
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
        style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

int64_t NowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

CMainFrame::CMainFrame(CDeployDoc& doc, const CCmdLineInfo& options, std::string versionText, QWidget* parent)
    : QMainWindow(parent), m_doc(doc), m_options(options), m_commands(new CCommandRouter(this)),
      m_chartSource(std::make_unique<CDocChartSource>(doc)),
      m_target(std::make_unique<platform::QtMessageTarget>(
          [this](const platform::Message& message) { return OnMessage(message); }, this)),
      m_timer2(new QTimer(this)), m_timer1(new QTimer(this))
{
    setObjectName(platform::Id(resources::IDR_MAINFRAME));
    // Shortens a leading "Version X" to "vX"; 8 is the length of "Version " with its space. The
    // search is anchored at position 0, so the word further along leaves the text unchanged.
    m_shortVersion = versionText.rfind("Version ", 0) == 0 ? "v" + versionText.substr(8) : versionText;
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    CreateMenus();
    CreateToolbar();
    CreatePlaybackToolbar();
    CreateStatusBar();
    CreatePanes();
    RegisterFrameCommands();
    m_lastResync = NowSeconds();
    m_timer2->setSingleShot(true);
    connect(m_timer2, &QTimer::timeout, this, [this] {
        if (!m_commands->IsCommandRunning())
            m_doc.ResyncClock();
        // Noted even when a running command kept the resync from happening, so the next delay is
        // reckoned from this attempt and not from the last success.
        m_lastResync = NowSeconds();
    });
    // The toolbar's buttons follow the commands' rules, as the menus do when they open.
    auto* idleUpdate = new QTimer(this);
    connect(idleUpdate, &QTimer::timeout, m_commands, &CCommandRouter::UpdateAll);
    idleUpdate->start(kCommandUpdateMs);
    connect(m_timer1, &QTimer::timeout, this, [this] {
        // The first delay may differ from the period, so the timer starts with the first and
        // changes over here on its first tick. With StartTimer1(0, 5000, ...) it fires at once and
        // then every 5 seconds.
        if (m_timer1->interval() != m_timer1Period)
            m_timer1->setInterval(m_timer1Period);
        OnTimer1();
    });
    resize(1024, 720);
}

CMainFrame::~CMainFrame()
{
    m_timer2->stop();
    m_timer1->stop();
    m_automaticStart = false;
    // the panes read the document through the chart source, a member that
    // goes before the window's children would
    delete m_splitter;
    // Other methods test m_upper before using it, so it must not keep pointing at the deleted pane
    // while the rest of the window is torn down.
    m_upper = nullptr;
}

platform::MessageTarget& CMainFrame::Target()
{
    return *m_target;
}

// ---- status bar

void CMainFrame::CreateStatusBar()
{
    statusBar()->setObjectName(platform::Id(resources::IDW_STATUS_BAR));
    for (int pane = 0; pane < kPaneCount; ++pane) {
        auto* label = new CStatusPane(statusBar());
        label->setObjectName(QStringLiteral("pane%1").arg(pane));
        label->setMinimumWidth(kPaneWidths[pane]);
        label->setAutoFillBackground(true);
        // Only pane 0 has a stretch factor, so it takes whatever width the other panes leave over.
        statusBar()->addWidget(label, pane == 0 ? 1 : 0);
        m_panes[static_cast<size_t>(pane)] = label;
    }
    SetStatusText(kPaneConnection, "Disconnected");
    SetStatusText(kPanePort, "COM1 - 9600");
}

// An index outside the panes is ignored. In pane 1, a text 80 pixels wide asks for 83, while one
// 500 wide asks for no more than 300 and is drawn shortened if the bar gives it too little. Pane 0
// asks for at least 100 and grows with its text. The tooltip carries the full text in either case.
void CMainFrame::SetStatusText(int pane, const std::string& text)
{
    if (pane < 0 || pane >= kPaneCount)
        return;
    QLabel* label = StatusPane(pane);
    const QString value = QString::fromStdString(text);
    const int width = label->fontMetrics().horizontalAdvance(value) + 3;
    // widened to the text where the bar has room; never wider than its own
    // width when it has not, so a long path cannot push the others over each other
    label->setMinimumWidth(pane == 0 ? std::max(width, kPaneWidths[0]) : std::min(width, kPaneWidths[pane]));
    label->setText(value);
    label->setToolTip(value);
    // A plain message drops the colours an earlier ShowColouredStatus left on this pane.
    if (pane == kPaneMessage)
        label->setStyleSheet({});
}

void CMainFrame::ShowColouredStatus(const std::string& text, uint32_t textColour, uint32_t backColour)
{
    // Must come before the style is set, because SetStatusText clears the style sheet of the
    // message pane.
    SetStatusText(kPaneMessage, text);
    StatusPane(kPaneMessage)
        ->setStyleSheet(QStringLiteral("color: %1; background-color: %2;")
                            .arg(FromColorRef(textColour).name(), FromColorRef(backColour).name()));
}

QString CMainFrame::StatusText(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? StatusPane(pane)->text() : QString();
}

// ---- panes

void CMainFrame::CreatePanes()
{
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_upperSplitter = new QSplitter(Qt::Horizontal, m_splitter);
    m_upper = new displays::CDataTabbedView(m_chartSource.get(), m_upperSplitter);
    m_log = new CDeployView(m_upperSplitter);
    ConnectLogView();
    m_upperSplitter->setStretchFactor(0, 3);
    m_upperSplitter->setStretchFactor(1, 2);
    m_lower = new displays::CGraphTabbedView(m_chartSource.get(), m_splitter);
    m_lowerPaneKind = kLowerPaneCharts;
    m_splitter->setChildrenCollapsible(false);
    // Lets eventFilter see the splitter's first real size; until then the height requested below
    // can only be remembered.
    m_splitter->installEventFilter(this);
    setCentralWidget(m_splitter);
    SetUpperPane(kUpperPaneHeight, kUpperPaneMinimum);
}

int CMainFrame::UpperPaneHeight() const
{
    // While a height is still waiting to be applied, the splitter's own sizes do not reflect it,
    // so the requested value is reported instead.
    return m_upperHeightPending ? m_upperHeight : m_splitter->sizes().value(0);
}

// The height is raised to the minimum if it is smaller. On a visible splitter it applies at once:
// with 600 pixels in all, a handle of 5 and 200 asked for, the lower pane gets 395, and never less
// than 1. On a hidden one it waits for eventFilter.
void CMainFrame::SetUpperPane(int height, int minimum)
{
    m_upperSplitter->setMinimumHeight(std::max(minimum, 0));
    m_upperHeight = std::max(height, minimum);
    m_upperHeightPending = !m_splitter->isVisible();
    if (!m_upperHeightPending)
        m_splitter->setSizes(
            {m_upperHeight, std::max(m_splitter->height() - m_splitter->handleWidth() - m_upperHeight, 1)});
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A splitter shares out its first size by ratio; the upper pane's
    // height is set once the splitter knows its own.
    if (watched == m_splitter && event->type() == QEvent::Resize && m_upperHeightPending && m_splitter->height() > 0) {
        // Cleared so that the request is applied just once; later resizes must not undo a split
        // the user has dragged.
        m_upperHeightPending = false;
        m_splitter->setSizes(
            {m_upperHeight, std::max(m_splitter->height() - m_splitter->handleWidth() - m_upperHeight, 1)});
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ConnectLogView()
{
    ApplyLogScheme();
    // The document keeps this callback and can outlive the view, hence the guarded pointer. False
    // tells the caller that the line was not shown.
    m_doc.m_appendLogText = [log = QPointer<CDeployView>(m_log)](const std::string& line, uint32_t colour) {
        if (!log)
            return false;
        log->AppendText(line, colour);
        return true;
    };
    m_log->m_onClearLogFile = [this] { m_doc.ClearLogFile(); };
    m_log->m_onFormat = [this] {
        bool ok = false;
        // Starts the dialog from the saved font, or from the view's present font if the saved one
        // cannot be converted. Cancelling leaves both the setting and the view as they were.
        const QFont current = platform::ToQFont(m_doc.m_settings.m_logFont).value_or(m_log->font());
        const QFont chosen = QFontDialog::getFont(&ok, current, this);
        if (!ok)
            return;
        m_doc.m_settings.m_logFont = platform::ToLogFont(chosen);
        m_log->SetViewFont(m_doc.m_settings.m_logFont);
    };
}

void CMainFrame::RedrawCharts()
{
    if (m_lower)
        m_lower->RedrawAll();
}

void CMainFrame::RunLater(int id, int ms, std::function<void()> task)
{
    // At most one timer exists per id, so a new request replaces the waiting one and its task
    // never runs.
    CancelLater(id);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id, task = std::move(task)] {
        // The entry is removed before the task runs, so the task can call RunLater with the same
        // id without its new timer being cancelled afterwards. The running lambda belongs to the
        // old timer and survives because that timer is only deleted later.
        CancelLater(id);
        task();
    });
    m_later[id] = timer;
    timer->start(ms);
}

void CMainFrame::CancelLater(int id)
{
    const auto it = m_later.find(id);
    if (it == m_later.end())
        return;
    // deleteLater acts only when control is back in the event loop, so the timer is stopped first
    // to keep it from firing until then.
    it->second->stop();
    it->second->deleteLater();
    m_later.erase(it);
}

void CMainFrame::ShowLowerPane(int kind)
{
    // Asking for the holder already shown, or for an unknown one, changes nothing, so the existing
    // charts keep their contents.
    if (kind == m_lowerPaneKind || (kind != kLowerPaneTests && kind != kLowerPaneCharts))
        return;
    QWidget* old = m_splitter->widget(1);
    // Read before the exchange and put back after it, so that swapping holders does not move the
    // divider.
    const QList<int> sizes = m_splitter->sizes();
    QWidget* pane = nullptr;
    if (kind == kLowerPaneTests) {
        m_probe = new displays::CTestTabbedView(m_chartSource.get());
        pane = m_probe;
    } else {
        m_lower = new displays::CGraphTabbedView(m_chartSource.get());
        pane = m_lower;
    }
    // Index 1 is the lower pane. The splitter takes ownership of the new widget and gives up the
    // old one without deleting it, so it has to be deleted here.
    m_splitter->replaceWidget(1, pane);
    delete old; // clears the other holder's pointer
    m_splitter->setSizes(sizes);
    pane->show();
    pane->setFocus();
    m_lowerPaneKind = kind;
}

// Qt stacks override cursors, so each call with true needs exactly one with false; the document's
// WaitCursor pairs them by ending itself only once.
void CMainFrame::SetWaitCursor(bool on)
{
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void CMainFrame::UpdateAllViews(int hint)
{
    if (m_upper)
        m_upper->UpdateAllViews(hint);
    if (m_lower)
        m_lower->update();
    if (m_probe)
        m_probe->update();
}

void CMainFrame::UpdateWindow()
{
    repaint();
}

void CMainFrame::EnsureWidth(bool widen)
{
    if (!widen || isMinimized() || isMaximized() || width() >= kMinimumWideWidth)
        return;
    resize(kMinimumWideWidth, height());
}

void CMainFrame::UpdateActiveView()
{
    if (m_upper)
        m_upper->UpdateActiveView();
}

void CMainFrame::UpdateProfileViews()
{
    if (m_lower)
        m_lower->UpdateProfileViews();
}

void CMainFrame::UpdateSensorViews()
{
    if (m_lower)
        m_lower->UpdateSensorViews();
}

void CMainFrame::UpdateWaveViews()
{
    if (m_lower)
        m_lower->UpdateWaveViews();
}

void CMainFrame::UpdateProbeViews()
{
    if (m_probe)
        m_probe->UpdateProbeViews();
}

void CMainFrame::SetChartTimeSpan(int seconds)
{
    if (!m_lower)
        return;
    m_lower->SetTimeSpan(seconds);
    // False keeps the charts' present colours; ApplyColorScheme passes true to have them taken
    // anew.
    m_lower->SetupCharts(false);
}

void CMainFrame::ApplyColorScheme()
{
    if (m_probe)
        m_probe->ApplyColors();
    if (m_lower)
        m_lower->SetupCharts(true);
    ApplyLogScheme();
    UpdateAllViews(0);
    update();
}

void CMainFrame::ApplyLogScheme()
{
    const ColorScheme& colours = m_doc.GetColorScheme();
    m_log->SetColours(colours[ColorScheme::kBackground], colours[ColorScheme::kLogText],
                      colours[ColorScheme::kPlainText]);
    m_log->SetViewFont(m_doc.m_settings.m_logFont);
}

void CMainFrame::RestartModemTimer(bool on)
{
    StopTimer1();
    // Automatic start is off, so the very first tick already checks the modem interval instead of
    // only marking its beginning.
    if (on)
        StartTimer1(kModemTickMs, kModemTickMs, false);
}

void CMainFrame::StopAutomaticStart()
{
    StopTimer1();
    m_automaticStart = false;
}

void CMainFrame::RescaleAnalogCharts()
{
    if (m_lower)
        if (displays::CSingleSweepView* analog = m_lower->Sweep(displays::kSweepAnalogInputs)) {
            // The scales are taken from the settings before the chart is set up again, since the
            // set-up builds on them.
            analog->UpdateAnalogScales();
            analog->SetupChart(false);
        }
    if (m_upper && m_upper->currentWidget()) {
        m_upper->currentWidget()->raise();
        m_upper->currentWidget()->update();
    }
}

void CMainFrame::RestartCharts(int seconds)
{
    if (!m_lower)
        return;
    m_lower->SetTimeSpan(seconds);
    m_lower->RedrawAll();
}

void CMainFrame::ClearCharts()
{
    if (m_lower)
        m_lower->ClearAll();
}

// ---- title

QString CMainFrame::DecoratedTitle(const QString& title) const
{
    const QString version = QString::fromStdString(m_shortVersion);
    // The version is added only if the title does not contain it yet, so applying this twice gives
    // the same title as applying it once.
    return title.contains(version) ? title : title + QStringLiteral(" - ") + version;
}

// Whatever follows an earlier occurrence of the suffix is cut off, so repeated calls do not pile
// up: with suffix " [A]", "Plan [A] - vX" becomes "Plan [A]", and changeEvent then adds the
// version again. A title without the suffix simply gets it at the end.
void CMainFrame::SetTitleSuffix(const std::string& suffix)
{
    QString title = windowTitle();
    const QString tail = QString::fromStdString(suffix);
    const int at = title.indexOf(tail);
    title = at >= 0 ? title.left(at) + tail : title + tail;
    setWindowTitle(title);
}

void CMainFrame::changeEvent(QEvent* event)
{
    // Every title that is set gets the version, however it was set.
    if (event->type() == QEvent::WindowTitleChange && !m_decoratingTitle) {
        const QString decorated = DecoratedTitle(windowTitle());
        if (decorated != windowTitle()) {
            // Setting the title sends another title-change event from within this one; the flag
            // keeps that nested event from decorating again.
            m_decoratingTitle = true;
            setWindowTitle(decorated);
            m_decoratingTitle = false;
        }
    }
    QMainWindow::changeEvent(event);
}

// ---- messages

void CMainFrame::SetRelay(uint32_t messageId, Relay relay)
{
    m_relays[messageId] = std::move(relay);
}

intptr_t CMainFrame::OnMessage(const platform::Message& message)
{
    // A relay set for a message replaces the built-in handling entirely, and its result is
    // returned as is. An empty relay counts as none.
    if (const auto it = m_relays.find(message.id); it != m_relays.end() && it->second)
        return it->second(message);
    switch (message.id) {
    case WM_RESUME_COLLECTION:
        return OnResumeCollection();
    case devlink::WM_RECORD_ARRIVED:
        return OnRecordArrived(message);
    case devlink::WM_COMM_ERROR:
        return OnCommError(message);
    case devlink::WM_LOG_TEXT:
        return OnLogText(message);
    case devlink::WM_AUX_RECORD:
        return OnAuxRecord(message);
    case devlink::WM_PLAYBACK_END:
        return OnPlaybackEnd();
    default:
        return 0;
    }
}

intptr_t CMainFrame::OnResumeCollection()
{
    if (m_doc.m_bCollecting)
        return 1;
    const int32_t baudSearch = m_doc.m_link.m_autoConnect;
    // The setting is switched off for this one Connect and restored below, whatever state the link
    // ends up in.
    m_doc.m_link.m_autoConnect = 0;
    m_doc.Connect(true, true, false);
    m_doc.m_bResumed = true;
    const int16_t state = m_doc.m_link.GetStateValue();
    if (state == 1 || state == 4 || state == 5) {
        SetStatusText(kPaneConnection, "Resuming...");
        // Queued, so collection starts only after this handler has returned and m_autoConnect has
        // its old value back.
        QTimer::singleShot(0, this, [this] { m_commands->Execute(cmd::kStartDataCollection); });
    }
    m_doc.m_link.m_autoConnect = baudSearch;
    return 1;
}

intptr_t CMainFrame::OnRecordArrived(const platform::Message& message)
{
    if (!m_doc.m_bCollecting && !m_doc.m_bPlayingBack)
        return 0;
    // Only the low byte of wParam is the record's id; any higher bits are dropped.
    const int recordId = static_cast<int>(message.wParam & 0xFF);
    m_doc.OnDataArrived(recordId);
    // Playback ends here, since a clock resync concerns only live collection with companion
    // recording.
    if (!m_doc.m_bCollecting || !m_doc.m_bCompanionRecording)
        return 1;

    // The document decides from the record, the seconds since the last attempt and the interval in
    // minutes; a result of zero or less means no resync now.
    const int delayMs = m_doc.ResyncDelayMs(recordId, NowSeconds() - m_lastResync, m_resyncIntervalMinutes);
    if (delayMs > 0)
        StartTimer2(delayMs);
    return 1;
}

intptr_t CMainFrame::OnCommError(const platform::Message& message)
{
    if (message.lParam == 0)
        return 0;
    const int code = static_cast<int>(message.lParam);
    std::string text = CDeployDoc::CommErrorText(code);
    if (message.wParam != 0)
        text += " [" + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString() + "]";
    m_doc.OnCommError(code);
    // Comes after the document's own handler, so a plain status message set there cannot replace
    // the white-on-red error text.
    ShowColouredStatus(text, 0xFFFFFF, 0x0000FF);
    return 1;
}

intptr_t CMainFrame::OnLogText(const platform::Message& message)
{
    if (message.text.empty())
        return 0;
    const ColorScheme& colours = m_doc.GetColorScheme();
    // A non-zero wParam both asks for a date on the line and selects the log colour; undated lines
    // use the plain colour.
    const bool dated = message.wParam != 0;
    m_doc.LogText(message.text, dated ? colours[ColorScheme::kLogText] : colours[ColorScheme::kPlainText], dated);
    return 1;
}

intptr_t CMainFrame::OnAuxRecord(const platform::Message& message)
{
    if (!m_doc.m_bCollecting)
        return 0;
    // Two 16-bit values travel in one parameter: 0x00030102 is passed on as 3 and 258. Going
    // through an unsigned type keeps a set top bit from becoming a negative first value.
    const auto packed = static_cast<uint32_t>(message.lParam);
    m_doc.OnAuxDataArrived(static_cast<int>(packed >> 16), static_cast<int>(packed & 0xFFFF));
    return 1;
}

intptr_t CMainFrame::OnPlaybackEnd()
{
    m_doc.StopPlayback();
    return 1;
}

// ---- timers

void CMainFrame::StartTimer1(int firstMs, int periodMs, bool automaticStart)
{
    // never a zero period: such a timer would fire on every turn of the event loop
    m_timer1Period = std::max(periodMs, 1000);
    // Uses the first delay only, with a negative one taken as zero; the period stored above takes
    // over after the first tick.
    m_timer1->start(std::max(firstMs, 0));
    m_automaticStart = automaticStart;
}

void CMainFrame::StopTimer1()
{
    m_timer1->stop();
}

bool CMainFrame::IsTimer1Running() const
{
    return m_timer1->isActive();
}

int CMainFrame::Timer1IntervalMs() const
{
    return m_timer1->interval();
}

void CMainFrame::OnTimer1()
{
    // A link command keeps the window alive while it runs; the timer waits its turn.
    if (m_commands->IsCommandRunning())
        return;
    // With either command-line option set, each tick asks for a start until the document reports
    // m_bAutoStarted, and the modem interval is not looked at before then. m_bD selects the start
    // command that includes the recorder.
    if ((m_options.m_bS || m_options.m_bR) && !m_doc.m_bAutoStarted) {
        const uint32_t start = m_options.m_bD ? cmd::kStartWithRecorder : cmd::kStartDataCollection;
        QTimer::singleShot(0, this, [this, start] { m_commands->Execute(start); });
        return;
    }
    // After a timed start was set up, the first tick only marks where the modem interval begins;
    // counting starts with the next one.
    if (m_automaticStart) {
        m_automaticStart = false;
        m_modemIntervalStart = NowSeconds();
        return;
    }
    // The interval is in minutes, so a setting of 5 is reached after 300 seconds; widening before
    // the multiplication keeps large settings from overflowing.
    if (NowSeconds() - m_modemIntervalStart >= static_cast<int64_t>(m_doc.m_settings.m_interval) * 60) {
        m_doc.m_bModemIntervalElapsed = true;
        // Only here does the interval begin again. Otherwise its start stays put, and every later
        // tick finds it elapsed and raises the flag once more.
        if (QString::fromStdString(m_doc.m_settings.m_number).compare(QStringLiteral("hnHo"), Qt::CaseInsensitive) ==
                0 &&
            m_doc.m_bModemRestart)
            m_modemIntervalStart = NowSeconds();
    }
}

void CMainFrame::StartTimer2(int delayMs)
{
    // A new request replaces a pending one, so at most one resync is waiting at any time.
    m_timer2->stop();
    m_timer2->start(std::max(delayMs, 1));
}

bool CMainFrame::IsTimer2Running() const
{
    return m_timer2->isActive();
}

// ---- placement

WindowPlacement CMainFrame::GetPlacement() const
{
    WindowPlacement placement;
    placement[WindowPlacement::kShowState] = isMaximized()   ? WindowPlacement::kShowMaximized
                                             : isMinimized() ? WindowPlacement::kShowMinimized
                                                             : WindowPlacement::kShowNormal;
    // For a maximised or minimised window this is the rectangle it returns to, so the saved size
    // is never that of the full screen or the icon.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    placement[WindowPlacement::kLeft] = normal.left();
    placement[WindowPlacement::kTop] = normal.top();
    // Right and bottom lie one past the last pixel, unlike QRect::right(): left 100 and width 1024
    // give 1124, and SetPlacement gets 1024 back by subtracting.
    placement[WindowPlacement::kRight] = normal.left() + normal.width();
    placement[WindowPlacement::kBottom] = normal.top() + normal.height();
    placement[WindowPlacement::kRowHeight] = UpperPaneHeight();
    placement[WindowPlacement::kRowMinimum] = m_upperSplitter->minimumHeight();
    return placement;
}

void CMainFrame::SetPlacement(const WindowPlacement& placement)
{
    const int width = placement[WindowPlacement::kRight] - placement[WindowPlacement::kLeft];
    const int height = placement[WindowPlacement::kBottom] - placement[WindowPlacement::kTop];
    // An empty or inverted rectangle is skipped, leaving the window where it is.
    if (width > 0 && height > 0)
        setGeometry(placement[WindowPlacement::kLeft], placement[WindowPlacement::kTop], width, height);
    // Follows the geometry, so that leaving the maximised state returns to the rectangle just set.
    // A saved minimised state is not applied.
    if (placement[WindowPlacement::kShowState] == WindowPlacement::kShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (m_upper)
        m_upper->ProfileList()->SetLayoutSwitches(1, 0);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first item decides; a drag that starts with a web address is not accepted even if
    // local files follow.
    if (!urls.isEmpty() && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    // Just the first file is announced, and acting on it is left to whoever is connected to the
    // signal.
    emit FileDropped(urls.front().toLocalFile());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Recorded before the document closes and the window goes, while its geometry and pane heights
    // can still be read.
    m_closedPlacement = GetPlacement();
    m_doc.OnCloseDocument();
    QMainWindow::closeEvent(event);
}

} // namespace app
