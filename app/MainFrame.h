#pragma once

#include "app/CommandRouter.h"
#include "app/DocumentHost.h"
#include "app/WindowPlacement.h"
#include "displays/DataTabbedView.h"
#include "displays/GraphTabbedView.h"
#include "platform/MessageTarget.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;

namespace platform {
class QtMessageTarget;
}

namespace app {

class CCmdLineInfo;
class CDeployDoc;
class CDocChartSource;
class CDeployView;

// The resume request start-up posts when the companion records online.
constexpr uint32_t WM_RESUME_COLLECTION = platform::kWmUser + 2;

// The program's main window: menu bar and toolbar from the command table,
// four status panes, the data pane (with the log pane at its right) over the
// chart pane. It is the links' message target and hands their messages to
// the document, or shows them itself.
class CMainFrame : public QMainWindow, public CDocumentHost {
    Q_OBJECT
public:
    static constexpr int kPaneCount = 4;
    static constexpr int kUpperPaneHeight = 260;
    static constexpr int kUpperPaneMinimum = 10;
    static constexpr int kMinimumWideWidth = 950;
    static constexpr int kModemTickMs = 1000;

    // `versionText`: "Version 2.00.02"; the title carries it as " - v2.00.02".
    CMainFrame(CDeployDoc& doc, const CCmdLineInfo& options, std::string versionText, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CDeployDoc& Document() const { return m_doc; }
    CCommandRouter& Commands() { return *m_commands; }
    platform::MessageTarget& Target();

    // ---- CDocumentHost
    void SetStatusText(int pane, const std::string& text) override;
    void ShowColouredStatus(const std::string& text, uint32_t textColour, uint32_t backColour) override;
    void UpdateAllViews(int hint) override;
    void UpdateWindow() override;
    void SetWaitCursor(bool on) override;
    void EnsureWidth(bool widen) override;
    bool IsProbePaneShown() const override { return m_lowerPaneKind == kLowerPaneTests; }
    void UpdateActiveView() override;
    void UpdateProfileViews() override;
    void UpdateSensorViews() override;
    void UpdateWaveViews() override;
    void UpdateProbeViews() override;
    void SetChartTimeSpan(int seconds) override;
    void ApplyColorScheme() override;
    void RestartModemTimer(bool on) override;
    void StopAutomaticStart() override;
    void RescaleAnalogCharts() override;
    void RestartCharts(int seconds) override;
    void ClearCharts() override;
    // View > Format...: the document's table font, given to the data pane's active tab.
    void OnFormat();

    QString StatusText(int pane) const;
    QLabel* StatusPane(int pane) const { return m_panes[static_cast<size_t>(pane)]; }

    // ---- panes
    void ShowLowerPane(int kind) override;
    int LowerPaneKind() const { return m_lowerPaneKind; }
    int LowerPane() const override { return m_lowerPaneKind; }
    void RedrawCharts() override;
    void RunLater(int id, int ms, std::function<void()> task) override;
    void CancelLater(int id) override;
    bool IsPendingLater(int id) const { return m_later.count(id) != 0; }
    displays::CDataTabbedView* UpperHolder() const { return m_upper; }
    displays::CGraphTabbedView* LowerHolder() const { return m_lower; }
    displays::CTestTabbedView* ProbeHolder() const { return m_probe; }
    CDeployView* LogView() const { return m_log; }
    int UpperPaneHeight() const;
    void SetUpperPane(int height, int minimum);

    // ---- title: every title gets " - " and the short version text once
    void SetTitleSuffix(const std::string& suffix);
    QString DecoratedTitle(const QString& title) const;

    // ---- menus and toolbar, built in MainFrameMenus.cpp with the frame's own commands
    QToolBar* ToolBar() const { return m_toolbar; }
    // The small playback toolbar: Stop and Rewind, Play, Pause, Step.
    QToolBar* PlaybackToolBar() const { return m_playbackToolbar; }
    bool IsToolbarShown() const { return m_toolbarShown; }
    // Removes the entries the options do not ask for, in the menu and its popups.
    void PruneMenu(QMenu* menu) const;
    // Hides the first top-level menu whose title contains the text.
    void HideTopLevelMenu(const QString& containing);
    void RemoveToolbarButton(uint32_t id);

    // ---- messages
    intptr_t OnMessage(const platform::Message& message);
    // A message whose handling belongs to a later part of the program; it
    // replaces the frame's own handling of that message.
    using Relay = std::function<intptr_t(const platform::Message&)>;
    void SetRelay(uint32_t messageId, Relay relay);

    // ---- timers
    // Timer 1: the automatic start (and the modem's interval): a first tick
    // after `firstMs`, then one every `periodMs`.
    void StartTimer1(int firstMs, int periodMs, bool automaticStart);
    void StopTimer1();
    bool IsTimer1Running() const;
    // The wait until the next tick of timer 1.
    int Timer1IntervalMs() const;
    bool IsAutomaticStartPending() const { return m_automaticStart; }
    void OnTimer1();
    // Timer 2 runs one tick: the clock re-synchronisation.
    void StartTimer2(int delayMs);
    bool IsTimer2Running() const;

    // ---- placement
    WindowPlacement GetPlacement() const;
    void SetPlacement(const WindowPlacement& placement);
    // Filled when the window closes; the application writes it at exit.
    const WindowPlacement& ClosedPlacement() const { return m_closedPlacement; }

signals:
    // A file dropped on the window, to open as the document.
    void FileDropped(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateToolbar();
    void CreatePlaybackToolbar();
    void CreateStatusBar();
    void CreatePanes();
    void ConnectLogView();
    void ApplyLogScheme();
    void RegisterFrameCommands();
    QMenu* MenuFor(const std::string& path);
    void OnToggleToolbar();

    intptr_t OnResumeCollection();
    intptr_t OnRecordArrived(const platform::Message& message);
    intptr_t OnCommError(const platform::Message& message);
    intptr_t OnLogText(const platform::Message& message);
    intptr_t OnAuxRecord(const platform::Message& message);
    intptr_t OnPlaybackEnd();

    CDeployDoc& m_doc;
    const CCmdLineInfo& m_options;
    std::string m_shortVersion; // "v2.00.02"
    CCommandRouter* m_commands;
    std::unique_ptr<CDocChartSource> m_chartSource;
    std::unique_ptr<platform::QtMessageTarget> m_target;
    std::map<uint32_t, Relay> m_relays;
    std::map<std::string, QMenu*> m_menus;
    QToolBar* m_toolbar = nullptr;
    QToolBar* m_playbackToolbar = nullptr;
    std::array<QLabel*, kPaneCount> m_panes{};
    QSplitter* m_splitter = nullptr;
    QSplitter* m_upperSplitter = nullptr;
    int m_upperHeight = kUpperPaneHeight;
    bool m_upperHeightPending = true; // applied once the splitter has its size
    int m_lowerPaneKind = kLowerPaneTests;
    displays::CDataTabbedView* m_upper = nullptr;
    QPointer<displays::CGraphTabbedView> m_lower;
    QPointer<displays::CTestTabbedView> m_probe;
    CDeployView* m_log = nullptr;
    std::map<int, QTimer*> m_later; // the document's single-shot steps
    bool m_toolbarShown = true;
    QTimer* m_timer2;
    int m_resyncIntervalMinutes = 120;
    int64_t m_lastResync = 0;
    QTimer* m_timer1;
    int m_timer1Period = 1000;
    bool m_automaticStart = false;
    int64_t m_modemIntervalStart = 0;
    bool m_decoratingTitle = false;
    WindowPlacement m_closedPlacement;
};

} // namespace app
