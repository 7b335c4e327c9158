/*
 * Lets the operator change the serial port settings and test the connection. The edit is a pair of
 * calls: the first copies the settings into a choice and closes an idle port, the second stores an
 * accepted choice and opens the port again. Both share m_settings and m_link with the connect
 * code, which the test runs from open to disconnect.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "platform/Prompt.h"

#include <algorithm>

namespace app {

namespace {

constexpr int32_t kSoftBreak = 1;
constexpr int32_t kHardBreak = 0;

// The reply to a break without the acknowledge and refusal bytes.
std::string WithoutAckBytes(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\x06' || c == '\x15'; });
    return text;
}

} // namespace

// The break setting is taken from the link first, and any mode other than 0 becomes 1, so a mode
// of 3 is shown as a soft break. An idle port stays closed until EndSerialPortEdit, which must
// therefore follow on cancel too and get the same busy value back.
CDeployDoc::SerialPortChoice CDeployDoc::BeginSerialPortEdit()
{
    m_settings.m_break = m_link.m_breakMode == kHardBreak ? kHardBreak : kSoftBreak;
    SerialPortChoice choice;
    choice.port = m_settings.m_serialPort;
    choice.timeout = m_settings.m_commTimeout;
    choice.latencyTimer = m_settings.m_latencyTimer;
    choice.enableRts = m_settings.m_rtsControl != 0;
    choice.baudRate = m_settings.m_baudRate;
    choice.highBaudRate = m_settings.m_highBaudRate;
    choice.baudSearch = m_settings.m_baudSearch != 0;
    choice.sdCard = m_settings.m_sdMemoryCard != 0;
    choice.hardBreak = m_settings.m_break == kHardBreak;
    choice.busy = m_link.IsConnected() || m_bCollecting;
    choice.usbSerialPresent = UsbSerialAdapterPresent();
    if (!choice.busy)
        m_link.Close();
    return choice;
}

void CDeployDoc::EndSerialPortEdit(const SerialPortChoice& choice, bool accepted)
{
    // Type 0 makes LinkDescription return the serial port name, so these settings must be stored
    // before ReopenLinkPort reads them.
    if (accepted) {
        m_settings.m_commType = 0;
        m_settings.m_serialPort = choice.port; // whole: a stable device path is long
        m_settings.m_baudRate = choice.baudRate;
        m_settings.m_sdMemoryCard = choice.sdCard ? 1 : 0;
        m_settings.m_commTimeout = choice.timeout;
        m_settings.m_latencyTimer = choice.latencyTimer;
        m_settings.m_highBaudRate = choice.highBaudRate;
        m_settings.m_break = choice.hardBreak ? kHardBreak : kSoftBreak;
        m_link.m_breakMode = m_settings.m_break;
        m_settings.m_baudSearch = choice.baudSearch ? 1 : 0;
        m_link.m_autoConnect = m_settings.m_baudSearch;
        m_settings.m_rtsControl = choice.enableRts ? 1 : 0;
        SetModifiedFlag(true);
        ShowPortStatus(m_settings.m_baudRate);
    }
    // A busy link kept its port open, so only timeouts and latency are applied now; the new port
    // name and baud rate are just stored.
    if (choice.busy) {
        ApplyLinkTimeouts();
        SetLinkLatencyTimer(m_settings.m_latencyTimer);
        return;
    }
    ReopenLinkPort();
}

// Unlike OpenLinkPort, a failed open here is reported at once, with no offer to stop a service
// link.
bool CDeployDoc::ReopenLinkPort()
{
    const std::string description = LinkDescription();
    if (!m_link.Open(description)) {
        Prompt().Ask(PortOpenFailureText(description, m_link.GetLastError()), platform::Buttons::Ok,
                     platform::Icon::Error);
        return false;
    }
    ConfigureLinkPort();
    return true;
}

void CDeployDoc::OnConnectTest()
{
    // Connect also returns false for an instrument left measuring, so the state tells that case
    // from a real failure.
    if (!Connect(true, true, false)) {
        if (IsMeasuringState(m_link.GetStateValue()))
            Prompt().Ask("The instrument is measuring!\r", platform::Buttons::Ok, platform::Icon::Information);
        UpdateAllViews(0);
        return;
    }
    std::string message = "Connected!\r";
    if (m_link.m_logger)
        message += "\rSD Memory Card Version " + m_link.GetSdCardVersion() + "\r";
    if (m_link.SendBreak())
        message += WithoutAckBytes(m_link.GetReplyText());
    // the break that showed its banner leaves the instrument waiting for its confirmation
    m_link.SetCommandMode();
    Prompt().Ask(message, platform::Buttons::Ok, platform::Icon::Information);
    UpdateAllViews(0);
    Disconnect();
    UpdateAllViews(0);
}

} // namespace app
