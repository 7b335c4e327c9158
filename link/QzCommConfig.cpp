// Reading and writing the instrument's configuration blocks.
#include "link/QzComm.h"

#include "instrument/ConfigErrorText.h"
#include "link/LinkErrorIds.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace devlink {

using namespace protocol;

namespace {

constexpr size_t kProbeFileSize = 166;
constexpr int kHeadExtBit = 10;

// The block's length field counts 16-bit words, hence half the byte size. The checksum is not
// looked at here.
bool HasHeader(const uint8_t* block, uint8_t id, size_t size)
{
    return block[0] == instrument::kSync && block[1] == id && instrument::ReadU16(block + 2) == size / 2;
}

// The shift binds tighter than the mask: bit 10 of the word at offset 4 is moved down and tested,
// so 0x0400 gives true.
bool HasExtHead(const uint8_t* head)
{
    return instrument::ReadU16(head + 4) >> kHeadExtBit & 1;
}

// Half away from zero.
long RoundHalfAway(double value)
{
    return static_cast<long>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

// The opened flag lets the caller tell a missing file from an empty one, since both give an empty
// vector.
std::vector<uint8_t> ReadWholeFile(const std::string& path, bool& opened)
{
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    return opened ? std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}) : std::vector<uint8_t>{};
}

} // namespace

// Asks the instrument why it refused the last command and turns the code into text. After a
// cancellation by the user no command is sent and the text is empty.
std::string CQzComm::ConfErrReason(uint32_t hintId)
{
    if (m_userCancelled)
        return {};
    // GetConfErr can fail and record its own error, so the one being explained is saved around the
    // call and put back.
    const int32_t id = m_lastErrorId;
    const std::string text = m_lastErrorText;
    const int16_t code = GetConfErr();
    m_lastErrorId = id;
    m_lastErrorText = text;
    return instrument::GetConfigErrorText(code, hintId);
}

// Fails quietly with 0, which suits its use inside error reporting. The word is read as signed:
// 0xFFFE gives -2.
int16_t CQzComm::GetConfErr()
{
    if (!RequireState("GetConfErr", {kStateCommand}, linkerror::kNotCommandMode))
        return 0;
    const auto command = BuildCommand({Word("GE")});
    uint8_t reply[2] = {};
    if (!ConfigCommand("GetConfErr", command.data(), command.length, reply, sizeof reply, 0))
        return 0;
    return static_cast<int16_t>(instrument::ReadU16(reply));
}

// Returns 0 on failure as well, but unlike GetConfErr it shows the error.
int16_t CQzComm::GetPressOffset()
{
    if (!RequireState("GetPressOffset", {kStateCommand}, linkerror::kNotCommandMode)) {
        ShowLastError();
        return 0;
    }
    const auto command = BuildCommand({Word("OG")});
    uint8_t reply[2] = {};
    if (!ConfigCommand("GetPressOffset", command.data(), command.length, reply, sizeof reply, 0)) {
        ShowLastError();
        return 0;
    }
    return static_cast<int16_t>(instrument::ReadU16(reply));
}

// The common end of a failed operation: it records the error, shows it and returns false, so that
// callers can return the call itself. After a cancellation by the user the error becomes
// kConnectCancelled and nothing is shown.
bool CQzComm::FailShown(const char* operation, int32_t id, const std::string& reason, bool batteryNote)
{
    if (m_userCancelled) {
        // the user's own decision, no failure to tell
        m_lastErrorId = linkerror::kConnectCancelled;
        m_lastErrorText = resources::LoadString(linkerror::kConnectCancelled);
        return false;
    }
    // Has to come first, because the battery note is appended to the text set here.
    SetOperationError(operation, id, reason);
    if (batteryNote)
        m_lastErrorText += GetRtcBatteryNote();
    ShowLastError();
    return false;
}

// Reads the user block back and compares it with the one in m_conf; it does not load it.
// WriteConfig uses it as its last step, so a difference means that the instrument did not take
// what was sent.
bool CQzComm::ReadConfig()
{
    if (!RequireState("ReadConfig", {kStateCommand}, linkerror::kNotCommandMode))
        return FailShown("ReadConfig", linkerror::kNotCommandMode);
    const auto command = BuildCommand({Word("GC")});
    std::array<uint8_t, instrument::kUserConfigSize> reply{};
    if (!ConfigCommand("ReadConfig", command.data(), command.length, reply.data(), reply.size(), 1000))
        return FailShown("ReadConfig", linkerror::kNoAcknowledge,
                         ConfErrReason(instrument::kHintAcknowledgeNotReceived));
    if (!HasHeader(reply.data(), instrument::kUserConfigId, instrument::kUserConfigSize))
        return FailShown("ReadConfig", linkerror::kBadHeader);
    // Seals our copy before the comparison. The last two bytes of the block are left out of it.
    m_conf.SealUserBlock();
    if (std::memcmp(m_conf.User().data(), reply.data(), instrument::kUserConfigSize - 2) != 0)
        return FailShown("ReadConfig", linkerror::kReadBackDiffers);
    return true;
}

// Adjusts the user block in m_conf for the instrument type before it is sent. False with
// m_lastErrorId at 0 means that the user declined; other refusals leave an error for WriteConfig
// to show.
bool CQzComm::PrepareUserBlock()
{
    switch (m_instrumentType) {
    case instrument::kTypeStavik: {
        const double w16 = m_conf.GetUserWord(16);
        const double w18 = m_conf.GetUserWord(18);
        const double w10 = m_conf.GetUserWord(10);
        // words the plan never should leave at zero; a zero is no rate at all
        if (w18 == 0 || w10 == 0) {
            SetOperationError("WriteConfig", linkerror::kInvalidConfiguration);
            return false;
        }
        // The powers of two reduce to w16 * 32 / (w18 * w10). With 512, 4 and 32 the result is
        // 128, or 64 when word 450 is not zero.
        double value = w16 * std::ldexp(1.0, -9) / (w18 * (w10 * 2) * std::ldexp(1.0, -15));
        if (m_conf.GetUserWord(450) != 0)
            value /= 2;
        m_conf.SetUserWord(454, static_cast<int32_t>(RoundHalfAway(value)));
        return true;
    }
    case instrument::kTypeQuorvel: {
        // The third character of the head serial marks a Z-cell head; the length is tested before
        // that character is read.
        const bool zCellHead = m_conf.GetInstrumentType() == instrument::kTypeQuorvel &&
                               m_conf.GetHeadSerial().size() > 2 && m_conf.GetHeadSerial()[2] == 'Z';
        // A Z-cell configuration on another head is refused outright. The opposite case below is a
        // question to the user, and without a prompt it is let through.
        if (m_conf.GetUserBit(68, 15) && !zCellHead) {
            m_lastErrorId = linkerror::kNotCommandMode;
            m_lastErrorText = "WriteConfig command failed!\rThe instrument is not equipped with a Z-cell head.";
            return false;
        }
        if (!m_conf.GetUserBit(68, 15) && zCellHead && m_prompt &&
            m_prompt->Ask("The instrument is equipped with a\rZ-cell head, but the configuration\ris not for a "
                          "Z-cell system.\r\rDo you want to continue?",
                          platform::Buttons::YesNo, platform::Icon::Question) == platform::IDNO) {
            // The zero id tells WriteConfig to return without a message.
            m_lastErrorId = 0;
            m_lastErrorText.clear();
            return false;
        }
        return true;
    }
    case instrument::kTypeMirlo: {
        // Clears the words at 486 to 492 and then writes the eight signed values to offsets 494 to
        // 508, whatever the configuration held there.
        static constexpr int16_t kFixed[] = {-246, -51, 139, 229, 238, 11, -124, -195};
        for (size_t offset = 486; offset <= 492; offset += 2)
            m_conf.SetUserWord(offset, 0);
        for (size_t i = 0; i < std::size(kFixed); ++i)
            m_conf.SetUserWord(494 + 2 * i, kFixed[i]);
        return true;
    }
    default:
        return true;
    }
}

// Prepares and seals the user block, sends it and reads it back. True therefore means that the
// instrument returned the same block, not just that it acknowledged the command.
bool CQzComm::WriteConfig()
{
    m_lastErrorText.clear();
    if (!PrepareUserBlock()) {
        if (m_lastErrorId == 0)
            return false; // the user declined
        m_lastErrorText += GetRtcBatteryNote();
        ShowLastError();
        return false;
    }
    if (!RequireState("WriteConfig", {kStateCommand}, linkerror::kNotCommandMode))
        return FailShown("WriteConfig", linkerror::kNotCommandMode, {}, true);
    // Sealed after PrepareUserBlock, which may have changed words, and before the block is copied
    // into the command.
    m_conf.SealUserBlock();
    std::array<uint8_t, 2 + instrument::kUserConfigSize> command{};
    instrument::WriteU16(command.data(), Word("CC"));
    std::memcpy(command.data() + 2, m_conf.User().data(), instrument::kUserConfigSize);
    GetClock().Sleep(10);
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout), command.data(), command.size(), nullptr, 0, true)) {
        if (m_userCancelled)
            return false;
        // From firmware 2.0 on the instrument is asked for the reason of a missing acknowledge;
        // otherwise two fixed texts are joined.
        if (m_lastErrorId == linkerror::kNoAcknowledge && m_conf.GetFirmwareVersion() >= 2.0)
            return FailShown("WriteConfig", linkerror::kInvalidConfiguration,
                             ConfErrReason(instrument::kHintInvalidConfiguration), true);
        return FailShown("WriteConfig", linkerror::kInvalidConfiguration,
                         resources::LoadString(linkerror::kNoAcknowledge) +
                             resources::LoadString(linkerror::kInvalidConfiguration),
                         true);
    }
    return ReadConfig();
}

// Loads the hardware, head and user blocks from one reply into m_conf, in that order, because the
// type found from the hardware decides how the head is treated. A failure part of the way leaves
// the blocks stored so far in place.
bool CQzComm::ReadAllConfig()
{
    if (!RequireState("ReadAllConfig", {kStateCommand, kStateDataRetrieval}, linkerror::kNotCommandMode))
        return FailShown("ReadAllConfig", linkerror::kNotCommandMode);
    const auto command = BuildCommand({Word("GA")});
    std::array<uint8_t, kFileConfigSize> reply{};
    if (!ConfigCommand("ReadAllConfig", command.data(), command.length, reply.data(), reply.size(), 1000))
        return FailShown("ReadAllConfig", linkerror::kNoAcknowledge,
                         ConfErrReason(instrument::kHintAcknowledgeNotReceived));
    const uint8_t* hardware = reply.data();
    const uint8_t* head = hardware + instrument::kHardwareConfigSize;
    const uint8_t* user = head + instrument::kHeadConfigSize;
    const bool check = m_conf.GetChecksumChecking() != 0;

    if (!HasHeader(hardware, instrument::kHardwareConfigId, instrument::kHardwareConfigSize))
        return FailShown("ReadAllConfig", linkerror::kBadHeader);
    if (!m_conf.SetHardwareConfig(hardware))
        return FailShown("ReadAllConfig", linkerror::kChecksum, ConfErrReason(linkerror::kChecksum));
    bool skipHead = false;
    // The hardware block is enough to recognise a Dorvanel, and this must be known before the head
    // is checked, as its probe may be absent.
    if (m_conf.DetectInstrumentType() == instrument::kTypeDorvanel) {
        m_instrumentType = instrument::kTypeDorvanel;
        if (m_conf.GetHardwareWord(32) == 3) {
            // no probe attached
            std::memset(&m_conf.Head()[10], 0, 12);
            // Eight characters go into twelve cleared bytes, so four zero bytes end the text.
            std::memcpy(&m_conf.Head()[10], "NO PROBE", 8);
            skipHead = true;
        }
    }
    if (!skipHead) {
        if (!instrument::IsConfigBlock(head, instrument::kHeadConfigSize, instrument::kHeadConfigId, check) ||
            !m_conf.SetHeadConfig(head))
            return FailShown("ReadAllConfig", linkerror::kChecksum);
        // The id compared is the block's own, so this tests the sync byte and the length alone.
        // The type is determined again now that the head is known.
        if (HasHeader(m_conf.Hardware().data(), m_conf.Hardware()[1], instrument::kHardwareConfigSize))
            m_conf.DetectInstrumentType();
    }
    m_instrumentType = m_conf.DetectInstrumentType();
    // A head that reports no beams is taken to have three, so that later steps find a usable
    // count.
    if (m_conf.GetNumberOfBeams() == 0)
        m_conf.SetHeadWord(220, 3);
    if (!instrument::IsConfigBlock(user, instrument::kUserConfigSize, instrument::kUserConfigId, check) ||
        !m_conf.SetUserConfig(user))
        return FailShown("ReadAllConfig", linkerror::kChecksum);
    // The beam count comes from the head here, after the replacement of a zero count above.
    if (m_instrumentType == instrument::kTypeDorvanel)
        m_conf.SetUserWord(18, m_conf.GetNumberOfBeams());
    // The head may have been changed above, by the probe text or the beam count, and needs a new
    // seal.
    m_conf.SealHeadBlock();
    LoadCompassCalibration();
    // The extended head is not part of this reply and takes a command of its own.
    if (HasExtHead(m_conf.Head().data()) && !ReadExtHeadConfig())
        return false;
    m_configLoaded = true;
    return true;
}

void CQzComm::LoadCompassCalibration()
{
    // The set is built from signed head words before the lock is taken, so the lock covers just
    // the handover to m_compassCalib.
    CompassCalSet set{};
    for (size_t i = 0; i < set.size(); ++i)
        set[i] = static_cast<int16_t>(instrument::ReadU16(&m_conf.Head()[kCompassCalSetOffset + 2 * i]));
    std::lock_guard lock(RecordLock());
    m_compassCalib.SetCalibration(set.data());
}

// Replaces the hardware block in m_conf and nothing else: the type is not determined again and
// m_configLoaded stays as it was.
bool CQzComm::ReadProdConfig()
{
    if (!RequireState("ReadProdConfig", {kStateBootLoader, kStateCommand}, linkerror::kNotCommandOrUpgrade))
        return FailShown("ReadProdConfig", linkerror::kNotCommandOrUpgrade, {}, true);
    const auto command = BuildCommand({Word("GP")});
    std::array<uint8_t, instrument::kHardwareConfigSize> reply{};
    if (!ConfigCommand("ReadProdConfig", command.data(), command.length, reply.data(), reply.size(), 1000))
        return FailShown("ReadProdConfig", linkerror::kNoAcknowledge,
                         ConfErrReason(instrument::kHintAcknowledgeNotReceived), true);
    // Two block ids are accepted here, whereas ReadAllConfig takes the first one alone.
    if (!HasHeader(reply.data(), instrument::kHardwareConfigId, instrument::kHardwareConfigSize) &&
        !HasHeader(reply.data(), instrument::kHardwareConfigAltId, instrument::kHardwareConfigSize))
        return FailShown("ReadProdConfig", linkerror::kBadHeader, {}, true);
    if (!m_conf.SetHardwareConfig(reply.data()))
        return FailShown("ReadProdConfig", linkerror::kChecksum, {}, true);
    return true;
}

// With verify the reply is compared with the head in m_conf, as after a write; without it the
// reply replaces that head.
bool CQzComm::ReadHeadConfig(bool verify)
{
    if (!RequireState("ReadHeadConfig", {kStateBootLoader, kStateCommand}, linkerror::kNotCommandOrUpgrade))
        return FailShown("ReadHeadConfig", linkerror::kNotCommandOrUpgrade);
    const auto command = BuildCommand({Word("GH")});
    std::array<uint8_t, instrument::kHeadConfigSize> reply{};
    if (!ConfigCommand("ReadHeadConfig", command.data(), command.length, reply.data(), reply.size(), 1000))
        return FailShown("ReadHeadConfig", linkerror::kNoAcknowledge,
                         ConfErrReason(instrument::kHintAcknowledgeNotReceived));
    if (!HasHeader(reply.data(), instrument::kHeadConfigId, instrument::kHeadConfigSize))
        return FailShown("ReadHeadConfig", linkerror::kBadHeader);
    if (verify) {
        // Sealed first, and the last two bytes are left out of the comparison, as in ReadConfig.
        m_conf.SealHeadBlock();
        if (std::memcmp(m_conf.Head().data(), reply.data(), instrument::kHeadConfigSize - 2) != 0)
            return FailShown("ReadHeadConfig", linkerror::kReadBackDiffers);
    } else {
        if (!m_conf.SetHeadConfig(reply.data()))
            return FailShown("ReadHeadConfig", linkerror::kChecksum);
        if (HasHeader(m_conf.Hardware().data(), m_conf.Hardware()[1], instrument::kHardwareConfigSize))
            m_conf.DetectInstrumentType();
        if (m_conf.GetNumberOfBeams() == 0)
            m_conf.SetHeadWord(220, 3);
    }
    // Done in both cases: even with verify, the extended head in m_conf is replaced by the one the
    // instrument sends.
    if (HasExtHead(m_conf.Head().data()) && !ReadExtHeadConfig())
        return false;
    m_configLoaded = true;
    return true;
}

// Sends a command, so the link must be in command mode or the boot loader. Callers first test the
// flag bit in the head.
bool CQzComm::ReadExtHeadConfig()
{
    if (!RequireState("ReadExtHeadConfig", {kStateBootLoader, kStateCommand}, linkerror::kNotCommandOrUpgrade))
        return FailShown("ReadExtHeadConfig", linkerror::kNotCommandOrUpgrade);
    const auto command = BuildCommand({Word("GT")});
    std::array<uint8_t, instrument::kExtHeadConfigSize> reply{};
    if (!ConfigCommand("ReadExtHeadConfig", command.data(), command.length, reply.data(), reply.size(), 1000))
        return FailShown("ReadExtHeadConfig", linkerror::kNoAcknowledge,
                         ConfErrReason(instrument::kHintAcknowledgeNotReceived));
    if (!HasHeader(reply.data(), instrument::kExtHeadConfigId, instrument::kExtHeadConfigSize))
        return FailShown("ReadExtHeadConfig", linkerror::kBadHeader);
    if (!m_conf.SetExtHeadConfig(reply.data()))
        return FailShown("ReadExtHeadConfig", linkerror::kChecksum);
    return true;
}

// Brings a head file into m_conf without sending anything. A length of kProbeFileSize selects the
// probe layout, from which a head block is built; otherwise the file is the head block itself,
// with or without the extended head behind it. It may switch checksum checking off, which
// WriteHeadConfig puts back.
bool CQzComm::LoadHeadFile(const std::string& path, size_t length)
{
    // The step number becomes part of the operation name, as in WriteHeadConfig:3, and tells which
    // test refused the file.
    auto fileFail = [&](int step) {
        return FailShown(("WriteHeadConfig:" + std::to_string(step)).c_str(), linkerror::kBadFile, {}, true);
    };
    bool opened = false;
    const std::vector<uint8_t> file = ReadWholeFile(path, opened);
    if (!opened)
        return FailShown("WriteHeadConfig", linkerror::kFileNotFound,
                         "\r\r" + path + resources::LoadString(linkerror::kFileNotFound), true);
    if (file.size() != length && file.size() + 2 != length && file.size() != length + instrument::kExtHeadConfigSize)
        return fileFail(1);

    instrument::HeadConfigBlock head{};
    instrument::ExtHeadConfigBlock ext{};
    bool withExt = false;
    if (length == kProbeFileSize) {
        if (file.size() < kProbeFileSize)
            return fileFail(2);
        // The probe file is no head block, so a zeroed one gets its own header and then the fields
        // picked from the file.
        head[0] = instrument::kSync;
        head[1] = instrument::kHeadConfigId;
        instrument::WriteU16(&head[2], instrument::kHeadConfigSize / 2);
        instrument::WriteU16(&head[6], 10000);
        std::memcpy(&head[10], "QEL", 3);
        std::memcpy(&head[13], &file[10], 6);
        // Nine floats from offset 120 become words scaled by 4096: 0.5 gives 2048 and -1.0 gives
        // 0xF000. The cast through a signed integer is needed because a negative float cast
        // straight to unsigned is undefined.
        for (size_t k = 0; k < 9; ++k) {
            float value = 0;
            std::memcpy(&value, &file[120 + 4 * k], sizeof value);
            instrument::WriteU16(&head[30 + 2 * k], static_cast<uint16_t>(static_cast<int32_t>(value * 4096.0f)));
        }
        const auto word20 = static_cast<int16_t>(instrument::ReadU16(&file[20]));
        // Scales by 0.8 in integers, so 1250 becomes 1000. The product is formed as int and does
        // not overflow. CheckConfiguration tests this head word against 100 to recognise a probe.
        instrument::WriteU16(&head[198], static_cast<uint16_t>(static_cast<int32_t>(word20 * 1000 / 1250)));
        // Extends the sign of a single byte to the whole word: 0xFF becomes 0xFFFF.
        instrument::WriteU16(&head[200], static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(file[16]))));
        instrument::WriteU16(&head[220], instrument::ReadU16(&file[18]));
        // The block built here needs a valid seal to pass the same check as a head read from a
        // file.
        instrument::SealConfigBlock(head.data(), head.size());
    } else {
        if (file.size() < instrument::kHeadConfigSize)
            return fileFail(3);
        std::memcpy(head.data(), file.data(), instrument::kHeadConfigSize);
        // The extended part is used when the file has exactly both sizes and the head's flag bit
        // announces it.
        withExt =
            file.size() == instrument::kHeadConfigSize + instrument::kExtHeadConfigSize && HasExtHead(head.data());
        if (withExt)
            std::memcpy(ext.data(), file.data() + instrument::kHeadConfigSize, instrument::kExtHeadConfigSize);
    }
    // a head file written without a checksum says so with a zero one
    if (file.size() == length && instrument::ReadU16(&head[instrument::kHeadConfigSize - 2]) == 0)
        m_conf.SetChecksumChecking(0);
    if (!instrument::IsConfigBlock(head.data(), head.size(), instrument::kHeadConfigId,
                                   m_conf.GetChecksumChecking() != 0) ||
        !m_conf.SetHeadConfig(head.data()))
        return fileFail(4);
    if (HasHeader(m_conf.Hardware().data(), m_conf.Hardware()[1], instrument::kHardwareConfigSize))
        m_conf.DetectInstrumentType();
    if (HasExtHead(head.data()) && withExt && !m_conf.SetExtHeadConfig(ext.data()))
        return fileFail(5);
    return true;
}

// Loads the head from a file if one is named, otherwise takes the one in m_conf, then seals, sends
// and reads it back. An erase follows the verified write.
bool CQzComm::WriteHeadConfig(const std::string& headFile, bool erase)
{
    if (!RequireState("WriteHeadConfig", {kStateCommand}, linkerror::kNotCommandMode))
        return FailShown("WriteHeadConfig", linkerror::kNotCommandMode, {}, true);
    const int32_t type = m_conf.DetectInstrumentType();
    uint16_t word = Word("HC");
    size_t length = instrument::kHeadConfigSize;
    if (type == instrument::kTypeDorvanel) {
        word = Word("HP");
        // Selects the expected file layout alone; the command still carries a complete head block.
        if (GetHeadID().find("QEL") != std::string::npos)
            length = kProbeFileSize;
    }
    if (!headFile.empty()) {
        // the checksum test is the user's setting again whatever the file did
        const int32_t checking = m_conf.GetChecksumChecking();
        const bool loaded = LoadHeadFile(headFile, length);
        // Put back before the result is examined, so that a failed load does not leave the
        // checking off.
        m_conf.SetChecksumChecking(checking);
        if (!loaded)
            return false;
    }
    m_conf.SealHeadBlock();
    std::vector<uint8_t> command(2);
    instrument::WriteU16(command.data(), word);
    command.insert(command.end(), m_conf.Head().begin(), m_conf.Head().end());
    // The extended head follows the head directly in the same command, and just when the flag bit
    // says there is one.
    if (HasExtHead(m_conf.Head().data())) {
        m_conf.SealExtHeadBlock();
        command.insert(command.end(), m_conf.ExtHead().begin(), m_conf.ExtHead().end());
    }
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout), command.data(), command.size(), nullptr, 0, true)) {
        if (m_userCancelled)
            return false;
        // The instrument is asked for a reason if the acknowledge was missing and the firmware is
        // 2.0 or later; otherwise the reason stays empty.
        const bool explained = m_lastErrorId == linkerror::kNoAcknowledge && m_conf.GetFirmwareVersion() >= 2.0;
        return FailShown("WriteHeadConfig", linkerror::kNoAcknowledge,
                         explained ? ConfErrReason(instrument::kHintAcknowledgeNotReceived) : std::string(), true);
    }
    if (!ReadHeadConfig(true))
        return false;
    // The result is now that of the format: false can mean that the head was written and verified
    // but the erase failed.
    if (erase && type != instrument::kTypeDorvanel)
        return Format(false);
    return true;
}

// Another instrument type or an empty file name gives false without recording or showing an error.
bool CQzComm::WriteGainTable(const std::string& file)
{
    if (m_instrumentType != instrument::kTypeDorvanel || file.empty())
        return false;
    if (!RequireState("WriteGainTable", {kStateCommand}, linkerror::kNotCommandMode))
        return FailShown("WriteGainTable", linkerror::kNotCommandMode);
    bool opened = false;
    const std::vector<uint8_t> table = ReadWholeFile(file, opened);
    if (!opened)
        return FailShown("WriteGainTable", linkerror::kFileNotFound,
                         "\r\r" + file + resources::LoadString(linkerror::kFileNotFound));
    // The largest table is 8190 bytes, which makes a command of 8192 with the two command letters.
    // The contents are sent unchecked.
    if (table.size() >= 8191)
        return FailShown("WriteGainTable", linkerror::kBadFile);
    std::vector<uint8_t> command(2);
    instrument::WriteU16(command.data(), Word("WG"));
    command.insert(command.end(), table.begin(), table.end());
    // After a cancellation by the user it returns quietly instead of reporting a missing
    // acknowledge.
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout), command.data(), command.size(), nullptr, 0, true))
        return m_userCancelled ? false : FailShown("WriteGainTable", linkerror::kNoAcknowledge);
    return true;
}

} // namespace devlink
