// Connect, identification and the mode commands.
#include "link/QzComm.h"

#include "link/LinkErrorIds.h"
#include "link/LinkMessages.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <cstdio>
#include <cstring>

namespace devlink {

using namespace protocol;

namespace {

// Brings up the link to an instrument and moves it between its modes. Connect opens the port,
// reads the state, tries ConnectAt when nothing answers, and then loads a configuration by a route
// that depends on the state found. The mode changes share EnterMode, which alternates breaks and
// confirmations while the reader is paused, and ConfirmMode, which sends the confirming command
// and reads the resulting state. Errors travel in m_lastErrorId and m_lastErrorText, and
// m_errorBox decides whether EnterMode shows its own box.
constexpr uint32_t kIdReadingConfig = 2207;
constexpr int kConnectSteps = 8;
constexpr uint32_t kIdSettingDefaults = 2208;
constexpr uint32_t kIdNoFileConfig = 2270;
constexpr char kNoIdentification[] = "XXX XXXX";
constexpr size_t kHardwareVariantOffset = 30;

// A reply may fill its field without a terminating zero, so the search for one stops at count.
// Eight non-zero bytes give eight characters, while 'A', 'B', 0 gives "AB".
std::string TextOf(const uint8_t* bytes, size_t count)
{
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, count));
    return std::string(reinterpret_cast<const char*>(bytes), end ? static_cast<size_t>(end - bytes) : count);
}

} // namespace

// Once m_connected is set, a further call skips the configuration reads for command mode and the
// boot loader. The running configuration is then still read if asked for. Other readable states
// connect without loading a configuration.
bool CQzComm::Connect(bool readRunningConfig)
{
    m_lastErrorText.clear();
    m_lastErrorId = 0;
    m_userCancelled = 0;
    // UpgradeFirmware prefers this rate to the port's current one, unless it is zero.
    m_instrumentBaudRate = GetBaudRate();

    // the failing step's text, then what the step below it said
    auto fail = [this](int32_t id, const std::string& stepText, bool shown = false) {
        if (m_progress && m_progress->Exists()) {
            m_progress->SetPos(1 << 30);
            m_progress->Destroy();
        }
        // After a cancel no box is shown and no error is written, so a step that wants one
        // recorded must set it before calling fail.
        if (m_userCancelled)
            return false;
        if (id != 0)
            m_lastErrorId = id;
        if (!stepText.empty())
            m_lastErrorText = m_lastErrorText.empty() ? stepText : stepText + "\r" + m_lastErrorText;
        if (!shown)
            ShowLastError();
        return false;
    };

    if (!IsOpen() && !Open(GetPortName()))
        return fail(linkerror::kPortNotOpened, resources::LoadString(linkerror::kPortNotOpened));
    // the window shows from the first byte on, so a silent line can be left at once
    OpenProgress(kConnectTitleId, kConnectSteps);
    const bool brokeFirst = m_conf.GetStartCommand() == 6;
    if (brokeFirst)
        SendBreak(); // a probe check answers no state query
    int16_t state = ReadState();
    if (m_userCancelled)
        return fail(0, {});
    // waiting at once for a confirmation, it was left so by an earlier break:
    // a measuring instrument answers no state query
    if (state == kStateConfirmation && !m_stateAfterBreak && !brokeFirst)
        state = ReturnToCommandMode();
    if (m_progress && m_progress->Exists())
        m_progress->SetPos(4);

    // Without m_autoConnect an unknown state ends the attempt here; otherwise ConnectAt searches,
    // starting from the port's present rate.
    if (state == kStateUnknown) {
        if (CancelConfirmed())
            return fail(linkerror::kConnectionFailed, resources::LoadString(linkerror::kConnectionFailed));
        if (!m_autoConnect)
            return fail(linkerror::kConnectionFailed, resources::LoadString(linkerror::kConnectionFailed));
        if (!ConnectAt(GetBaudRate())) {
            if (m_userCancelled) {
                m_lastErrorId = linkerror::kConnectCancelled;
                m_lastErrorText = resources::LoadString(linkerror::kConnectCancelled);
                return fail(0, {});
            }
            return fail(linkerror::kAutoConnectFailed, resources::LoadString(linkerror::kAutoConnectFailed));
        }
        // ConnectAt returns only success or failure; the state it found is taken from m_state.
        state = m_state;
    }

    if (state == kStateCommand && !m_connected) {
        if (!Pause(500))
            return fail(0, {});
        if (GetID().empty())
            return fail(linkerror::kNoIdentification, resources::LoadString(linkerror::kNoIdentification));
        char status[256];
        std::snprintf(status, sizeof status, resources::LoadString(kIdReadingConfig).c_str(),
                      static_cast<int>(GetBaudRate()));
        ProgressStatus(status);
        // a failed or partial read would leave a mixed image
        if (!ReadAllConfig())
            return fail(0, {}, true); // it said why itself
        // The length test guards index 2. A type 0 instrument whose head serial begins "ABL" is
        // refused unless m_extended is set.
        if (m_instrumentType == 0 && m_conf.GetHeadSerial().size() > 2 && m_conf.GetHeadSerial()[2] == 'L' &&
            !m_extended) {
            // The text is cleared because fail would otherwise append it to the refusal.
            m_lastErrorText.clear();
            return fail(linkerror::kDeepWater, resources::LoadString(linkerror::kDeepWater));
        }
        // A user block without its sync byte and id holds no usable configuration, so defaults for
        // the type just read replace it.
        if (m_conf.User()[0] != instrument::kSync || m_conf.User()[1] != instrument::kUserConfigId) {
            if (ProgressShown()) {
                ProgressStatus(resources::LoadString(kIdSettingDefaults));
                Pause(1000);
            }
            m_conf.SetDefaults(m_instrumentType, GetClock());
        }
    } else if (state == kStateBootLoader && !m_connected) {
        // None of these reads can fail the connection. GetID leaves its result in m_idText, and
        // only the placeholder text suppresses the head read; an empty text does not.
        GetID();
        ReadProdConfig();
        if (m_idText != kNoIdentification)
            ReadHeadConfig(false);
        m_instrumentType = m_conf.DetectInstrumentType();
    } else if (readRunningConfig &&
               (state == kStateDataRetrieval || state == kStateConfirmation || state == kStateMeasuring)) {
        ReadRunningConfig();
    }

    CloseProgress();
    // ReadRunningConfig may have left an id behind, yet its failure does not prevent the
    // connection.
    m_lastErrorId = 0;
    m_connected = true;
    return true;
}

// Takes the configuration from the newest recorded file instead of asking for it directly, which
// needs data retrieval mode first. "CO" is sent only after the configuration has been taken over.
void CQzComm::ReadRunningConfig()
{
    if (!SetDataRetMode())
        return;
    uint16_t entries = 0;
    const uint16_t files = ReadFAT(&entries);
    // This must come before the index is formed: three entries give index 2, but zero entries
    // would give -1.
    if (files == 0xFFFF || files == 0 || entries == 0)
        return;
    // the file being recorded is the highest entry, whatever lies below it
    if (!ReadFileConfig(entries - 1)) {
        if (auto* target = GetTarget())
            target->Send({WM_LOG_TEXT, 1, 0, resources::LoadString(kIdNoFileConfig)}, 100);
        return;
    }
    const RecorderFileInfo& info = m_fileInfo[entries - 1u];
    m_conf.SetConfiguration(info.hardware.data(), info.head.data(), info.user.data());
    // The type is derived from the blocks stored by the line above, so the order matters.
    m_instrumentType = m_conf.GetInstrumentType();
    m_configLoaded = true;
    if (!SimpleCommand(Word("CO")))
        ShowLastError();
}

// Returns at most eight characters, or an empty string on failure. The text also stays in
// m_idText, which GetHeadID overwrites.
std::string CQzComm::GetID()
{
    m_idText.clear();
    if (!RequireState("GetID", {kStateBootLoader, kStateCommand, kStateDataRetrieval},
                      linkerror::kNotCommandOrUpgrade)) {
        ShowLastError();
        return {};
    }
    const auto command = BuildCommand({Word("ID")});
    uint8_t reply[8] = {};
    if (!ConfigCommand("GetID", command.data(), command.length, reply, sizeof reply, 1000)) {
        ShowLastError();
        return {};
    }
    m_idText = TextOf(reply, sizeof reply);
    return m_idText;
}

// Works in command mode only. A wrong state is shown here, but a failed command just returns an
// empty text.
std::string CQzComm::GetHeadID()
{
    m_idText.clear();
    if (!RequireState("GetHeadID", {kStateCommand}, linkerror::kNotCommandMode)) {
        ShowLastError();
        return {};
    }
    const auto command = BuildCommand({Word("RP")});
    uint8_t reply[8] = {};
    if (!ConfigCommand("GetHeadID", command.data(), command.length, reply, sizeof reply, 1000))
        return {};
    m_idText = TextOf(reply, sizeof reply);
    return m_idText;
}

// Zero also stands for failure, so a caller cannot tell it from a reading of zero.
uint16_t CQzComm::GetBattery()
{
    if (!RequireState("GetBattery", {kStateCommand, kStateDataRetrieval}, linkerror::kNotCommandMode))
        return 0;
    const auto command = BuildCommand({Word("BV")});
    uint8_t reply[2] = {};
    if (!ConfigCommand("GetBattery", command.data(), command.length, reply, sizeof reply, 0))
        return 0;
    return instrument::ReadU16(reply);
}

// Makes up to three rounds. An instrument in some other state gets a break in round 0; if it then
// reports confirmation, round 1 confirms the target mode. The reader is resumed on success and
// failure alike.
bool CQzComm::EnterMode(int16_t target)
{
    const bool retrieval = target == kStateDataRetrieval;
    const bool wasPaused = PauseReader();
    int16_t state = ReadState();
    bool ok = false;
    for (int round = 0; round < 3 && !ok && !m_userCancelled; ++round) {
        if (state == target) {
            ok = true;
            break;
        }
        if (state == kStateConfirmation) {
            if (ConfirmMode(target, state)) {
                ok = state != kStateUnknown;
                break;
            }
            // No round is left that could use the result of another break.
            if (round == 2)
                break;
        }
        state = BreakAndGetState();
    }
    if (!ok) {
        const std::string reason = m_lastErrorText;
        m_lastErrorId = linkerror::kCommandFailed;
        if (m_errorBox && m_prompt)
            m_prompt->Ask(resources::LoadString(linkerror::kCommandFailed) +
                              (retrieval ? " (SetDataRetMode)\r" : " (SetCommandMode)\r") + reason,
                          platform::Buttons::Ok, platform::Icon::Error);
    }
    ResumeReader(wasPaused);
    return ok;
}

// False means the command failed or the pause was cut short, and state is unchanged. True means
// state was read again, though it may be unknown.
bool CQzComm::ConfirmMode(int16_t target, int16_t& state)
{
    const bool retrieval = target == kStateDataRetrieval;
    if (!SimpleCommand(retrieval ? kCmdDataRetrievalMode : kCmdCommandMode, retrieval ? 0 : 1000))
        return false;
    // The wait grows as the rate falls: 9600 baud adds 104 ms and 300 baud adds 3333 ms. The rate
    // must not be zero.
    if (!Pause((retrieval ? 0 : 1000) + 1000000 / GetBaudRate()))
        return false;
    // Bytes left from the mode change would otherwise be taken for the reply to the state query.
    PurgeInput();
    const int32_t timeout = m_commandTimeout;
    if (retrieval)
        m_commandTimeout += 2000;
    state = GetState();
    m_commandTimeout = timeout;
    return true;
}

// Sends no break. Whatever does not end in command mode is reported as unknown, so callers need
// only one comparison.
int16_t CQzComm::ReturnToCommandMode()
{
    int16_t state = GetState();
    if (state == kStateConfirmation)
        ConfirmMode(kStateCommand, state);
    return state == kStateCommand ? state : static_cast<int16_t>(kStateUnknown);
}

// The quiet form of SetCommandMode: EnterMode's box is suppressed, and its message is put into
// m_lastErrorText for the caller instead.
bool CQzComm::BreakToCommandMode()
{
    const bool wasPaused = PauseReader();
    const int32_t errorBox = m_errorBox;
    m_errorBox = 0;
    SendBreak(); // one unanswered may still have reached it: the mode change tries again
    const bool ok = SetCommandMode();
    if (!ok)
        m_lastErrorText = resources::LoadString(linkerror::kCommandFailed) + " (SetCommandMode)\r" + m_lastErrorText;
    m_errorBox = errorBox;
    ResumeReader(wasPaused);
    return ok;
}

bool CQzComm::SetCommandMode()
{
    return EnterMode(kStateCommand);
}

bool CQzComm::SetDataRetMode()
{
    return EnterMode(kStateDataRetrieval);
}

// Below 2.0 each listed type has one threshold for 1.xx firmware and one for 0.xx. For type 0,
// version 0.13 passes, 1.05 does not, and 1.13 does.
bool CQzComm::SupportsCompassCalibration() const
{
    const double v = m_conf.GetFirmwareVersion();
    if (v >= 2.0)
        return true;
    double a = 0.0;
    double b = 0.0;
    switch (m_instrumentType) {
    case 0:
        a = 1.13;
        b = 0.13;
        break;
    case 1:
        a = 1.14;
        b = 0.14;
        break;
    case 2:
        // This hardware word settles the answer whatever the firmware version.
        if (m_conf.GetHardwareWord(kHardwareVariantOffset) == 0x6767)
            return true;
        a = 1.10;
        b = 0.10;
        break;
    case 3:
        a = 1.10;
        b = 0.10;
        break;
    case 5:
        a = 1.03;
        b = 0.03;
        break;
    default:
        return true;
    }
    // versions are stored to two places; compare them so
    const auto hundredths = [](double x) { return static_cast<long>(x * 100.0 + 0.5); };
    const long h = hundredths(v);
    // The limit of 100 keeps the 0.xx threshold from admitting early 1.xx versions: 105 exceeds 13
    // but must still reach 113.
    return h >= hundredths(a) || (h >= hundredths(b) && h < 100);
}

} // namespace devlink
