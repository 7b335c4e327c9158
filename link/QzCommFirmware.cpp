// Firmware upgrade: the file's name and CRCs are checked, the instrument
// enters its boot loader, takes the image, proves it (by its CRC or by
// sending it back), boots it and is reconnected and erased.
#include "link/QzComm.h"

#include "base/Crc16.h"
#include "instrument/ConfigTypes.h"
#include "instrument/DataStructure.h"
#include "link/LinkErrorIds.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace devlink {

using protocol::Word;

namespace {

// Replaces an instrument's firmware from a file and proves the result. UpgradeFirmware runs the
// stages in a fixed order and passes one FirmwareJob through them; a stage that fails records an
// error and stops the chain. The file's name, generation and CRCs are checked before the boot
// loader is entered, so a damaged file is refused before any image byte is sent. TransferFirmware
// finds out whether the boot loader can report a CRC, which selects the check that follows.
// Failure ends in ReportFirmwareFailure, which restores the port's rate, and success in
// FinishFirmwareUpgrade.
constexpr uint32_t kIdUpgradeTitle = 2103;
constexpr uint32_t kIdCheckingCommunication = 2284;
constexpr uint32_t kIdFileCrcCheck = 2285;
constexpr uint32_t kIdTransmitting = 2286;
constexpr uint32_t kIdReadingBack = 2287;
constexpr uint32_t kIdComparing = 2288;
constexpr uint32_t kIdBooting = 2289;
constexpr uint32_t kIdFormatting = 2290;
constexpr uint32_t kIdSuccess = 2291;
constexpr uint32_t kIdInstrumentCrcCheck = 2292;

// Besides sizing the reads, this decides whether the instrument part ends in a stored CRC: a
// length that is not a multiple of 1024 does.
constexpr size_t kCrcChunk = 1024;
constexpr uint32_t kBootLowerTimeoutMs = 4000;
// Replaces the command timeout only while EnterBootLoader waits for its breaks.
constexpr int32_t kBreakTimeoutMs = 10000;
constexpr uint32_t kFallbackBaud = 300;
constexpr uint32_t kRemainderPauseMs = 250;
constexpr uint32_t kSettleMs = 1000;
// The boot loader writes its flash before it acknowledges the image.
constexpr uint32_t kImageAckExtraMs = 2000;
// Hardware with this word is exempt from the soft-break version minimums.
constexpr uint16_t kHighResolutionVariant = 0x6767;
constexpr size_t kHardwareVariantOffset = 30;
constexpr int kNewerGenerationMajor = 2;
// Used only in the boot loader, with a strict comparison: 150 is still the older generation.
constexpr int kNewerGenerationVersion = 150;
constexpr double kNewerGenerationFirmware = 2.0;

std::string Text(uint32_t id)
{
    return resources::LoadString(id);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The parts of a firmware file's name.
struct FirmwareName {
    std::string product; // upper case
    // Read from at most three characters starting at the first digit; a non-digit ends it early.
    int version = 0;
    // The first digit alone, which marks the hardware generation.
    int major = 0;
};

// False for a name without a product word or without a version digit.
bool SplitFirmwareName(const std::string& path, FirmwareName& name)
{
    const size_t cut = path.find_last_of("\\:/");
    const std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
    const size_t digit = file.find_first_of("0123456789");
    // The digit must have at least two characters before it: one for the product and one for the
    // separator that is dropped below.
    if (digit == std::string::npos || digit < 2)
        return false;
    // The character before the digit is left out whatever it is. "Stavik_213.bin" gives product
    // "STAVIK", version 213 and major 2.
    name.product = Upper(file.substr(0, digit - 1));
    name.version = std::atoi(file.substr(digit, 3).c_str());
    name.major = file[digit] - '0';
    return true;
}

// The words one of which a product word of an instrument type must contain.
std::vector<std::string> ProductWords(int type)
{
    switch (type) {
    case instrument::kTypeBrantoll:
        return {"BRANTOLL"};
    case instrument::kTypeStavik:
        return {"STAVIK"};
    case instrument::kTypeQuorvel:
        return {"QUORVEL", "BELVERANT"};
    case instrument::kTypeRavk:
        return {"KESTAVAN"};
    case instrument::kTypeMirlo:
        return {"MIRLO", "MUR"};
    case instrument::kTypeTessalmoran:
        return {"TESSALMORAN", "ZINDLE"};
    case instrument::kTypeDorvanel:
        return {"DORVANEL"};
    // An empty list fits no name, so an unlisted type is refused unless m_extended waives the
    // check.
    default:
        return {};
    }
}

// The lowest version a soft-break instrument takes of a product; -1 refuses the product.
int SoftBreakMinimum(const std::string& product)
{
    static const struct {
        const char* product;
        int minimum;
    } kMinimums[] = {{"STAVIK", 111}, {"DORVANEL", 10}, {"BRANTOLL", 111},  {"QUORVEL", 106}, {"KESTAVAN", 104},
                     {"MIRLO", 102},  {"ZINDLE", 0},    {"TESSALMORAN", 0}, {"MUR", 0},       {"BELVERANT", 0}};
    // The product must match exactly here, while NameFitsType accepts a word anywhere in it.
    // QUORVEL 105 is too low and 106 is accepted.
    for (const auto& entry : kMinimums)
        if (product == entry.product)
            return entry.minimum;
    return -1;
}

bool NameFitsType(const FirmwareName& name, int type)
{
    const auto words = ProductWords(type);
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& word) { return name.product.find(word) != std::string::npos; });
}

} // namespace

// The state of one upgrade, shared by all stages. Its destructor closes the firmware file, so the
// stages can return early without cleaning up.
struct CQzComm::FirmwareJob {
    ~FirmwareJob()
    {
        if (file)
            std::fclose(file);
    }

    std::string path;
    uint32_t transferRate = 0;
    // The rate the port goes back to once the new firmware is booted or a step has failed.
    uint32_t instrumentRate = 0;
    FirmwareName name;
    std::FILE* file = nullptr;
    int64_t length = 0;      // of the file
    int64_t sent = 0;        // the instrument part: image and its CRC
    bool loggerPart = false; // the data logger's image follows
    uint16_t imageCrc = 0;   // the stored CRC, or the CRC of a plain image
    // Whole blocks only; the bytes beyond the last one are sent and read back separately.
    uint32_t blocks = 0;
    bool instrumentCrc = false; // the boot loader answers "CR"
    // Makes the failure report blame the file instead of asking the user to check the connection.
    bool fileError = false;
    // CheckFirmwareCrcs also reads into this, so it must never be smaller than kCrcChunk.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kFirmwareBlockSize);
};

// True means the new firmware booted and reached command mode. What FinishFirmwareUpgrade does
// afterwards cannot change that result.
bool CQzComm::UpgradeFirmware(const std::string& path, uint32_t transferRate)
{
    FirmwareJob job;
    job.path = path;
    job.transferRate = transferRate;
    job.instrumentRate = m_instrumentBaudRate ? m_instrumentBaudRate : GetBaudRate();
    if (!CheckFirmwareFile(job))
        return false;

    // Cancel flags from an earlier operation would otherwise make a failure look like the user's
    // choice.
    m_cancel = false;
    m_userCancelled = 0;
    // An image shorter than one block has zero blocks, and the progress range still needs one
    // step.
    OpenProgress(kIdUpgradeTitle, static_cast<int>(std::max<uint32_t>(job.blocks, 1)));
    ProgressStatus(Text(kIdCheckingCommunication));
    // Each stage relies on the one before it, and the short circuit keeps later ones from running
    // after a failure. Exactly one of the two verifications is used.
    const bool ok = CheckFirmwareCrcs(job) && EnterBootLoader(job) && TransferFirmware(job) &&
                    (job.instrumentCrc ? VerifyFirmwareCrc(job) : VerifyFirmwareReadBack(job)) && BootNewFirmware(job);
    m_instrumentBaudRate = job.instrumentRate;
    if (!ok) {
        ReportFirmwareFailure(job);
        return false;
    }
    FinishFirmwareUpgrade(job);
    return true;
}

// Fills in the job's name, file and lengths. A refusal is shown at once and needs no recovery,
// because the upgrade has not yet begun.
bool CQzComm::CheckFirmwareFile(FirmwareJob& job)
{
    auto refuse = [this](const std::string& text) {
        if (m_prompt)
            m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    };
    const std::string& path = job.path;
    const std::string notCompatible = path + Text(linkerror::kNotCompatible);
    if (!SplitFirmwareName(path, job.name))
        return refuse(notCompatible);
    const FirmwareName& name = job.name;
    const int type = m_instrumentType;
    // These two types need an exact product name, and m_extended does not relax that.
    if (type == instrument::kTypeStavik && name.product != "STAVIK")
        return refuse(path + Text(linkerror::kNotStavikFile));
    if (type == instrument::kTypeDorvanel && name.product != "DORVANEL")
        return refuse(path + Text(linkerror::kNotDorvanelFile));
    if (!m_extended && !NameFitsType(name, type))
        return refuse(notCompatible);
    // The minimums apply only in this break mode. A name whose version reads as 0 passes without
    // being compared.
    if (m_breakMode == 1 && name.version > 0 &&
        m_conf.GetHardwareWord(kHardwareVariantOffset) != kHighResolutionVariant) {
        const int minimum = SoftBreakMinimum(name.product);
        if (minimum < 0 || name.version < minimum)
            return refuse(notCompatible);
    }
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateBootLoader)
        return refuse(Text(linkerror::kNotCommandOrUpgrade));
    PurgeOutput();
    // The generation check shows its own box, so no second refusal is added.
    if (!FirmwareGenerationMatches(job))
        return false;

    job.file = std::fopen(path.c_str(), "rb");
    if (!job.file || ::fseeko(job.file, 0, SEEK_END) != 0)
        return refuse(path + Text(linkerror::kFileNotFound));
    job.length = ::ftello(job.file);
    // Only the part up to the limit goes through the boot loader. A file 5000 bytes longer leaves
    // those 5000 for the logger step.
    job.sent = std::min<int64_t>(job.length, kInstrumentPartLimit);
    job.loggerPart = job.length > kInstrumentPartLimit;
    // The division rounds down; TransferFirmware sends what is left as a shorter piece.
    job.blocks = static_cast<uint32_t>(job.sent / static_cast<int64_t>(kFirmwareBlockSize));
    return true;
}

// The hardware generation the file is for must be the instrument's: by the
// firmware it runs, or in the boot loader by the file's own number and, when
// it answers "GP", by the firmware its hardware block names.
bool CQzComm::FirmwareGenerationMatches(const FirmwareJob& job)
{
    const bool newerFile = job.name.major >= kNewerGenerationMajor;
    // Shows the message for the direction of the mismatch: an older file for a newer instrument,
    // or the reverse.
    auto matches = [&](bool newerInstrument) {
        if (newerInstrument == newerFile)
            return true;
        const std::string text =
            newerInstrument
                ? job.path + "\ris not compatible with the midlife hardware.\r\rPlease upgrade with a version "
                             "that\rstarts with 3.xx or above."
                : job.path + Text(linkerror::kNotCompatible) +
                      "\r\rPlease upgrade with a version that\rstarts with 0.xx or 1.xx.";
        if (m_prompt)
            m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    };
    if (m_state == protocol::kStateCommand)
        return matches(m_conf.GetFirmwareVersion() >= kNewerGenerationFirmware);
    // For three-digit versions, 150 and below agree with an older file, and 200 and above with a
    // newer one. A number from 151 to 199 counts as newer here while its first digit says older,
    // so it is refused.
    if (!matches(job.name.version > kNewerGenerationVersion))
        return false;
    // Not answering is an accepted outcome of this query, so no error box may appear for it.
    const int32_t errorBox = m_errorBox;
    m_errorBox = 0;
    const bool answered = ReadProdConfig();
    m_errorBox = errorBox;
    // Without an answer the file's own number has decided; with one, the firmware version just
    // read must agree as well.
    return !answered || matches(m_conf.GetFirmwareVersion() >= kNewerGenerationFirmware);
}

// Returns false so that a stage can record its error and leave in one statement. Once set,
// fileError stays set for the job.
bool CQzComm::FirmwareStepFailed(FirmwareJob& job, int32_t id, const std::string& text, bool fileError)
{
    m_lastErrorId = id;
    m_lastErrorText = text;
    job.fileError = job.fileError || fileError;
    return false;
}

// Leaves the instrument part's CRC in imageCrc for VerifyFirmwareCrc and the file back at its
// start for TransferFirmware.
bool CQzComm::CheckFirmwareCrcs(FirmwareJob& job)
{
    const std::string corrupted = Text(linkerror::kCommandFailed) + " (UpgradeFirmware)";
    // Crc16 over [from, to) of the file; false when the file ends early.
    auto crcOf = [&](int64_t from, int64_t to, uint16_t& crc) {
        crc = 0;
        if (::fseeko(job.file, from, SEEK_SET) != 0)
            return false;
        for (int64_t at = from; at < to;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(kCrcChunk, to - at));
            if (std::fread(job.buffer.data(), 1, n, job.file) != n)
                return false;
            // The running CRC is passed into each next chunk, so the file need not be held in
            // memory.
            crc = base::Crc16(crc, job.buffer.data(), n);
            at += static_cast<int64_t>(n);
        }
        return true;
    };
    auto storedWord = [&](int64_t at, uint16_t& word) {
        uint8_t bytes[2] = {};
        if (::fseeko(job.file, at, SEEK_SET) != 0 || std::fread(bytes, 1, 2, job.file) != 2)
            return false;
        // The stored word is decoded by the same routine as two-byte replies from the instrument.
        word = instrument::ReadU16(bytes);
        return true;
    };
    auto crcDiffers = [&] {
        return FirmwareStepFailed(job, linkerror::kCrcDiffers, Text(linkerror::kCrcDiffers), true);
    };

    // A part of 2050 bytes holds a CRC in its last two bytes, covering the first 2048. A part of
    // 4096 bytes is a plain image, and all of it is counted.
    const bool storedCrc = job.sent % static_cast<int64_t>(kCrcChunk) != 0;
    // A stored CRC needs at least one image byte before it, hence 3. The logger part always ends
    // in a CRC, so two bytes or fewer leave no image.
    if (job.sent < (storedCrc ? 3 : 1) || (job.loggerPart && job.length - kInstrumentPartLimit <= 2))
        return FirmwareStepFailed(job, linkerror::kCommandFailed, corrupted, true);
    if (storedCrc) {
        ProgressStatus(Text(kIdFileCrcCheck));
        uint16_t stored = 0;
        if (!storedWord(job.sent - 2, stored) || !crcOf(0, job.sent - 2, job.imageCrc))
            return FirmwareStepFailed(job, linkerror::kCommandFailed, corrupted, true);
        if (job.imageCrc != stored)
            return crcDiffers();
    } else if (!crcOf(0, job.sent, job.imageCrc)) {
        return FirmwareStepFailed(job, linkerror::kCommandFailed, corrupted, true);
    }
    // The logger image is sent only after the instrument part is running, but it is checked now so
    // that a bad one stops the upgrade beforehand.
    if (job.loggerPart) {
        uint16_t stored = 0;
        uint16_t crc = 0;
        if (!storedWord(job.length - 2, stored) || !crcOf(kInstrumentPartLimit, job.length - 2, crc))
            return FirmwareStepFailed(job, linkerror::kCommandFailed, corrupted, true);
        if (crc != stored)
            return crcDiffers();
    }
    // The checks moved the file position, and TransferFirmware reads on from wherever it stands.
    std::rewind(job.file);
    return true;
}

// On failure the error left by SendCommand is replaced by one that names the operation, which is
// what the final report shows.
bool CQzComm::FirmwareCommand(const char* operation, const CommandBuffer& command, uint32_t timeoutMs)
{
    if (SendCommand(true, timeoutMs, command.data(), command.length, nullptr, 0, true))
        return true;
    m_lastErrorId = linkerror::kCommandFailed;
    m_lastErrorText = Text(linkerror::kCommandFailed) + " (" + operation + ")";
    return false;
}

// "BL" and a break; a boot loader that does not hear the break at the
// instrument's rate is tried at 300 baud.
bool CQzComm::EnterBootLoader(FirmwareJob& job)
{
    // The instrument may have been left in the boot loader by an earlier upgrade; it then needs
    // neither the command nor the break.
    if (m_state == protocol::kStateBootLoader)
        return true;
    if (!FirmwareCommand("BootLower",
                         BuildCommand({Word("BL"), m_protocol.bootLowerGuard[0], m_protocol.bootLowerGuard[1]}),
                         kBootLowerTimeoutMs))
        return false;
    // The longer timeout must be undone on every way out below, since later commands use the same
    // member.
    const int32_t commandTimeout = m_commandTimeout;
    m_commandTimeout = kBreakTimeoutMs;
    bool broken = SendBreak();
    if (!broken) {
        // Only the rate changes. If this second break is heard, the port stays at 300 baud until
        // TransferFirmware sets the transfer rate.
        if (!Configure(kFallbackBaud, GetDataBits(), GetParity(), GetStopBits(), GetFlowControl(),
                       GetReadTimeoutConstant(), GetWriteTimeoutConstant())) {
            m_commandTimeout = commandTimeout;
            return FirmwareStepFailed(job, linkerror::kPortNotConfigured, Text(linkerror::kPortNotConfigured));
        }
        broken = SendBreak();
    }
    m_commandTimeout = commandTimeout;
    if (!broken)
        return FirmwareStepFailed(job, linkerror::kNoAcknowledge,
                                  Text(linkerror::kCommandFailed) + " (SendBreak)" + Text(linkerror::kNoAcknowledge));
    // The state is recorded only after a break was answered, so a failed entry does not pass for
    // the boot loader.
    m_state = protocol::kStateBootLoader;
    return true;
}

// Sends the instrument part in whole blocks and a remainder, then waits for one acknowledgement of
// the whole image.
bool CQzComm::TransferFirmware(FirmwareJob& job)
{
    const std::string failed = Text(linkerror::kCommandFailed) + " (UpgradeFirmware)";
    const int32_t errorBox = m_errorBox;
    m_errorBox = 0;
    m_lastErrorId = 0;
    // A probe: the value is discarded, and only whether an error id appears matters. Its error box
    // is held back because silence is a valid answer.
    GetCRC();
    m_errorBox = errorBox;
    job.instrumentCrc = m_lastErrorId == 0;
    // Reading back passes over each block a second time, so 40 blocks need a range of 80.
    if (!job.instrumentCrc && m_progress && m_progress->Exists())
        m_progress->SetRange(0, 2 * static_cast<int>(std::max<uint32_t>(job.blocks, 1)));

    // after a break at 300 baud the boot loader listens there, so it is told the rate too
    if (job.transferRate != GetBaudRate() && !SetInstrumentBaudRate(job.transferRate, false))
        return FirmwareStepFailed(job, linkerror::kCommandFailed, Text(linkerror::kCommandFailed) + " (SetBaudRate)");
    // Leftover input could otherwise be mistaken for the acknowledgement read at the end.
    PurgeInput();
    ProgressStatus(Text(kIdTransmitting));

    bool started = false;
    auto sendPiece = [&](size_t count) {
        if (std::fread(job.buffer.data(), 1, count, job.file) != count)
            return FirmwareStepFailed(job, linkerror::kCommandFailed, failed, true);
        // "UG" goes before the first bytes, even of an image shorter than a block
        if (!started && !FirmwareCommand("UpgradeFirmware", BuildCommand({Word("UG")}), CommandTimeout()))
            return false;
        started = true;
        if (!WriteEchoed(job.buffer.data(), count, false))
            return FirmwareStepFailed(job, linkerror::kCommandFailed, failed);
        return true;
    };
    for (uint32_t i = 0; i < job.blocks; ++i) {
        if (!sendPiece(kFirmwareBlockSize))
            return false;
        // Cancel is looked at between blocks, so a block already begun is sent whole. Setting
        // m_cancel makes the report omit advice about the file or the connection.
        if (m_progress && m_progress->Exists() && m_progress->CheckCancel()) {
            m_cancel = true;
            return FirmwareStepFailed(job, linkerror::kUpgradeCancelled, Text(linkerror::kUpgradeCancelled));
        }
        if (m_progress && m_progress->Exists())
            m_progress->StepIt();
    }
    GetClock().Sleep(kRemainderPauseMs);
    // With ten whole blocks and 300 more bytes, those 300 go out here. An exact multiple sends
    // nothing more.
    const size_t remainder = static_cast<size_t>(job.sent % static_cast<int64_t>(kFirmwareBlockSize));
    if (remainder > 0 && !sendPiece(remainder))
        return false;
    uint8_t ack[2] = {};
    size_t got = 0;
    // ReadRaw also returns true after a timeout, so the count must be checked before the two bytes
    // can be judged.
    if (!ReadRaw(ack, 2, CommandTimeout() + kImageAckExtraMs, got) || got != 2 || ack[0] != protocol::kAck ||
        ack[1] != protocol::kAck)
        return FirmwareStepFailed(job, linkerror::kNoAcknowledge, failed + Text(linkerror::kNoAcknowledge));
    return true;
}

bool CQzComm::VerifyFirmwareCrc(FirmwareJob& job)
{
    const std::string failed = Text(linkerror::kCommandFailed) + " (UpgradeFirmware)";
    ProgressStatus(Text(kIdInstrumentCrcCheck));
    const int32_t errorBox = m_errorBox;
    m_errorBox = 0;
    // Any 16-bit value, zero included, can be a CRC. Failure therefore shows only in the id, which
    // has to be cleared first.
    m_lastErrorId = 0;
    const uint16_t crc = GetCRC();
    m_errorBox = errorBox;
    if (m_lastErrorId != 0)
        return FirmwareStepFailed(job, linkerror::kCommandFailed, failed);
    // imageCrc covers the image without its stored CRC, or the whole part when none is stored.
    if (crc != job.imageCrc)
        return FirmwareStepFailed(job, linkerror::kCrcDiffers, failed + Text(linkerror::kCrcDiffers));
    return true;
}

// The copy lives in an unlinked temporary file, so that it goes however the check ends.
bool CQzComm::VerifyFirmwareReadBack(FirmwareJob& job)
{
    const std::string failed = Text(linkerror::kCommandFailed) + " (UpgradeFirmware)";
    ProgressStatus(Text(kIdReadingBack));
    // The pause comes before the purge so that late bytes are dropped too and cannot shift the
    // image read back.
    GetClock().Sleep(kSettleMs);
    PurgeInput();
    const char* folder = std::getenv("TMPDIR");
    // mkstemp replaces the six X characters in place, so the name has to be a writable string. An
    // unset or empty TMPDIR means /tmp.
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/quorvel-firmware-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return FirmwareStepFailed(job, linkerror::kNoTempName, failed + Text(linkerror::kNoTempName));
    ::unlink(name.c_str());
    // From here the stream owns the descriptor and fclose closes both. Only when fdopen fails must
    // the descriptor be closed directly.
    std::FILE* copy = ::fdopen(fd, "w+b");
    if (!copy) {
        ::close(fd);
        return FirmwareStepFailed(job, linkerror::kNoTempFile, failed + Text(linkerror::kNoTempFile));
    }
    const bool ok = ReadFirmwareBack(job, copy) && CompareFirmwareCopy(job, copy);
    std::fclose(copy);
    return ok;
}

// Asks for the image with "FW" and stores what arrives in copy, leaving the comparison to
// CompareFirmwareCopy.
bool CQzComm::ReadFirmwareBack(FirmwareJob& job, std::FILE* copy)
{
    const std::string failed = Text(linkerror::kCommandFailed) + " (ReadFirmware)";
    if (!FirmwareCommand("ReadFirmware", BuildCommand({Word("FW")}), CommandTimeout()))
        return false;
    // Keeps the division below from dividing by zero.
    const uint32_t rate = std::max<uint32_t>(GetBaudRate(), 1);
    // Allows ten bits for each byte, in milliseconds: 1024 bytes at 9600 baud would add 1066 ms to
    // the command timeout.
    const uint32_t blockTimeout = CommandTimeout() + static_cast<uint32_t>(kFirmwareBlockSize * 10000 / rate);
    auto readPiece = [&](size_t count, size_t& got) {
        if (!ReadRaw(job.buffer.data(), count, blockTimeout, got))
            return FirmwareStepFailed(job, linkerror::kCommandFailed, failed);
        // Only the bytes that arrived are written, so a short read shortens the copy instead of
        // storing old buffer contents.
        if (std::fwrite(job.buffer.data(), 1, got, copy) != got)
            return FirmwareStepFailed(job, linkerror::kNoTempFile, failed + Text(linkerror::kNoTempFile));
        return true;
    };
    for (uint32_t i = 0; i < job.blocks; ++i) {
        size_t got = 0;
        if (!readPiece(kFirmwareBlockSize, got))
            return false;
        // A short block only brings a warning here; the comparison still checks the copy's length
        // and content.
        if (got < kFirmwareBlockSize && m_prompt)
            m_prompt->Ask(Text(linkerror::kReadFirmwareTimedOut), platform::Buttons::Ok, platform::Icon::Warning);
        if (m_progress && m_progress->Exists() && m_progress->CheckCancel()) {
            m_cancel = true;
            return FirmwareStepFailed(job, linkerror::kUpgradeCancelled, Text(linkerror::kUpgradeCancelled));
        }
        if (m_progress && m_progress->Exists())
            m_progress->StepIt();
    }
    const size_t remainder = static_cast<size_t>(job.sent % static_cast<int64_t>(kFirmwareBlockSize));
    // Where the part ends in a stored CRC, a remainder of 2 is that CRC alone and is not waited
    // for. The comparison accepts a copy that lacks it.
    if (remainder > 2) {
        size_t got = 0;
        if (!readPiece(remainder, got))
            return false;
        if (got < remainder)
            return FirmwareStepFailed(job, linkerror::kReadFirmwareTimedOut, Text(linkerror::kReadFirmwareTimedOut));
    }
    uint8_t ack[2] = {};
    size_t got = 0;
    if (!ReadRaw(ack, 2, CommandTimeout(), got) || got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck)
        return FirmwareStepFailed(job, linkerror::kNoAcknowledge, failed + Text(linkerror::kNoAcknowledge));
    return true;
}

// The copy holds the instrument part, or the part without its CRC.
bool CQzComm::CompareFirmwareCopy(FirmwareJob& job, std::FILE* copy)
{
    ProgressStatus(Text(kIdComparing));
    const std::string differs =
        Text(linkerror::kCommandFailed) + " (UpgradeFirmware)" + Text(linkerror::kFirmwareReadBackDiffers);
    if (std::fflush(copy) != 0 || ::fseeko(copy, 0, SEEK_END) != 0)
        return FirmwareStepFailed(job, linkerror::kNoTempFile, differs);
    const int64_t copyLength = ::ftello(copy);
    // For 2050 bytes sent, a copy of 2050 or 2048 is accepted; other lengths fail before the
    // contents are compared.
    if (job.sent - copyLength != 0 && job.sent - copyLength != 2)
        return FirmwareStepFailed(job, linkerror::kFirmwareReadBackDiffers, differs);
    std::rewind(copy);
    // The transfer left the firmware file at the end of the instrument part, so both files must
    // start again from zero.
    std::rewind(job.file);
    std::vector<uint8_t> theirs(kFirmwareBlockSize);
    // The copy's length sets the limit, so a CRC missing from the copy is not compared.
    for (int64_t at = 0; at < copyLength;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(kFirmwareBlockSize, copyLength - at));
        if (std::fread(job.buffer.data(), 1, n, job.file) != n || std::fread(theirs.data(), 1, n, copy) != n ||
            std::memcmp(job.buffer.data(), theirs.data(), n) != 0)
            return FirmwareStepFailed(job, linkerror::kFirmwareReadBackDiffers, differs);
        at += static_cast<int64_t>(n);
    }
    return true;
}

// Starts the new firmware, returns the port to the instrument's rate and brings the instrument to
// command mode, by search if it does not answer directly.
bool CQzComm::BootNewFirmware(FirmwareJob& job)
{
    const std::string failed = Text(linkerror::kCommandFailed) + " (UpgradeFirmware)";
    ProgressStatus(Text(kIdBooting));
    if (!FirmwareCommand("BootUpper",
                         BuildCommand({Word("BU"), m_protocol.bootUpperGuard[0], m_protocol.bootUpperGuard[1]}),
                         CommandTimeout()))
        return false;
    // The result is not used; the state read after the rate change shows whether the firmware is
    // running.
    SendBreak();
    if (!Configure(job.instrumentRate, GetDataBits(), GetParity(), GetStopBits(), GetFlowControl(),
                   GetReadTimeoutConstant(), GetWriteTimeoutConstant()))
        return FirmwareStepFailed(job, linkerror::kPortNotConfigured, Text(linkerror::kPortNotConfigured));
    m_instrumentBaudRate = job.instrumentRate;
    // the new firmware waits after the break for its confirmation
    if (ReadState() != protocol::kStateUnknown && ReturnToCommandMode() == protocol::kStateCommand)
        return true;
    // Without automatic connection there is no second way to reach the instrument, so the step
    // fails here.
    if (!m_autoConnect)
        return FirmwareStepFailed(job, linkerror::kCommandFailed, failed);
    if (!ConnectAt(job.instrumentRate))
        return FirmwareStepFailed(job, linkerror::kAutoConnectFailed, Text(linkerror::kAutoConnectFailed));
    // Gives the instrument a second after the search before its state is asked for again.
    GetClock().Sleep(kSettleMs);
    if (ReturnToCommandMode() != protocol::kStateCommand)
        return FirmwareStepFailed(job, linkerror::kCommandFailed, failed);
    return true;
}

// Runs after the upgrade already counts as successful, so failures here are not passed back to
// UpgradeFirmware.
void CQzComm::FinishFirmwareUpgrade(FirmwareJob& job)
{
    auto format = [this] {
        ProgressStatus(Text(kIdFormatting));
        Format(false);
    };
    if (job.loggerPart) {
        // The configuration may not show the logger yet, so the instrument is formatted and its
        // configuration read again before the test is repeated.
        if (!m_conf.HasLogger()) {
            format();
            GetClock().Sleep(kSettleMs);
            ReadProdConfig();
        }
        // Tested again because the read above may have changed the answer. Without a logger the
        // second image is not sent.
        if (m_conf.HasLogger())
            UpgradeTavrinImage(job.file, kInstrumentPartLimit, job.transferRate);
    } else {
        // This type is left unformatted, but its configuration is still read again.
        if (m_instrumentType != instrument::kTypeDorvanel)
            format();
        GetClock().Sleep(kSettleMs);
        ReadProdConfig();
        ProgressStatus(Text(kIdSuccess));
        GetClock().Sleep(kSettleMs);
    }
    if (m_progress && m_progress->Exists())
        m_progress->SetPos(static_cast<int>(std::max<uint32_t>(job.blocks, 1)) * (job.instrumentCrc ? 1 : 2));
    WaitForAcknowledge();
}

// The failure's box, then a break for the instrument; the port is left at
// the instrument's rate whatever step failed.
void CQzComm::ReportFirmwareFailure(FirmwareJob& job)
{
    CloseProgress();
    if (m_userCancelled && !m_cancel) {
        // a cancel confirmed while one of the upgrade's commands waited is the user's too
        m_cancel = true;
        m_lastErrorId = linkerror::kUpgradeCancelled;
        m_lastErrorText = Text(linkerror::kUpgradeCancelled);
    }
    // A copy, because the advice added below belongs in the box and not in m_lastErrorText.
    std::string text = m_lastErrorText;
    // A file error gets the bad-file text, other failures the connection advice, and a cancel
    // neither.
    if (!m_cancel && job.fileError) {
        m_lastErrorId = linkerror::kBadFile;
        text += Text(linkerror::kBadFile);
    } else if (!m_cancel) {
        text += Text(linkerror::kCheckConnection) + GetRtcBatteryNote();
    }
    if (m_prompt)
        m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Error);
    // The recovery commands below can set errors of their own, so the original failure is kept and
    // put back at the end.
    const int32_t id = m_lastErrorId;
    const std::string lastText = m_lastErrorText;
    // The break goes out at the rate still in use, before the port changes to the instrument's own
    // rate.
    SendBreak();
    Configure(job.instrumentRate, GetDataBits(), GetParity(), GetStopBits(), GetFlowControl(), GetReadTimeoutConstant(),
              GetWriteTimeoutConstant());
    GetClock().Sleep(kSettleMs);
    ReturnToCommandMode(); // a firmware that heard the break waits for its confirmation
    m_lastErrorId = id;
    m_lastErrorText = lastText;
}

// False means the port failed. A timeout returns true with got below count, so callers must
// compare the two.
bool CQzComm::ReadRaw(uint8_t* buffer, size_t count, uint32_t timeoutMs, size_t& got)
{
    got = 0;
    // Taken once and not renewed as bytes arrive.
    const uint32_t start = GetClock().TickCount();
    while (got < count) {
        uint32_t n = 0;
        if (!ReadBytes(buffer + got, static_cast<uint32_t>(count - got), &n))
            return false;
        got += n;
        // The time is checked only when a read brings nothing, so data that keeps coming is not
        // cut off. The unsigned difference stays right when the tick counter wraps.
        if (n == 0 && GetClock().TickCount() - start > timeoutMs)
            break;
    }
    return true;
}

} // namespace devlink
