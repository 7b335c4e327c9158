#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace app {

// What the document asks of the window around it: status panes, view
// refreshes and the pane holders. The main frame implements it; every
// operation does nothing by default, so a holder that is not shown (or a
// test without a window) is skipped.
class CDocumentHost {
public:
    // Status bar panes.
    static constexpr int kPaneMessage = 1;
    static constexpr int kPaneConnection = 2;
    static constexpr int kPanePort = 3;

    virtual ~CDocumentHost() = default;

    virtual void SetStatusText(int pane, const std::string& text)
    {
        (void)pane;
        (void)text;
    }
    // Pane 1 in the given colours (0x00BBGGRR).
    virtual void ShowColouredStatus(const std::string& text, uint32_t textColour, uint32_t backColour)
    {
        (void)text;
        (void)textColour;
        (void)backColour;
    }
    // Every view, with the plan's number of cells or 0 as hint.
    virtual void UpdateAllViews(int hint) { (void)hint; }
    // The wait cursor over the windows, on and off.
    virtual void SetWaitCursor(bool on) { (void)on; }
    // Lets the window repaint before a long command blocks it.
    virtual void UpdateWindow() {}
    // Widens the frame to 950 pixels when asked and it is narrower.
    virtual void EnsureWidth(bool widen) { (void)widen; }

    // Lower holder: the charts' time span in seconds, then their set-up
    // again, colours kept.
    virtual void SetChartTimeSpan(int seconds) { (void)seconds; }
    // The document's colour scheme on every pane: the charts or probes of
    // the lower pane, the log and the tables; then the window is redrawn.
    virtual void ApplyColorScheme() {}
    // Collection or listening starts: the span again, everything redrawn.
    virtual void RestartCharts(int seconds) { (void)seconds; }
    // Playback stopped or rewound: every chart emptied.
    virtual void ClearCharts() {}

    // Lower pane: the test holder and the chart holder.
    static constexpr int kLowerPaneTests = 111, kLowerPaneCharts = 112;
    virtual void ShowLowerPane(int holder) { (void)holder; }
    virtual int LowerPane() const { return kLowerPaneCharts; }
    virtual void RedrawCharts() {}
    // Brings the wave-burst tabs of both holders to the front, where they exist.
    virtual void ShowWaveTabs() {}
    // A single-shot timer: runs the task once after `ms` on the window's
    // thread, unless cancelled first; a new task of the same id replaces the
    // old. Without a window the task runs at once.
    virtual void RunLater(int id, int ms, std::function<void()> task)
    {
        (void)id;
        (void)ms;
        task();
    }
    virtual void CancelLater(int id) { (void)id; }

    // Timer 1 stopped, and with `on` started again at one tick a second in
    // its modem role.
    virtual void RestartModemTimer(bool on) { (void)on; }
    // Timer 1 stopped and its automatic-start flag cleared: the timed start
    // has happened.
    virtual void StopAutomaticStart() {}
    // The analog sweep of the lower pane takes the inputs' ranges again,
    // then the data pane's active tab comes to the front again.
    virtual void RescaleAnalogCharts() {}

    // The pane holders the record-arrived handler refreshes.
    virtual bool IsProbePaneShown() const { return false; }
    virtual void UpdateActiveView() {}   // upper holder: its active tab
    virtual void UpdateProfileViews() {} // lower holder
    virtual void UpdateSensorViews() {}
    virtual void UpdateWaveViews() {}
    virtual void UpdateProbeViews() {} // probe holder
};

} // namespace app
