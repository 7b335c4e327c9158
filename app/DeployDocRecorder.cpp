// Recorder deployment: the summary, the deployment log, the start of a
// self-recording or SDI-12 deployment and its stop.
#include "app/DeployDoc.h"

#include "app/DeploymentSummary.h"
#include "platform/Prompt.h"

#include <filesystem>

namespace app {

// Gathers plan, link, sensor and recorder values into one input and stores the resulting text in
// m_deploymentSummary. A null `now` means the clock's local time.
void CDeployDoc::MakeDeploymentSummary(const base::OleDateTime* now)
{
    DeploymentSummaryInputs in;
    // The input points at the live plan and configuration, so it is used only within this call.
    in.plan = &m_plan;
    in.conf = &m_link.Conf();
    in.now = now ? *now : base::CSystemTime(Clock().LocalTime()).GetOleDateTime();
    in.dates = m_services.dates;
    in.pellvane = m_settings.m_realTimeOutput != 0;
    in.acousticModem = m_settings.m_acousticModem != 0;
    in.serialOutput = m_settings.m_serialOutput != 0;
    in.baudRate = m_settings.m_baudRate;
    in.batteryVolts = m_sensorData.m_battery;
    // A logger on the link states its own capacity; otherwise the size comes from the
    // configuration.
    in.recorderSize = m_link.m_logger ? m_link.GetLoggerCapacity() : m_link.Conf().GetRecorderSize();
    in.recorderFreeBytes = m_recorderFreeSpace;
    in.couplerTestStatus = m_couplerTestStatus;
    in.couplerImpedance = m_couplerImpedance;
    in.firstImpedance = m_firstImpedance;
    in.immConfiguration = m_link.m_immReplyText;
    in.programName = m_services.programName;
    in.versionText = m_services.versionText;
    // The namespace is needed because the method of the same name hides the free function.
    m_deploymentSummary = app::MakeDeploymentSummary(in);
}

void CDeployDoc::MakeBrimloweSummary(std::string& text, const base::OleDateTime& localStart) const
{
    text = app::MakeBrimloweSummary(m_plan, m_settings.m_dataFolder, localStart, m_services.dates);
}

// Appends the text last stored by MakeDeploymentSummary, so that must run first for the log to be
// current.
bool CDeployDoc::WriteDeploymentLog()
{
    const std::string name = DeploymentLogPath(m_pathName, m_plan.GetName());
    std::error_code error;
    m_deploymentLogPath = name.empty() ? name : std::filesystem::absolute(name, error).string();
    // Nothing is appended when the name is empty or could not be made absolute; both cases end in
    // the same box.
    if (name.empty() || error || !AppendDeploymentLog(m_deploymentLogPath, m_deploymentSummary)) {
        Prompt().Ask(m_deploymentLogPath + "\rUnable to open file.", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    return true;
}

} // namespace app
