/*
 * Runs the document's maintenance commands: terminal, firmware upgrade, head and gain table loads,
 * and the CT sensor settings. The loads pick a file, ask about the erase where there is one, open
 * the link, write and disconnect; a refusal at one step skips the later ones. Dialogs come in
 * through callbacks on the document, and an unset one counts as a cancel or is passed over.
 */
#include "app/DeployDoc.h"

#include "app/DocWaitCursor.h"
#include "app/DocumentHost.h"
#include "app/maintenance/MaintenanceChoices.h"
#include "link/SerialPort.h"
#include "platform/Prompt.h"

#include <algorithm>

namespace app {

namespace {

constexpr int kHighestTransferRate = 115200;
constexpr char kUpgradeWarning[] = "Please be aware that all data on the recorder\r"
                                   "will be erased when upgrading firmware.\r\r"
                                   "Press Cancel to abort.";
constexpr char kHeadWarning[] = "Please be aware that all data on the recorder\r"
                                "will be erased when loading new head configuration.\r"
                                "Press Cancel to abort.";

} // namespace

// Returns an empty string for no picker, no choice or a refused warning, so callers need a single
// test. A null warning skips the question.
std::string CDeployDoc::ChooseMaintenanceFile(const std::string& title, const char* warning)
{
    const std::string file = m_chooseBinaryFile ? m_chooseBinaryFile(title) : std::string();
    if (file.empty())
        return {};
    // nothing goes to the instrument before the user has accepted the erase
    if (warning && Prompt().Ask(warning, platform::Buttons::OkCancel, platform::Icon::Warning) != platform::IDOK)
        return {};
    return file;
}

// Both rates are capped. With 230400 high and 9600 normal and no logger, a fresh connection gives
// 115200, one found open 9600.
int CDeployDoc::FirmwareTransferRate(bool wasConnected) const
{
    const int rate = !wasConnected && !m_link.m_logger ? m_settings.m_highBaudRate : m_settings.m_baudRate;
    return std::min(rate, kHighestTransferRate);
}

void CDeployDoc::OnTerminal()
{
    if (!m_link.IsOpen()) {
        if (!ReopenLinkPort())
            return;
        m_link.SetRts(m_settings.m_rtsControl != 0);
    }
    if (m_runTerminal)
        m_runTerminal();
    // A link still connected after the terminal stays open; a port that is merely open is closed.
    if (!m_link.IsConnected())
        m_link.Close();
}

void CDeployDoc::OnFirmwareUpgrade()
{
    const std::string file = ChooseMaintenanceFile("Firmware Upgrade", kUpgradeWarning);
    if (file.empty())
        return;
    // a connection the command finds open keeps its rate
    const bool wasConnected = m_link.IsConnected();
    WaitCursor wait(m_host);
    // This may connect, so wasConnected has to be read before it.
    if (!OpenPortOrDisconnect(true, false))
        return;
    const int rate = FirmwareTransferRate(wasConnected);
    ShowPortStatus(rate);
    const bool upgraded = m_link.UpgradeFirmware(file, static_cast<uint32_t>(rate));
    UpdateAllViews(0);
    // After a failure the port may still be at the transfer rate, so the settings are applied
    // again before the disconnect.
    if (!upgraded && m_link.IsOpen())
        ConfigureLinkPort();
    ShowPortStatus(m_settings.m_baudRate);
    Disconnect();
}

// Success is reported when write returns true; the disconnect follows either way once the port was
// opened.
void CDeployDoc::LoadIntoInstrument(const char* warning, bool refuseOtherType,
                                    const std::function<bool(const std::string& file)>& write, const char* success)
{
    const std::string file = ChooseMaintenanceFile("Sensor Head Configuration", warning);
    if (file.empty())
        return;
    WaitCursor wait(m_host);
    if (!OpenPortOrDisconnect(refuseOtherType, false))
        return;
    // a failed write has shown the link's own error
    if (write(file)) {
        Prompt().Ask(success, platform::Buttons::Ok, platform::Icon::Information);
        UpdateAllViews(0);
    }
    Disconnect();
}

void CDeployDoc::OnHeadConfiguration()
{
    LoadIntoInstrument(
        kHeadWarning, false, [this](const std::string& file) { return m_link.WriteHeadConfig(file, true); },
        "Head configuration succeeded!");
}

void CDeployDoc::OnGainTable()
{
    LoadIntoInstrument(
        nullptr, true, [this](const std::string& file) { return m_link.WriteGainTable(file); },
        "Gain table configuration succeeded!");
}

void CDeployDoc::OnCTSensor()
{
    if (m_bCollecting)
        return;
    // The instrument link is closed before the dialog and not reopened here, even after a cancel.
    if (m_link.IsOpen())
        m_link.Close();
    records::AuxDeviceRecord& port = m_settings.m_ctSensorPort;
    // The dialog edits this copy, so a cancel leaves the settings untouched.
    CTSensorChoice choice{devlink::SerialDevicePath(port.GetCommPort()), static_cast<uint32_t>(port.GetBaudRate()),
                          m_settings.m_ctSensorModel, m_settings.m_ctAverageInterval};
    if (!m_runCTSensorDialog || !m_runCTSensorDialog(choice))
        return;
    port.SetCommPort(choice.port);
    port.SetBaudRate(static_cast<int32_t>(choice.baudRate));
    m_settings.m_ctSensorModel = choice.model;
    m_settings.m_ctAverageInterval = choice.averaging;
}

} // namespace app
