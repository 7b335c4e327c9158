/*
 * Replays a recorded file through the document's link. OnPlaybackFile keeps the user's choice,
 * opens the file, loads its configuration into the plan, resets the scour data and leaves the
 * replay started but paused; the play, pause, step and stop commands then steer the link and show
 * their state in a status pane. m_bPlayingBack is held from a successful start until StopPlayback.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "platform/Prompt.h"

namespace app {

namespace {

constexpr const char* kPlaybackReady = "Playback ready...";
constexpr const char* kPlaybackRunning = "Playback running...";
constexpr const char* kPlaybackPaused = "Playback paused...";
constexpr int kPaneFile = CDocumentHost::kPaneMessage;
constexpr int kPaneState = CDocumentHost::kPaneConnection;

// The head variant of the scour data: head words 22 to 28.
constexpr size_t kScourVariantAt = 22;
constexpr uint16_t kScourVariantWords[4] = {450, 200, 300, 100};

} // namespace

bool CDeployDoc::CanChoosePlaybackFile() const
{
    return !m_bCollecting && !m_link.IsRunning() && !m_link.IsPlaybackAlive() && !m_bPlayingBack;
}

void CDeployDoc::OnPlaybackFile()
{
    // The dialog works on copies, so cancelling it leaves the settings untouched.
    std::string file = m_settings.m_playbackFile;
    // a rate never chosen opens the dialog with the link's interval
    int rate = m_settings.m_playbackRate > 0 ? m_settings.m_playbackRate : m_link.m_playbackInterval;
    if (!m_runPlaybackDialog || !m_runPlaybackDialog(file, rate))
        return;
    // Kept before the file is opened, so both choices survive a file that fails.
    m_settings.m_playbackFile = file;
    m_settings.m_playbackRate = rate;
    if (!m_link.OpenPlaybackFile(file)) {
        Prompt().Ask("Failed to read configuration info!", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    // Has to come before the reset and the view update, which take their cell and beam counts from
    // the plan.
    LoadFromInstrument(false);
    ResetScourData();
    if (m_host)
        m_host->SetChartTimeSpan(m_settings.m_timeSpan);
    UpdateAllViews(m_plan[planning::kCells]);
    if (!StartPlayback()) {
        Prompt().Ask("Failed to start data playback!", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    SetStatus(kPaneFile, file);
    SetStatus(kPaneState, kPlaybackReady);
}

void CDeployDoc::ResetScourData()
{
    m_scourData.Clear();
    m_scourData.m_cells = m_plan[planning::kCells];
    m_scourData.m_beams = m_plan[planning::kBeams];
    bool variant = true;
    // The words at 22, 24, 26 and 28 must be 450, 200, 300 and 100; one mismatch gives 0.
    for (size_t i = 0; i < 4; ++i)
        variant = variant && m_link.Conf().GetHeadWord(kScourVariantAt + 2 * i) == kScourVariantWords[i];
    m_scourData.HeadVariant() = variant ? 1 : 0;
}

bool CDeployDoc::StartPlayback()
{
    // A replay already under way counts as success and is left as it is, which lets OnPlay serve
    // both to resume and to start again after a stop.
    if (m_bPlayingBack || m_link.IsRunning() || m_link.IsPlaybackAlive())
        return true;
    m_bPlayingBack = true;
    if (m_settings.m_playbackRate > 0)
        m_link.m_playbackInterval = m_settings.m_playbackRate;
    if (!m_link.StartPlayback()) {
        if (m_link.m_errorBox)
            Prompt().Ask(m_link.GetLastErrorText(), platform::Buttons::Ok, platform::Icon::Error);
        // Taken back on failure, or CanChoosePlaybackFile would go on refusing a new file.
        m_bPlayingBack = false;
        return false;
    }
    // Held at once, so that records wait for Play or Step.
    m_link.PausePlayback();
    SetStatus(kPaneState, kPlaybackReady);
    return true;
}

void CDeployDoc::StopPlayback()
{
    m_link.StopPlayback();
    m_bPlayingBack = false;
    SetStatus(kPaneState, kPlaybackReady);
}

void CDeployDoc::OnPlay()
{
    if (!StartPlayback())
        return;
    m_link.ResumePlayback();
    SetStatus(kPaneState, kPlaybackRunning);
}

void CDeployDoc::OnPause()
{
    m_link.PausePlayback();
    SetStatus(kPaneState, kPlaybackPaused);
}

void CDeployDoc::OnStep()
{
    SetStatus(kPaneState, kPlaybackPaused);
    m_link.StepPlayback();
}

void CDeployDoc::OnStopAndRewind()
{
    StopPlayback();
    if (m_host)
        m_host->ClearCharts();
}

} // namespace app
