// The calibration commands of the document: each connects, runs its dialog
// or operation on the link and never leaves the link connected.
#include "app/DeployDoc.h"
#include "app/DocWaitCursor.h"
#include "app/DocumentHost.h"
#include "instrument/ConfigTypes.h"
#include "platform/Prompt.h"

namespace app {

namespace {

constexpr int kCalibrationBaudRate = 38400;
constexpr const char* kNotDeployable =
    "\rThe instrument should not be deployed\rbefore the pressure sensor has been tested.";
constexpr const char* kWaveData =
    "\r\rPlease be aware that the pressure sensor\ris critical to getting good wave data.";

} // namespace

// Once connected, each way out passes through Disconnect. A failed connection ends the command
// with no message from here.
void CDeployDoc::RunCalibration(Calibration which)
{
    if (!Connect(true, false, false))
        return;
    const bool compass = which == Calibration::Compass;
    bool fastLink = false;
    if (compass || which == Calibration::Magnetometer) {
        if (!m_link.SupportsCompassCalibration()) {
            // Disconnected before the message, so the link is not held while the user reads it.
            Disconnect();
            Prompt().Ask(std::string("The instrument does not support\r") + (compass ? "compass" : "magnetometer") +
                             " calibration.\r\rContact Velmora for firmware upgrade.",
                         platform::Buttons::Ok, platform::Icon::Warning);
            return;
        }
        // The faster rate is used only without a modem, a logger or the m_bAm option. Compass
        // calibration also needs m_baudSearch; magnetometer calibration does not. Pressure and
        // temperature keep the present rate.
        fastLink =
            !m_link.m_modemConnected && !m_link.m_logger && !Options().m_bAm && (!compass || m_settings.m_baudSearch);
        if (fastLink) {
            ShowPortStatus(kCalibrationBaudRate);
            if (!m_link.SetInstrumentBaudRate(kCalibrationBaudRate, true)) {
                // The port is configured again after the failed change, before the link is closed.
                ConfigureLinkPort();
                Disconnect();
                Prompt().Ask("Unable to change baud rate!", platform::Buttons::Ok, platform::Icon::Error);
                return;
            }
        }
    }
    if (m_runCalibrationDialog)
        m_runCalibrationDialog(which);
    // only a rate this command changed is brought back
    if (fastLink)
        SetBaudRate(m_settings.m_baudRate);
    Disconnect();
}

void CDeployDoc::OnSetZeroPressure()
{
    // Without a confirmation function nothing is calibrated, just as when the user declines.
    if (!m_confirmZeroPressure || !m_confirmZeroPressure())
        return;
    if (!Connect(true, false, false))
        return;
    bool calibrated = false;
    {
        // The inner block ends the wait cursor's life before the link is closed and any message
        // appears.
        WaitCursor wait(m_host);
        double difference = 0.0;
        calibrated = m_link.CalibrateZeroPressure(0.0, difference);
    }
    Disconnect();
    // Success is silent; only a failure is reported.
    if (calibrated)
        return;
    const int type = m_link.GetInstrumentType();
    std::string text = "The pressure sensor calibration failed!";
    // The wave data warning needs one of these two instrument types and a nonzero kWaveAst entry
    // in the plan; the deployment warning follows every failure.
    if ((type == instrument::kTypeQuorvel || type == instrument::kTypeRavk) && m_plan[planning::kWaveAst])
        text += kWaveData;
    Prompt().Ask(text + kNotDeployable, platform::Buttons::Ok, platform::Icon::Error);
}

} // namespace app
