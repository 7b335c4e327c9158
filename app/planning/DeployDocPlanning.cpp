/*
 * Carries out the document's planning commands: editing the plan, loading it from a file or the
 * instrument, configuring the instrument, and erasing the recorder. Both load commands lead into
 * EditPlanning, which lets the sheet work on a copy of m_plan and takes it back only on OK or
 * Update. Update goes on to ConfigureFromPlan, which connects, builds and checks the
 * configuration, then writes it. m_plan and m_link are the shared state, and m_bCollecting blocks
 * both changes to the plan from the sheet and erasing.
 */
#include "app/DeployDoc.h"

#include "app/DocWaitCursor.h"
#include "app/DocumentHost.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace app {

namespace {

constexpr int kResultOk = 1;
constexpr int kResultUpdate = 110;
constexpr int16_t kStartKindUpdate = 20;
constexpr size_t kUserCoordinates = 32;    // user block word: coordinate system
constexpr size_t kUserOutputFlags = 58;    // user block word: bit 5 quiet serial output
constexpr size_t kUserProgramVersion = 72; // user block word: the configuring program's version
constexpr uint16_t kQuietSerialOutput = 0x0020;
constexpr int kOldProgramVersion = 100;

// The head frequency in kHz as the configuration check takes it; a file can
// hold any double, so the truncation saturates.
int HeadKHz(double hz)
{
    // The division keeps its fraction and the final cast drops it: 1999.9 Hz becomes 1.999 and
    // then 1 kHz.
    const double khz = std::trunc(hz) / 1000;
    // Converting a double outside the int range is undefined in C++, so the limits are tested
    // before the cast. For example, 3e12 Hz would be 3e9 kHz and returns the largest int.
    if (khz >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (khz <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(khz);
}

} // namespace

int CDeployDoc::EditPlanning()
{
    // Done before the sheet's copy is made so that the sheet sees the flag. It is only set here;
    // with neither a logger nor a card, the plan keeps the value it had.
    if (m_link.m_logger || m_settings.m_sdMemoryCard)
        m_plan[planning::kHasLogger] = 1;
    const int interval = m_plan[planning::kProfileInterval];
    planning::CConfig sheetPlan(m_plan);
    // Without a sheet callback the result is 0, which counts as a cancel: the plan stays as it
    // was.
    const int result = m_runPlanningSheet ? m_runPlanningSheet(sheetPlan) : 0;

    if (result == kResultOk || result == kResultUpdate) {
        if (m_bCollecting) {
            Prompt().Ask("The instrument is collecting data.\rUnable to change configuration.\rYour changes have "
                         "been discarded.",
                         platform::Buttons::Ok, platform::Icon::Warning);
        } else {
            m_plan = sheetPlan;
            SetModifiedFlag(true);
        }
    }
    // Leaves before the chart span, the views and the configuring step, so even an Update result
    // cannot reach the instrument during collection. The caller still gets the sheet's own result.
    if (m_bCollecting)
        return result;
    // the span goes into the settings even before the charts exist
    const int newInterval = m_plan[planning::kProfileInterval];
    // The span covers four intervals but at least 60: an interval of 20 gives 80, one of 10 gives
    // 60. An unchanged interval leaves the span alone, so a value set elsewhere survives.
    if (newInterval != interval)
        m_settings.m_timeSpan = std::max(4 * newInterval, 60);
    if (m_host)
        m_host->SetChartTimeSpan(m_settings.m_timeSpan);
    UpdateAllViews(m_plan[planning::kCells]);
    if (result == kResultUpdate)
        ConfigureFromPlan();
    return result;
}

// Each failure after connecting ends the wait cursor and disconnects before returning. Success
// leaves the link connected.
void CDeployDoc::ConfigureFromPlan()
{
    m_startKind = kStartKindUpdate;
    if (!Connect(true, false, false))
        return;
    WaitCursor wait(m_host);
    if (!MakeInstrumentConfig()) {
        // the check has shown its reason by now, before the disconnect
        wait.End();
        Disconnect();
        return;
    }
    if (!WriteInstrumentConfig()) {
        wait.End();
        Disconnect();
        Prompt().Ask("Unable to write configuration!", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    wait.End();
    Prompt().Ask("The instrument was successfully configured.", platform::Buttons::Ok, platform::Icon::Information);
}

void CDeployDoc::OnPlanningLoadFromFile()
{
    const std::string path = m_chooseDeploymentFile ? m_chooseDeploymentFile() : std::string{};
    if (path.empty())
        return;
    // The temporary stream only tests that the file can be opened, and it closes again before
    // OnOpenDocument reads the path.
    if (!std::ifstream(path, std::ios::binary)) {
        Prompt().Ask(path + "\rFile not found.", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    if (OnOpenDocument(path))
        EditPlanning();
}

void CDeployDoc::OnPlanningLoadFromInstrument()
{
    // LoadFromInstrument works from the configuration held in m_link, so the link can be closed
    // first. If connecting fails, the sheet still opens, on the plan already in the document.
    if (Connect(true, false, false)) {
        WaitCursor wait(m_host);
        Disconnect();
        LoadFromInstrument(true);
    } else {
        Prompt().Ask("Using existing configuration.", platform::Buttons::Ok, platform::Icon::Information);
    }
    EditPlanning();
}

void CDeployDoc::OnEraseRecorder()
{
    if (m_bCollecting)
        return;
    if (Prompt().Ask("Are you sure you want to erase the recorder?", platform::Buttons::YesNo,
                     platform::Icon::Question) != platform::IDYES)
        return;
    if (!Connect(true, false, false))
        return;
    WaitCursor wait(m_host);
    // The outcome is kept so that disconnecting and ending the wait cursor happen for success and
    // failure alike, before a message box waits for the user.
    const bool erased = m_link.Format(true);
    Disconnect();
    wait.End();
    if (erased) {
        Prompt().Ask("Recorder erased.", platform::Buttons::Ok, platform::Icon::Information);
        UpdateAllViews(m_plan[planning::kCells]);
        return;
    }
    const std::string reason = m_link.TakeLastErrorText();
    Prompt().Ask("Unable to erase recorder!\r\r" + reason, platform::Buttons::Ok, platform::Icon::Error);
}

bool CDeployDoc::CanOpenOrCreate() const
{
    return !m_bCollecting && !m_recordBrowser && !m_settings.m_autoDownload;
}

void CDeployDoc::LoadFromInstrument(bool checkVersion)
{
    const int version = m_link.Conf().GetUserWord(kUserProgramVersion);
    // A matching version loads silently. Another version is refused unless m_bX is set or it is
    // 100; those two cases load after a warning. With checkVersion false, any version loads.
    if (checkVersion && version != planning::kProgramVersionWord) {
        if (!Options().m_bX && version != kOldProgramVersion) {
            Prompt().Ask("Unable to load deployment settings.\r\rThe instrument has been configured with\ra "
                         "different software version.\r\rUsing default settings.",
                         platform::Buttons::Ok, platform::Icon::Warning);
            return;
        }
        Prompt().Ask("Warning!\r\rThe instrument has been configured with\ra different software version.",
                     platform::Buttons::Ok, platform::Icon::Warning);
    }
    // The instrument type is changed on a copy, leaving the link's own configuration untouched.
    instrument::CQzConf copy = m_link.Conf();
    copy.SetInstrumentType(planning::kTypeProfiler);
    m_plan.FromQzConf(copy, Options().m_bX ? 1 : 0);
}

// Turns the plan into a candidate configuration and has the link check it. A negative Recalculate
// stops before any candidate exists; a positive one may show a notice and goes on.
bool CDeployDoc::MakeInstrumentConfig()
{
    PassDialSettings();
    m_link.m_dataFileExtension = ".qvf";

    const int recalculated = m_plan.Recalculate();
    if (recalculated < 0) {
        // a rejected plan never reaches the instrument
        std::string text = planning::g_strConfigMessage;
        planning::g_strConfigMessage.clear();
        Prompt().Ask(text, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    if (recalculated > 0 && m_plan[planning::kVariantFlag] != 0) {
        std::string text = planning::g_strConfigMessage;
        planning::g_strConfigMessage.clear();
        Prompt().Ask(text, platform::Buttons::Ok, platform::Icon::Information);
    }
    instrument::CQzConf candidate = m_link.Conf();
    m_plan.ToQzConf(candidate);
    const bool result = m_link.CheckConfiguration(candidate, HeadKHz(m_plan[planning::kFrequency]));

    // Read back after the check, so that the plan follows the candidate if its coordinate word
    // differs from the plan's.
    const int coordinates = candidate.GetUserWord(kUserCoordinates);
    const bool coordinatesChanged = coordinates != m_plan[planning::kCoordinates];
    if (coordinatesChanged)
        m_plan[planning::kCoordinates] = coordinates;
    m_plan[planning::kMode2048] = Options().m_bDo ? 0 : 1;
    // The user words below go into the link's configuration, not the candidate. They are set even
    // when the check failed, as its result is returned only at the end.
    auto& conf = m_link.Conf();
    conf.SetUserWord(kUserProgramVersion, planning::kProgramVersionWord);
    if (coordinatesChanged) {
        UpdateAllViews(m_plan[planning::kCells]);
        if (m_host)
            m_host->SetChartTimeSpan(m_settings.m_timeSpan);
    }
    m_link.m_extended = Options().m_bX ? 1 : 0;
    // Quiet output is the default and the plan can lift it; the other bits are kept. A word of
    // 0x0001 becomes 0x0021, or stays 0x0001 when kDistSerialOut is set.
    uint16_t flags = conf.GetUserWord(kUserOutputFlags) | kQuietSerialOutput;
    if (m_plan[planning::kDistSerialOut] != 0)
        flags &= ~kQuietSerialOutput;
    conf.SetUserWord(kUserOutputFlags, flags);
    return result;
}

bool CDeployDoc::WriteInstrumentConfig()
{
    SetStatus(CDocumentHost::kPaneConnection, "Configuring...");
    const bool written = m_link.WriteConfig();
    // Shown after a failed write too, since the link is still open until ConfigureFromPlan
    // disconnects it.
    SetStatus(CDocumentHost::kPaneConnection, "Connected");
    return written;
}

} // namespace app
