/*
 * Runs the document's device commands: it takes values out of the settings and plan, hands a copy
 * to a dialog callback, and writes the copy back only when the callback returns true. An unset
 * callback counts as Cancel for the settings dialogs. Accepted values are then passed on where
 * something else works with them, such as the zun data, the analog charts or the modem timer. The
 * two logger commands open the instrument connection first and close it again when done.
 */
#include "app/DeployDoc.h"
#include "app/DocWaitCursor.h"
#include "app/DocumentHost.h"
#include "app/devices/DeviceChoices.h"

#include "platform/Prompt.h"

#include <algorithm>

namespace app {

void CDeployDoc::OnAuxiliaryDevices()
{
    records::AuxDeviceList devices = m_settings.m_auxDevices;
    if (m_runAuxDevicesDialog && m_runAuxDevicesDialog(devices))
        m_settings.m_auxDevices = devices;
}

void CDeployDoc::OnAnalogInputs()
{
    // The dialog works on this copy, so a cancelled edit leaves the stored scaling as it was.
    std::array<AnalogScalingSetting, 2> inputs = m_settings.m_analogScaling;
    if (!m_runAnalogInputsDialog || !m_runAnalogInputsDialog(inputs))
        return;
    // The new scaling has to be in place before the charts are told to rescale.
    SetAnalogScaling(inputs);
    if (m_host)
        m_host->RescaleAnalogCharts();
}

void CDeployDoc::OnFilter()
{
    double timeConstant = m_settings.m_timeConst;
    if (m_runFilterDialog && m_runFilterDialog(timeConstant))
        m_settings.m_timeConst = timeConstant;
}

void CDeployDoc::ApplyZunProcessing()
{
    m_zunData.SetProcessing(m_settings.m_zun, m_plan.Get(planning::kProfileInterval));
}

void CDeployDoc::OnZunProcessing()
{
    ZunChoice choice;
    choice.processing = m_settings.m_zun;
    // At least one cell is assumed, because the clamp below needs an upper bound of 0 or more; a
    // plan with 0 cells would give it -1.
    choice.cells = std::max<int32_t>(m_plan.Get(planning::kCells), 1);
    // The stored cell counts from 0 and the dialog's from 1. With 20 cells a stored 0 is offered
    // as 1, and a stored 25 as 20, not 26.
    choice.processing.cell = std::min(m_settings.m_zun.cell + 1, choice.cells);
    if (!m_runZunDialog || !m_runZunDialog(choice))
        return;
    // The whole struct is taken over first, still with the dialog's cell number; the next
    // statement replaces that with the stored form. With 20 cells a typed 128 becomes 19, and a
    // typed 0 becomes 0 instead of -1.
    m_settings.m_zun = choice.processing;
    // the edit takes more cells than the plan has
    m_settings.m_zun.cell = std::clamp(choice.processing.cell - 1, 0, choice.cells - 1);
    ApplyZunProcessing();
}

ModemChoice CDeployDoc::BeginModemEdit() const
{
    const CDeploySettings& s = m_settings;
    ModemChoice c;
    c.autoDownload = s.m_autoDownload != 0;
    c.interval = s.m_interval;
    c.redials = s.m_redial;
    c.timeout = s.m_modemTimeout;
    c.wait = s.m_redialDelay;
    c.address = s.m_address;
    c.number = s.m_number;
    c.config = s.m_modemConfig;
    c.dataFolder = s.m_dataFolder;
    c.asciiFolder = s.m_asciiFolder;
    c.exportAscii = s.m_asciiFormat != 0;
    c.exportOptions = s.m_onlineExport;
    // From here to the wave rate the values come from the plan. EndModemEdit does not write them
    // back, nor the baud rate.
    c.instrumentType = m_plan.Get(planning::kInstrumentType);
    c.profileInterval = m_plan.Get(planning::kProfileInterval);
    c.averageInterval = m_plan.Get(planning::kAverageInterval);
    c.beams = m_plan.Get(planning::kBeams);
    c.cells = m_plan.Get(planning::kCells);
    c.waveBursts = m_plan.Get(planning::kWaveBursts) != 0;
    c.waveInterval = m_plan.Get(planning::kWaveBurstInterval);
    c.waveSamples = m_plan.Get(planning::kWaveSamples);
    c.headFrequency = m_plan.Get(planning::kFrequency);
    c.waveRateCode = m_plan.Get(planning::kWaveRate);
    c.serialBaudRate = s.m_baudRate;
    return c;
}

void CDeployDoc::EndModemEdit(const ModemChoice& c)
{
    CDeploySettings& s = m_settings;
    s.m_autoDownload = c.autoDownload ? 1 : 0;
    s.m_interval = c.interval;
    s.m_redial = c.redials;
    s.m_modemTimeout = c.timeout;
    s.m_redialDelay = c.wait;
    s.m_address = c.address;
    s.m_number = c.number;
    s.m_modemConfig = c.config;
    s.m_dataFolder = c.dataFolder;
    s.m_asciiFolder = c.asciiFolder;
    s.m_asciiFormat = c.exportAscii ? 1 : 0;
    s.m_onlineExport = c.exportOptions;
    // Called after the last assignment, since it takes no arguments and the new values are in
    // m_settings.
    PassModemSettings();
    SetModifiedFlag(true);
    if (m_host)
        m_host->RestartModemTimer(c.autoDownload);
}

void CDeployDoc::OnModem()
{
    ModemChoice choice = BeginModemEdit();
    if (m_runModemDialog && m_runModemDialog(choice))
        EndModemEdit(choice);
}

void CDeployDoc::OnSdMemoryCard()
{
    if (!Connect(false, false, false))
        return;
    WaitCursor wait(m_host);
    if (m_runLoggerFilesDialog)
        m_runLoggerFilesDialog();
    wait.End();
    Disconnect();
}

void CDeployDoc::OnTavrinUpgrade()
{
    // A missing callback and a cancelled choice both give an empty name, and the command ends
    // before the port is touched.
    const std::string file = m_chooseTavrinFirmware ? m_chooseTavrinFirmware() : std::string();
    if (file.empty())
        return;
    WaitCursor wait(m_host);
    if (!OpenPort(true, false)) {
        // The wait cursor ends before the message, which waits for the user.
        wait.End();
        Prompt().Ask("Unable to connect to instrument!", platform::Buttons::Ok, platform::Icon::Error);
        Disconnect();
        return; // nothing to upgrade without the instrument
    }
    // A negative baud rate is raised to 0 first, as the cast would turn -1 into 4294967295.
    m_link.UpgradeTavrinFirmware(file, static_cast<uint32_t>(std::max(m_settings.m_baudRate, 0)));
    wait.End();
    Disconnect();
}

void CDeployDoc::OnDialOrHangUp()
{
    WaitCursor wait(m_host);
}

} // namespace app
