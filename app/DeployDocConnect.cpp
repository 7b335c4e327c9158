/*
 * Connects the document to an instrument and brings it to command mode, ready for a configuration
 * to be written. Connect opens and configures the port through OpenPort, identifies the instrument
 * family, fits the plan to it, and then stops a measuring instrument or lets it go on. The link
 * holds the state and configuration read from the instrument, while m_connectedType and
 * m_refusedOtherFamily carry the result of the family check from OpenPort to the later steps.
 * ConfigureForStart builds and writes the configuration and drops the connection if either step
 * fails.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "platform/Prompt.h"

#include <cstdio>

namespace app {

namespace {

using devlink::protocol::kStateBootLoader;
using devlink::protocol::kStateCommand;
using devlink::protocol::kStateConfirmation;
using devlink::protocol::kStateDataRetrieval;
using devlink::protocol::kStateMeasuring;

constexpr int kServiceRunning = 4;
constexpr uint16_t kIncompatibleFirmware = 0x6767;
constexpr size_t kFirmwareMarkWord = 30; // hardware block
// The low byte is 'C' (0x43) and the high byte 'O' (0x4F), which gives 0x4F43.
constexpr uint16_t kContinueCommand = 'C' | 'O' << 8;

// Each text carries its own full stop because it ends the first sentence of the refusal message.
const char* FamilyText(int type)
{
    switch (type) {
    case instrument::kTypeBrantoll:
        return "the Brantoll.";
    case instrument::kTypeStavik:
        return "the Stavik.";
    case instrument::kTypeRavk:
        return "the Ravk.";
    case instrument::kTypeMirlo:
        return "the Mur/Mirlo.";
    case instrument::kTypeTessalmoran:
        return "the Tessalmoran.";
    case instrument::kTypeDorvanel:
        return "the Dorvanel.";
    default:
        return "this instrument.";
    }
}

// The format must take a string and then an int, in that order. Results longer than 511 characters
// are cut off, as snprintf keeps the last byte for the terminator.
std::string Formatted(const char* format, const std::string& a, int b)
{
    char text[512];
    std::snprintf(text, sizeof text, format, a.c_str(), b);
    return text;
}

} // namespace

bool CDeployDoc::IsMeasuringState(int16_t state)
{
    return state == kStateMeasuring || state == kStateDataRetrieval || state == kStateConfirmation;
}

// Gives "host:9000" for type 1, just "9000" for type 2 and the serial port name for any other
// type. The link is opened with this text, so its form matters beyond display.
std::string CDeployDoc::LinkDescription() const
{
    switch (m_settings.m_commType) {
    case 1:
        return Formatted("%s:%d", m_settings.m_ipAddress, m_settings.m_ipPort);
    case 2:
        return std::to_string(m_settings.m_ipPort);
    default:
        return m_settings.m_serialPort;
    }
}

// Chooses by the same types as LinkDescription, but with a prefix, as in "TCPClient:host:9000".
// The two must stay in step, since OpenLinkPort stops the link named here and then opens the one
// described there.
std::string CDeployDoc::ServiceLinkName() const
{
    switch (m_settings.m_commType) {
    case 1:
        return Formatted("TCPClient:%s:%d", m_settings.m_ipAddress, m_settings.m_ipPort);
    case 2:
        return "TCPServer:" + std::to_string(m_settings.m_ipPort);
    default:
        return "Serial:" + m_settings.m_serialPort;
    }
}

// The rate is a parameter because SetBaudRate shows one that is not in m_settings. It appears for
// type 0 only, as in "COM3 - 9600 - 5s"; network links show their description instead.
void CDeployDoc::ShowPortStatus(int baud)
{
    std::string text =
        m_settings.m_commType == 0 ? m_settings.m_serialPort + " - " + std::to_string(baud) : LinkDescription();
    text += " - " + std::to_string(m_settings.m_commTimeout) + "s";
    SetStatus(CDocumentHost::kPanePort, text);
}

bool CDeployDoc::SetBaudRate(int baud)
{
    // With this option set, the rate is left alone and the call still counts as a success.
    if (Options().m_bAm)
        return true;
    ShowPortStatus(baud);
    return m_link.SetInstrumentBaudRate(static_cast<uint32_t>(baud), baud <= 115200);
}

void CDeployDoc::Disconnect()
{
    SetStatus(CDocumentHost::kPaneConnection, "Disconnecting...");
    m_link.Disconnect();
    SetStatus(CDocumentHost::kPaneConnection, "Disconnected");
}

bool CDeployDoc::OpenLinkPort()
{
    const std::string description = LinkDescription();
    if (m_link.Open(description))
        return true;
    // The error is saved before the service calls and the second open, so the final message
    // reports why the first open failed.
    const uint32_t openError = m_link.GetLastError();
    if (m_services.dataDumpToolPresent && m_services.serviceStatus && m_services.serviceStatus() == kServiceRunning) {
        const std::string question = "Unable to open " + description +
                                     ".\rA Brimlowe Service Link is connected.\r\rPress Yes to close the connection.";
        if (Prompt().Ask(question, platform::Buttons::YesNo, platform::Icon::Question) != platform::IDYES)
            return false;
        // The port is tried once more, and only after the service link has been stopped; if either
        // step fails, the prompt below follows.
        if (m_services.stopServiceLink && m_services.stopServiceLink(ServiceLinkName()) && m_link.Open(description))
            return true;
        Prompt().Ask("Unable to stop Brimlowe Service Link.", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    Prompt().Ask(PortOpenFailureText(description, openError), platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

bool CDeployDoc::ConfigureLinkPort()
{
    // Only the baud rate comes from the settings. The other values are the link's own, read and
    // passed back so that they stay as they are.
    const bool configured = m_link.Configure(static_cast<uint32_t>(m_settings.m_baudRate), m_link.GetDataBits(),
                                             m_link.GetParity(), m_link.GetStopBits(), m_link.GetFlowControl(),
                                             m_link.GetReadTimeoutConstant(), m_link.GetWriteTimeoutConstant());
    if (!configured)
        Prompt().Ask("Unable to configure port.", platform::Buttons::Ok, platform::Icon::Error);
    // Timeouts and latency are applied even when the configure call failed.
    ApplyLinkTimeouts();
    SetLinkLatencyTimer(m_settings.m_latencyTimer);
    return configured;
}

// Returns true when the instrument is refused, and by then the operator has seen the message. What
// happens to the connection is left to the caller.
bool CDeployDoc::RefuseOtherFamily(int type)
{
    if (type == kProgramType)
        return false;
    Prompt().Ask("The " + m_services.programName + " program can not be used with " + FamilyText(type) +
                     "\r\rPlease quit the application.",
                 platform::Buttons::Ok, platform::Icon::Error);
    return true;
}

// Reads the link's configuration, so that must be loaded first, and chooses by m_connectedType,
// which must be set before the call.
void CDeployDoc::AdaptPlanToInstrument(bool withProfilerVariant)
{
    const instrument::CQzConf& conf = m_link.Conf();
    const int16_t headBeams = static_cast<int16_t>(conf.GetNumberOfBeams());
    switch (m_connectedType) {
    case instrument::kTypeMirlo:
        m_plan[planning::kCells] = static_cast<int16_t>(conf.GetUserWord(34));
        break;
    case instrument::kTypeDorvanel:
        m_plan[planning::kBeams] = headBeams;
        break;
    case instrument::kTypeQuorvel:
        if (withProfilerVariant) {
            const std::string serial = conf.GetHeadSerial();
            // rfind with position 0 matches only at the start of the serial number. The flag is
            // set on a match and is not cleared here otherwise.
            for (const char* prefix : {"A3P", "A6P", "H6P"})
                if (serial.rfind(prefix, 0) == 0)
                    m_plan[planning::kVariantFlag] = 1;
        }
        break;
    default:
        // The plan is only ever lowered to the head: 4 planned beams on a 3-beam head become 3,
        // while 3 planned beams on a 4-beam head stay 3.
        if (headBeams < m_plan.Get(planning::kBeams))
            m_plan[planning::kBeams] = headBeams;
        break;
    }
    m_plan[planning::kRequestedBeams] = headBeams;
}

void CDeployDoc::WidenForWideInstrument()
{
    const int planType = m_plan.Get(planning::kInstrumentType);
    if (!m_host || (planType != instrument::kTypeBrantoll && planType != instrument::kTypeStavik))
        return;
    const instrument::CQzConf& conf = m_link.Conf();
    const int type = conf.GetInstrumentType();
    // The host is told in both cases, so a false result reaches it too. Type, firmware version and
    // the bit in hardware word 18 must all agree.
    m_host->EnsureWidth(type >= 1 && type <= 3 && conf.GetFirmwareVersion() > 3.1 && (conf.Hardware()[18] & 0x10));
}

// Returns true once the link is connected, which includes an instrument of another family when
// refuseOtherType is false; m_refusedOtherFamily then records it. On false the port may still be
// open, and OpenPortOrDisconnect cleans up.
bool CDeployDoc::OpenPort(bool refuseOtherType, bool readRunningConfig)
{
    // A port that is already open keeps its present configuration.
    if (!m_link.IsOpen()) {
        if (!OpenLinkPort())
            return false;
        ConfigureLinkPort();
    }
    m_link.m_extended = Options().m_bX ? 1 : 0;
    if (m_host)
        m_host->UpdateWindow();
    SetStatus(CDocumentHost::kPaneConnection, "Connecting...");

    if (!m_link.Connect(readRunningConfig))
        return false;
    m_connectedType = m_link.Conf().DetectInstrumentType();
    const int16_t state = m_link.GetStateValue();

    // a measuring instrument whose running configuration was read is known
    // as well as one in command mode
    const bool known = !IsMeasuringState(state) || (readRunningConfig && m_link.IsConfigLoaded());
    if (known && RefuseOtherFamily(m_connectedType)) {
        WidenForWideInstrument();
        m_refusedOtherFamily = true;
        return !refuseOtherType;
    }
    m_refusedOtherFamily = false;
    if (readRunningConfig && m_link.IsConfigLoaded() && IsMeasuringState(state)) {
        // The plan is filled from a copy, so the link's own configuration stays untouched. This
        // comes before AdaptPlanToInstrument, whose values from the head would otherwise be
        // overwritten.
        instrument::CQzConf running = m_link.Conf();
        m_plan.FromQzConf(running, Options().m_bX ? 1 : 0);
    }
    ShowPortStatus(m_settings.m_baudRate);
    AdaptPlanToInstrument(true);
    SetStatus(CDocumentHost::kPaneConnection, "Connected");
    WidenForWideInstrument();
    return true;
}

bool CDeployDoc::SendContinue()
{
    const auto command = devlink::CQzComm::BuildCommand({kContinueCommand});
    // The reader is paused while the command goes out, and the earlier pause state is handed back
    // so that a reader paused by someone else is treated accordingly.
    const bool wasPaused = m_link.PauseReader();
    const bool sent =
        m_link.SendCommand(false, static_cast<uint32_t>(m_link.m_commandTimeout), command.data(), 2, nullptr, 0, true);
    m_link.ResumeReader(wasPaused);
    return sent;
}

// Returns false on every path, and Connect passes that on: the instrument keeps running and the
// caller gets no usable connection. An instrument already measuring needs no command; one waiting
// for confirmation is first put in data retrieval mode and then told to continue.
bool CDeployDoc::LetMeasureOn(int16_t state)
{
    if (state == kStateConfirmation)
        m_link.SetDataRetMode();
    if (state == kStateMeasuring)
        return false;
    if (!SendContinue() && m_link.m_errorBox)
        Prompt().Ask(m_link.GetLastErrorText(), platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

bool CDeployDoc::OpenPortOrDisconnect(bool refuseOtherType, bool readRunningConfig)
{
    if (OpenPort(refuseOtherType, readRunningConfig))
        return true;
    // the disconnect closes the port; it opens again at "BaudRate"
    Disconnect();
    Prompt().Ask("Unable to connect to instrument!", platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

// True means the caller may go on; false covers errors, a refused family and an instrument left
// measuring. The error paths disconnect first, but LetMeasureOn does not. alwaysAsk brings up the
// question even when the companion is present.
bool CDeployDoc::Connect(bool refuseOtherType, bool readRunningConfig, bool alwaysAsk)
{
    if (!OpenPortOrDisconnect(refuseOtherType, readRunningConfig))
        return false;
    int16_t state = m_link.GetStateValue();
    // Any state but command mode is read again from the link before decisions rest on it.
    if (state != kStateCommand)
        state = m_link.ReadState();

    if (state == kStateBootLoader) {
        Disconnect();
        Prompt().Ask("The firmware upgrade was not completed.\rPlease try upgrading again.", platform::Buttons::Ok,
                     platform::Icon::Error);
        return false;
    }
    // An auto-started measurement skips the question and is stopped below like one the operator
    // agreed to stop.
    if (IsMeasuringState(state) && !m_bAutoStarted) {
        if (m_services.companionPresent && !alwaysAsk) {
            SetStatus(CDocumentHost::kPaneConnection, "Measuring...");
            return LetMeasureOn(state);
        }
        const int answer = Prompt().Ask("The instrument is collecting data.\rDo you want to stop data collection?"
                                        "\r\r(The instrument must be stopped if\ryou are starting a new deployment.)",
                                        platform::Buttons::YesNo, platform::Icon::Question);
        if (answer != platform::IDYES)
            return LetMeasureOn(state);
    }
    if (state != kStateCommand) {
        if (!m_link.Stop()) {
            Disconnect();
            Prompt().Ask("Unable to enter command mode!", platform::Buttons::Ok, platform::Icon::Error);
            return false;
        }
        if (!m_link.ReadAllConfig()) {
            Disconnect();
            Prompt().Ask("Unable read instrument configuration!", platform::Buttons::Ok, platform::Icon::Error);
            return false;
        }
        // now that its configuration is read, a stopped instrument of
        // another family is refused as one found in command mode
        m_connectedType = m_link.Conf().DetectInstrumentType();
        // If OpenPort already refused this instrument, the flag keeps the same message from
        // appearing twice.
        if (!m_refusedOtherFamily && RefuseOtherFamily(m_connectedType)) {
            if (refuseOtherType) {
                Disconnect();
                return false;
            }
            return true;
        }
        // The configuration just read may have a different beam count, so the plan is fitted
        // again, this time without the serial number check.
        AdaptPlanToInstrument(false);
    }
    if (m_link.Conf().GetHardwareWord(kFirmwareMarkWord) == kIncompatibleFirmware) {
        Disconnect();
        Prompt().Ask("The software is not compatible with the instrument firmware.\r\rPlease quit the application.",
                     platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    return true;
}

// Needs a connected instrument. The optional adjust runs after the configuration is made and
// before it is written, so its changes reach the instrument. A false return means the link has
// been disconnected.
bool CDeployDoc::ConfigureForStart(int16_t startKind, const std::function<void(instrument::CQzConf& conf)>& adjust)
{
    if (!MakeInstrumentConfig()) {
        Disconnect();
        return false;
    }
    if (adjust)
        adjust(m_link.Conf());
    m_startKind = startKind;
    if (!WriteInstrumentConfig()) {
        Disconnect();
        Prompt().Ask("Unable to write configuration!", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    return true;
}

} // namespace app
