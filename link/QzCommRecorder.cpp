// The recorder: erase, file table, file configurations and downloads.
#include "link/QzComm.h"

#include "base/Crc16.h"
#include "base/SystemTime.h"
#include "instrument/BcdClock.h"
#include "instrument/ConfigErrorText.h"
#include "link/LinkErrorIds.h"
#include "platform/DiskSync.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

namespace devlink {

using namespace protocol;

namespace {

constexpr uint32_t kIdRetrying = 2156;
constexpr uint32_t kIdReplacePrompt = 2302;
constexpr uint32_t kIdRetrievalTitle = 2216;
constexpr uint32_t kIdReadingData = 2217;
// The number of bytes read from the start of a file to find its first clock. ReadFileInfo sizes
// its buffer by it, so no read there may ask for more.
constexpr size_t kFirstRecordWindow = 4096;
constexpr size_t kCrcDownloadWordOffset = 466;

// The first record ids looked for, in order.
constexpr uint8_t kFirstRecordIds[] = {0x01, 0x80, 0x06, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x2A, 0x24,
                                       0x25, 0x26, 0x31, 0x40, 0x41, 0x28, 0x50, 0x70, 0x29, 0x81};

// Recorder addresses, with end one past the last byte.
struct Span {
    uint64_t start;
    uint64_t end;
};

// The passes of a read of [start, end): a range that passed the end of the
// recorder goes on at the start of its data.
std::vector<Span> Passes(uint64_t start, uint64_t end, uint64_t capacity)
{
    // An end at or before the start means the range wrapped. With a capacity of 10000, the range
    // 9000 to 3000 becomes 9000 to 10000 and then kRecorderDataStart to 3000. Empty parts are left
    // out, so the list itself can be empty.
    if (end > start)
        return {{start, end}};
    std::vector<Span> passes;
    if (capacity > start)
        passes.push_back({start, capacity});
    if (end > kRecorderDataStart)
        passes.push_back({kRecorderDataStart, end});
    return passes;
}

uint64_t Total(const std::vector<Span>& passes)
{
    uint64_t total = 0;
    for (const auto& p : passes)
        total += p.end - p.start;
    return total;
}

// Ten bytes: the command word, then start and end as 32-bit values. The end is exclusive, so the
// instrument answers with end - start data bytes.
std::array<uint8_t, 10> Request(uint16_t word, uint64_t start, uint64_t end)
{
    std::array<uint8_t, 10> request{};
    instrument::WriteU16(request.data(), word);
    instrument::WriteU32(request.data() + 2, static_cast<uint32_t>(start));
    instrument::WriteU32(request.data() + 6, static_cast<uint32_t>(end));
    return request;
}

std::string Upper(std::string text)
{
    // The cast matters: toupper is undefined for a negative char, which letters outside ASCII can
    // be.
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Closes the download on each way out of RetrieveRange's block. unique_ptr does not call it for a
// null pointer, so a failed fopen needs no special care.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

// The logger names its files by the instrument's clock: a clock far behind
// the PC's is set right before the card is erased.
bool CQzComm::CorrectLaggingClock()
{
    // Half a second as a fraction of a day, 0.5 / 86400, since both clocks are compared as day
    // numbers.
    constexpr double kHalfSecondDays = 5.787037037037037e-6;
    constexpr double kMaxLagDays = 120.0 / 86400.0;
    const double instrumentClock = GetInstrumentClock();
    // A reading within half a second of zero is left alone and counts as success.
    if (std::fabs(instrumentClock) <= kHalfSecondDays)
        return true;
    const base::CSystemTime pcNow = base::CSystemTime::Now(GetClock());
    double pcClock = 0.0;
    // Only a lag of more than two minutes is corrected. Three minutes behind is 0.00208 days
    // against a limit of 0.00139, so the clock is set; a clock ahead of the PC gives a negative
    // lag and stays as it is.
    if (!base::SystemTimeToOleDate(pcNow.GetSystemTime(), pcClock) || pcClock - instrumentClock <= kMaxLagDays)
        return true;
    return SetClock(pcNow.GetSystemTime());
}

// Erases the recorder after the card and clock checks, which apply to instruments with a logger.
// False means a wrong state, no card, a No from the user or a failed command. Trouble found after
// the erase, such as a file table that cannot be read, does not change the result.
bool CQzComm::Format(bool reportReadOnly)
{
    if (!RequireState("Format", {kStateCommand, kStateDataRetrieval}, linkerror::kNotCommandMode))
        return false;
    if (m_conf.HasLogger()) {
        // Without a prompt object the answer is IDYES, so an unattended erase passes the questions
        // on card type and write protection. A missing card still stops it, because that answer is
        // not looked at.
        auto ask = [this](const std::string& text, platform::Buttons buttons) {
            return m_prompt ? m_prompt->Ask(text, buttons, platform::Icon::Warning) : platform::IDYES;
        };
        if (!m_conf.IsSdCardInserted()) {
            ask("The SD card is not inserted.\r\rPlease insert SD card.", platform::Buttons::Ok);
            return false;
        }
        if (!m_conf.IsSdCardSupported() &&
            ask("The SD card type has been changed.This may affect the performance of the system.We recommend "
                "using only Velmora supported SD cards.\r\rAre you sure you want to continue?",
                platform::Buttons::YesNo) == platform::IDNO)
            return false;
        if (m_conf.IsSdCardWriteProtected() &&
            ask("The SD card is write protected.\r\rAre you sure you want to erase the recorder?",
                platform::Buttons::YesNo) == platform::IDNO)
            return false;
        // A clock that cannot be set is only reported, and the erase goes on.
        if (!CorrectLaggingClock())
            ask("Unable to set clock!", platform::Buttons::Ok);
    }
    const auto command = BuildCommand({Word("FO"), m_protocol.formatGuard[0], m_protocol.formatGuard[1]});
    if (!SendCommand(true, 120000, command.data(), command.length, nullptr, 0, true)) {
        SetOperationError("Format", linkerror::kCommandFailed, ConfErrReason(instrument::kHintInvalidConfiguration));
        return false;
    }
    ReadProdConfig();
    if (m_conf.HasLogger()) {
        // The table is read again after the erase, so entries still marked read-only are the files
        // that survived it.
        uint16_t entries = 0;
        const uint16_t files = ReadFAT(&entries);
        if (files != 0xFFFF && files > 0) {
            // The search covers the slots up to the highest used one. Gaps can lie between them,
            // hence the InUse test.
            const auto readOnly = std::count_if(m_fileTable.begin(), m_fileTable.begin() + entries,
                                                [](const RecorderFileEntry& e) { return e.InUse() && e.ReadOnly(); });
            if (readOnly >= 1 && reportReadOnly && m_prompt) {
                char text[128];
                std::snprintf(text, sizeof text, "%d read-only file(s) could not be erased!",
                              static_cast<int>(readOnly));
                m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Warning);
            }
        }
    }
    return true;
}

// Returns the number of files, or 0xFFFF on failure. entryCount receives the highest used slot
// plus one, which can be larger: files in slots 0 and 2 give 2 files and 3 entries. The table held
// in memory is replaced only after the reply has passed its checksum, so a failed read leaves the
// former one in place.
uint16_t CQzComm::ReadFAT(uint16_t* entryCount)
{
    if (entryCount)
        *entryCount = 0;
    if (!RequireState("ReadFAT", {kStateCommand, kStateDataRetrieval}, linkerror::kNotCommandMode))
        return 0xFFFF;
    const auto command = BuildCommand({Word("RF")});
    std::array<uint8_t, kFileTableSize> table{};
    if (!ConfigCommand("ReadFAT", command.data(), command.length, table.data(), table.size(), 1000))
        return 0xFFFF;
    // The sum runs over the first 255 words. Combined by XOR with the guard value it must equal
    // the last word, at offset 510.
    uint16_t sum = 0;
    for (size_t w = 0; w < 255; ++w)
        sum = static_cast<uint16_t>(sum + instrument::ReadU16(&table[2 * w]));
    if (static_cast<uint16_t>(sum ^ m_protocol.fileTableGuard) != instrument::ReadU16(&table[510])) {
        SetOperationError("ReadFAT", linkerror::kChecksum);
        return 0xFFFF;
    }

    m_fileTable.fill({});
    m_validFiles = 0;
    m_fileEntries = 0;
    const uint64_t capacity = m_conf.GetRecorderSize();
    uint64_t newestEnd = 0;
    bool wrapped = false;
    // The walk goes from the highest slot down, because the end of the newest file decides which
    // older ones have been written over.
    for (int i = kRecorderFileCount - 1; i >= 0; --i) {
        RecorderFileEntry entry = RecorderFileEntry::FromBytes(&table[static_cast<size_t>(i) * 16]);
        if (!entry.InUse())
            continue;
        if (m_fileEntries == 0) {
            m_fileEntries = static_cast<uint16_t>(i + 1);
            newestEnd = entry.end;
        }
        bool overwritten = false;
        // Take a capacity of 10000 and a newest file that wraps from 9000 to 3000: its start lies
        // beyond 3000, so it is whole and sets wrapped. An older file from 2000 to 5000 then
        // starts at or before 3000, so its first part is gone and its start moves to 3000.
        if (entry.Wraps()) {
            if (entry.Overwritten() || entry.start <= newestEnd)
                overwritten = true;
            else
                wrapped = true;
        } else {
            overwritten = wrapped && entry.start <= newestEnd;
        }
        ++m_validFiles;
        if (overwritten) {
            // what is left of the oldest file begins where the newest ends
            entry.start = static_cast<uint32_t>(newestEnd < capacity ? newestEnd : kRecorderDataStart);
            m_fileTable[static_cast<size_t>(i)] = entry;
            // Files in lower slots are older still. They stay blank in the table and are not
            // counted.
            break;
        }
        m_fileTable[static_cast<size_t>(i)] = entry;
    }
    if (entryCount)
        *entryCount = m_fileEntries;
    return m_validFiles;
}

// Turns a failed table read into 0, the same value a full recorder gives. Callers who must tell
// the two apart use ReadRecorderFreeSpace.
uint64_t CQzComm::GetRecorderFreeSpace(uint16_t* entryCount)
{
    return ReadRecorderFreeSpace(entryCount).value_or(0);
}

std::optional<uint64_t> CQzComm::ReadRecorderFreeSpace(uint16_t* entryCount)
{
    uint16_t entries = 0;
    const uint16_t files = ReadFAT(&entries);
    if (entryCount)
        *entryCount = entries;
    if (files == 0xFFFF)
        return std::nullopt;
    // No space is left when the last slot is taken or when the newest file has already gone round
    // the end of the recorder.
    if (entries == kRecorderFileCount || (entries > 0 && m_fileTable[entries - 1u].Wraps()))
        return 0;
    const uint64_t capacity = m_conf.GetRecorderSize();
    if (files == 0 || entries == 0)
        return capacity > kRecorderDataStart ? capacity - kRecorderDataStart : 0;
    // Free space is counted from the highest file end, so gaps between files do not add to it.
    // Ends at 3000 and 7000 with a capacity of 10000 leave 3000.
    uint64_t highest = 0;
    for (size_t i = 0; i < entries; ++i)
        highest = std::max<uint64_t>(highest, m_fileTable[i].end);
    return highest > capacity ? 0 : capacity - highest;
}

// Fetches the configuration stored with one file. The reply holds the hardware, head and user
// blocks back to back, and they are copied into m_fileInfo only when the checks on the reply have
// passed, so a failure keeps what was there.
bool CQzComm::ReadFileConfig(int index)
{
    if (!RequireState("ReadFileConfig", {kStateCommand, kStateDataRetrieval}, linkerror::kNotCommandMode))
        return false;
    if (index < 0 || index >= kRecorderFileCount) {
        SetOperationError("ReadFileConfig", linkerror::kBadIndex, "\r" + resources::LoadString(linkerror::kBadIndex));
        return false;
    }
    const auto command = BuildCommand({Word("FC"), index});
    std::array<uint8_t, kFileConfigSize> reply{};
    if (!ConfigCommand("ReadFileConfig", command.data(), command.length, reply.data(), reply.size(), 1000))
        return false;
    const uint8_t* hardware = reply.data();
    const uint8_t* head = hardware + instrument::kHardwareConfigSize;
    const uint8_t* user = head + instrument::kHeadConfigSize;
    // The size field counts 16-bit words, hence the half of the byte size.
    if (hardware[0] != instrument::kSync || hardware[1] != instrument::kHardwareConfigId ||
        instrument::ReadU16(hardware + 2) != instrument::kHardwareConfigSize / 2) {
        SetOperationError("ReadFileConfig", linkerror::kBadHeader);
        return false;
    }
    // Each block ends with a checksum over its own preceding words, so the three are checked
    // separately.
    if (instrument::ReadU16(hardware + instrument::kHardwareConfigSize - 2) !=
            instrument::CalcChecksum(hardware, instrument::kHardwareConfigSize / 2 - 1) ||
        instrument::ReadU16(head + instrument::kHeadConfigSize - 2) !=
            instrument::CalcChecksum(head, instrument::kHeadConfigSize / 2 - 1) ||
        instrument::ReadU16(user + instrument::kUserConfigSize - 2) !=
            instrument::CalcChecksum(user, instrument::kUserConfigSize / 2 - 1)) {
        SetOperationError("ReadFileConfig", linkerror::kChecksum);
        return false;
    }
    RecorderFileInfo& info = m_fileInfo[static_cast<size_t>(index)];
    std::memcpy(info.hardware.data(), hardware, instrument::kHardwareConfigSize);
    std::memcpy(info.head.data(), head, instrument::kHeadConfigSize);
    std::memcpy(info.user.data(), user, instrument::kUserConfigSize);
    return true;
}

// Looks for the first record whose sync, id and size agree and keeps its clock. The sizes are
// worked out from the file's own user block, so ReadFileConfig should have filled that first. When
// nothing matches, the clock stays as it was.
void CQzComm::FindFirstRecord(RecorderFileInfo& info, const uint8_t* data, size_t received)
{
    instrument::CQzConf user;
    std::memcpy(user.User().data(), info.user.data(), instrument::kUserConfigSize);
    const int beams = std::min<int>(user.GetUserWord(18), 4);
    const int cells = user.GetUserWord(34);
    const size_t last = std::min(received, kFirstRecordWindow);
    // a header and its clock must lie inside what arrived
    for (size_t pos = 0; pos + 10 <= last; ++pos) {
        if (data[pos] != instrument::kSync)
            continue;
        for (const uint8_t id : kFirstRecordIds) {
            const int words = instrument::GetRecordSize(id, beams, cells) / 2;
            // The size must match as well as the id, because sync and id alone can occur by chance
            // inside data.
            if (data[pos + 1] == id && instrument::ReadU16(data + pos + 2) == words) {
                std::memcpy(info.firstRecordClock.data(), data + pos + 4, instrument::kBcdClockSize);
                return;
            }
        }
    }
}

// Reads the file table and then gathers the configuration, display name and first clock of the
// files in use. Returns what ReadFAT returned. A file whose configuration or start cannot be read
// does not end the pass; a cancel does.
uint16_t CQzComm::ReadFileInfo()
{
    const uint16_t files = ReadFAT(nullptr);
    if (files == 0xFFFF || files == 0)
        return files;
    m_fileInfo.fill({});
    std::array<bool, kRecorderFileCount> named{};
    const uint64_t capacity = m_conf.GetRecorderSize();
    std::vector<uint8_t> window(kFirstRecordWindow);
    std::optional<CheckedRead> checked; // asked once for the pass, when a file is read
    for (int i = 0; i < kRecorderFileCount; ++i) {
        const RecorderFileEntry& entry = m_fileTable[static_cast<size_t>(i)];
        if (!entry.InUse())
            continue;
        if (entry.Kind() != 1) {
            // m_errorBox is zero just for this call and is put back before the result is looked
            // at, so the caller's setting survives a failure too.
            const int32_t box = m_errorBox;
            m_errorBox = 0;
            const bool read = ReadFileConfig(i);
            m_errorBox = box;
            if (!read && (m_cancel || m_userCancelled))
                break;
        }
        // The first file of a name also names the later ones that share it, upper and lower case
        // being equal. Files without a sequence number are counted: three called DATA become
        // DATA01, DATA02 and DATA03. The others use their own number and an extension for their
        // kind.
        if (!named[static_cast<size_t>(i)]) {
            int counter = 0;
            for (int j = i; j < kRecorderFileCount; ++j) {
                const RecorderFileEntry& other = m_fileTable[static_cast<size_t>(j)];
                if (!other.InUse() && j != i)
                    continue;
                if (Upper(other.Name()) != Upper(entry.Name()))
                    continue;
                named[static_cast<size_t>(j)] = true;
                char name[64];
                if (other.Sequence() != 0)
                    std::snprintf(name, sizeof name, "%s%2.2d%s", other.Name().c_str(), other.Sequence(),
                                  RecorderKindExtension(other.Kind()));
                else
                    std::snprintf(name, sizeof name, "%s%2.2d", other.Name().c_str(), ++counter);
                // Display names are cut to 15 characters.
                m_fileInfo[static_cast<size_t>(j)].displayName = std::string(name).substr(0, 15);
            }
        }
        uint64_t end = std::min<uint64_t>(entry.start + kFirstRecordWindow, entry.end);
        // A wrapped file ends at a lower address than it starts, which would leave nothing to
        // read. Without a logger the window is therefore bounded by the end of the recorder; with
        // one, such a file gets no first time.
        if (entry.end <= entry.start && !m_conf.HasLogger())
            end = std::min<uint64_t>(entry.start + kFirstRecordWindow, capacity);
        if (entry.Sequence() != 1 && end > entry.start) {
            std::fill(window.begin(), window.end(), 0);
            uint64_t position = 0;
            if (!checked)
                checked = ProbeCheckedRead();
            // an instrument silent at every probe gets no time read
            const bool read = *checked == CheckedRead::kYes
                                  ? ReadData(entry.start, end, 0, position, window.data(), nullptr, true, true)
                                  : *checked == CheckedRead::kNo &&
                                        ReadMemory(entry.start, end, position, window.data(), nullptr, true);
            if (read)
                FindFirstRecord(m_fileInfo[static_cast<size_t>(i)], window.data(),
                                static_cast<size_t>(end - entry.start));
            else if (m_cancel)
                break;
        }
    }
    CloseProgress();
    return files;
}

// Answers from the table and file details in memory, without asking the instrument, so
// ReadFileInfo must have run before. An index out of range leaves the output arguments untouched.
bool CQzComm::GetFileInfo(int index, std::string& name, uint64_t& size, std::string& attributes, std::string& comment,
                          double& firstTime)
{
    if (index < 0 || index >= kRecorderFileCount) {
        m_lastErrorId = linkerror::kBadIndex;
        m_lastErrorText = resources::LoadString(linkerror::kBadIndex);
        ShowLastError();
        return false;
    }
    const RecorderFileEntry& entry = m_fileTable[static_cast<size_t>(index)];
    const RecorderFileInfo& info = m_fileInfo[static_cast<size_t>(index)];
    name = info.displayName;
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        name.erase(name.begin());
    size = FileSize(entry);
    attributes = entry.ReadOnly() ? "R-O" : "";
    instrument::CQzConf user;
    std::memcpy(user.User().data(), info.user.data(), instrument::kUserConfigSize);
    comment = user.GetComments().substr(0, 60);
    firstTime = instrument::BcdClockToDate(info.firstRecordClock.data());
    return true;
}

// Size for display. An entry whose end is not past its start counts as empty unless it wraps.
uint64_t CQzComm::FileSize(const RecorderFileEntry& entry) const
{
    if (entry.end > entry.start)
        return entry.end - entry.start;
    if (!entry.Wraps())
        return 0;
    return WrappedSize(entry);
}

// Size for a download, which differs from FileSize for entries that do not simply run upwards:
// with a logger they give 0, and without one an entry marked overwritten is accepted even if it
// does not wrap.
uint64_t CQzComm::RetrievableSize(int index) const
{
    if (index < 0 || index >= kRecorderFileCount)
        return 0;
    const RecorderFileEntry& entry = m_fileTable[static_cast<size_t>(index)];
    if (entry.end > entry.start)
        return entry.end - entry.start;
    if (m_conf.HasLogger() || (!entry.Wraps() && !entry.Overwritten()))
        return 0;
    return WrappedSize(entry);
}

// Adds the part up to the end of the recorder to the part from the start of its data. With
// capacity 10000, start 9000 and end 3000 that is 1000 plus 3000 - kRecorderDataStart. The sum is
// signed, so an impossible entry gives 0 and not a huge number.
uint64_t CQzComm::WrappedSize(const RecorderFileEntry& entry) const
{
    const auto size = static_cast<int64_t>(m_conf.GetRecorderSize()) - entry.start + entry.end -
                      static_cast<int64_t>(kRecorderDataStart);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// An instrument that did not answer counts as having no checked read here.
bool CQzComm::HasCheckedRead()
{
    return ProbeCheckedRead() == CheckedRead::kYes;
}

// Finds out whether the instrument knows the DC command by asking for two bytes with it. An
// instrument with a logger is taken to know it, without any traffic.
CQzComm::CheckedRead CQzComm::ProbeCheckedRead()
{
    if (m_conf.HasLogger())
        return CheckedRead::kYes;
    const auto request = Request(Word("DC"), kRecorderDataStart, kRecorderDataStart + 2);
    // The acquisition thread reads from the same port and would take the reply, so it is parked
    // for the whole exchange.
    const bool wasPaused = PauseReader();
    CheckedRead answer = CheckedRead::kUnanswered;
    // only a refusal says the instrument has no checked read; silence or a
    // garbled reply is tried again as a block would be
    for (int attempt = 0; attempt < 3 && answer == CheckedRead::kUnanswered; ++attempt) {
        if (attempt > 0)
            GetClock().Sleep(1000);
        PurgeInput();
        if (!WriteEchoed(request.data(), request.size()))
            break;
        // The reply comes in three parts: an acknowledge, two data bytes with their two CRC bytes,
        // and a closing acknowledge. The middle part is read but its CRC is not compared.
        const size_t expected[] = {2, 4, 2};
        bool whole = true;
        for (size_t part = 0; whole && part < 3; ++part) {
            uint8_t bytes[4] = {};
            uint32_t got = 0;
            whole = ReadBytes(bytes, static_cast<uint32_t>(expected[part]), &got) && got == expected[part];
            // Two NAKs settle the answer. The acknowledge test below then fails, and the loop ends
            // because the answer is no longer kUnanswered.
            if (whole && part == 0 && bytes[0] == kNak && bytes[1] == kNak)
                answer = CheckedRead::kNo;
            if (whole && part != 1)
                whole = bytes[0] == kAck && bytes[1] == kAck;
        }
        if (whole)
            answer = CheckedRead::kYes;
    }
    // Leftovers of a broken reply must not be read as the answer to the next command.
    PurgeInput();
    ResumeReader(wasPaused);
    return answer;
}

// Delivers bytes to the buffer if there is one, otherwise to the file. The buffer pointer and the
// position belong to the caller and move on with the data, so a buffer must have room for the
// whole range.
bool CQzComm::StoreRead(const uint8_t* data, size_t count, uint8_t*& buffer, std::FILE* file, uint64_t& position)
{
    if (buffer) {
        std::memcpy(buffer, data, count);
        buffer += count;
    } else if (file) {
        // Flushing after each piece lets a failed write show up at once, while the transfer can
        // still be stopped.
        if (std::fwrite(data, 1, count, file) != count || std::fflush(file) != 0) {
            m_lastErrorId = linkerror::kWriteFailed;
            m_lastErrorText = resources::LoadString(linkerror::kWriteFailed);
            return false;
        }
    }
    position += count;
    return true;
}

// Returns false in every case, so that a caller can note the error and fail in one statement. An
// empty text is replaced by the string that belongs to the id.
bool CQzComm::ReadFailed(int32_t id, const std::string& text)
{
    m_lastErrorId = id;
    m_lastErrorText = text.empty() ? resources::LoadString(static_cast<uint32_t>(id)) : text;
    return false;
}

// Runs after a piece has been stored, so a cancel takes effect between pieces. It sets m_cancel,
// by which the callers tell a cancel from a failure.
bool CQzComm::StepAndPoll()
{
    if (m_progress && m_progress->Exists())
        m_progress->StepIt();
    if (!CancelConfirmed())
        return true;
    m_cancel = true;
    return ReadFailed(linkerror::kReadCancelled);
}

// Reads a range with the plain RD command, which carries no CRC. Each request is answered by an
// acknowledge, the data and a second acknowledge. Nothing is retried: the first error ends the
// read, and what was stored before it stays in the buffer or file. position ends one past the last
// address stored.
bool CQzComm::ReadMemory(uint64_t start, uint64_t end, uint64_t& position, uint8_t* buffer, std::FILE* file,
                         bool closeProgress)
{
    m_readRetries = 0;
    m_crcErrors = 0;
    m_cancel = false;
    position = start;
    if (m_state != kStateCommand && m_state != kStateDataRetrieval)
        return ReadFailed(linkerror::kNotCommandMode);
    const uint64_t capacity = m_conf.GetRecorderSize();
    const auto passes = Passes(start, end, capacity);
    const uint64_t total = Total(passes);
    const bool wasPaused = PauseReader();
    if (total >= kReadPiece) {
        OpenProgress(kIdRetrievalTitle, static_cast<int>((total + kReadPiece - 1) / kReadPiece));
        ProgressStatus(resources::LoadString(kIdReadingData));
    }

    std::vector<uint8_t> piece(kReadPiece);
    bool ok = true;
    bool first = true;
    for (const Span& pass : passes) {
        if (!first)
            position = kRecorderDataStart;
        uint64_t from = pass.start;
        size_t drop = 0;
        // Without a logger the first request begins on a 1024-byte boundary. A start of 2500 is
        // read from 2048, and the first 452 bytes are dropped before storing.
        if (first && !m_conf.HasLogger()) {
            from = pass.start / 1024 * 1024;
            drop = static_cast<size_t>(pass.start - from);
        }
        first = false;
        char line[160];
        std::snprintf(line, sizeof line, "%lld  %lld  %lld\r\n", static_cast<long long>(pass.start),
                      static_cast<long long>(pass.end), static_cast<long long>(pass.end - pass.start));
        // The ranges and request bytes are collected as text here, to be shown if the instrument
        // does not acknowledge.
        std::string log = line;
        for (uint64_t a = from; ok && a < pass.end; a += kMaxReadRequest) {
            const uint64_t b = std::min<uint64_t>(a + kMaxReadRequest, pass.end);
            const auto request = Request(Word("RD"), a, b);
            std::snprintf(line, sizeof line, "%lld  %lld  %lld\r\n", static_cast<long long>(a),
                          static_cast<long long>(b), static_cast<long long>(b - a));
            log += line;
            for (const uint8_t byte : request) {
                std::snprintf(line, sizeof line, "%x ", byte);
                log += line;
            }
            // Replaces the space after the last hex byte, so the line ends in a carriage return
            // and newline.
            log.back() = '\r';
            log += "\n";
            // Old bytes in the input would be taken for the acknowledge of this request.
            PurgeInput();
            if (!WriteEchoed(request.data(), request.size(), false)) {
                ok = ReadFailed(linkerror::kWriteFailed);
                break;
            }
            uint8_t ack[2] = {};
            uint32_t got = 0;
            if (!ReadBytes(ack, 2, &got)) {
                ok = ReadFailed(linkerror::kReadFailed);
                break;
            }
            if (got != 2 || ack[0] != kAck || ack[1] != kAck) {
                std::snprintf(line, sizeof line, " - %d  %d\r\n", static_cast<int>(got),
                              static_cast<int>(static_cast<int16_t>(instrument::ReadU16(ack))));
                log += line;
                ok = ReadFailed(linkerror::kNoAcknowledge,
                                resources::LoadString(linkerror::kNoAcknowledge) + "\r\n" + log);
                break;
            }
            for (uint64_t at = a; ok && at < b;) {
                const auto n = static_cast<uint32_t>(std::min<uint64_t>(kReadPiece, b - at));
                if (!ReadBytes(piece.data(), n, &got) || got != n) {
                    ok = ReadFailed(linkerror::kShortRead);
                    break;
                }
                at += n;
                // The bytes to drop may reach over several pieces, so each one takes its share
                // until none are left.
                const size_t skip = std::min<size_t>(drop, n);
                drop -= skip;
                // Storing comes before the poll, so a piece that has arrived is kept even when the
                // user cancels right after it.
                ok = StoreRead(piece.data() + skip, n - skip, buffer, file, position) && StepAndPoll();
            }
            if (!ok)
                break;
            // The closing acknowledge has to be taken off the line before the next request goes
            // out.
            if (!ReadBytes(ack, 2, &got) || got != 2) {
                ok = ReadFailed(linkerror::kReadFailed);
                break;
            }
            if (ack[0] != kAck || ack[1] != kAck)
                ok = ReadFailed(linkerror::kNoAcknowledge);
        }
        if (!ok)
            break;
    }

    if (ok) {
        if (m_progress && m_progress->Exists())
            m_progress->SetPos(1 << 30);
        if (closeProgress)
            CloseProgress();
    } else {
        // After a failure the progress window closes whatever closeProgress says.
        CloseProgress();
        if (m_cancel)
            InterruptRead();
    }
    // The reader stays parked until the break is over, so that it does not take bytes meant for
    // that exchange.
    ResumeReader(wasPaused);
    return ok;
}

void CQzComm::InterruptRead()
{
    // the break stops the instrument's sending; the cancel stays the news
    const int32_t id = m_lastErrorId;
    const std::string text = m_lastErrorText;
    BreakToCommandMode();
    m_lastErrorId = id;
    m_lastErrorText = text;
}

// One DC exchange for the addresses a up to b. data needs room for b - a + 2 bytes, because the
// CRC is read in behind the data.
bool CQzComm::ReadBlock(uint64_t a, uint64_t b, uint8_t* data, bool checkCrc)
{
    const auto request = Request(Word("DC"), a, b);
    PurgeInput();
    if (!WriteEchoed(request.data(), request.size(), false))
        return ReadFailed(linkerror::kWriteFailed);
    const auto n = static_cast<uint32_t>(b - a);
    uint8_t ack[2] = {};
    uint32_t got = 0;
    if (!ReadBytes(ack, 2, &got) || got != 2)
        return ReadFailed(linkerror::kReadFailed);
    if (ack[0] != kAck || ack[1] != kAck)
        return ReadFailed(linkerror::kNoAcknowledge);
    if (!ReadBytes(data, n + 2, &got))
        return ReadFailed(linkerror::kReadFailed);
    if (got != n + 2)
        return ReadFailed(linkerror::kShortRead);
    if (!ReadBytes(ack, 2, &got) || got != 2)
        return ReadFailed(linkerror::kReadFailed);
    if (ack[0] != kAck || ack[1] != kAck)
        return ReadFailed(linkerror::kNoAcknowledge);
    // The CRC is compared last, when the closing acknowledge has already been read, so a retry
    // after a mismatch starts with the exchange complete. The separate error id lets ReadData
    // count it apart from other failures.
    if (checkCrc && base::Crc16(0, data, n) != instrument::ReadU16(data + n)) {
        ++m_crcErrors;
        return ReadFailed(linkerror::kCrcDiffers);
    }
    return true;
}

// Reads a range in blocks with up to three tries for each. A block is stored only once it has come
// through, so a retry leaves no bad or doubled bytes in the output.
bool CQzComm::ReadData(uint64_t start, uint64_t end, uint32_t /*blockHint*/, uint64_t& position, uint8_t* buffer,
                       std::FILE* file, bool checkCrc, bool closeProgress)
{
    m_readRetries = 0;
    m_crcErrors = 0;
    m_cancel = false;
    position = start;
    if (m_state != kStateCommand && m_state != kStateDataRetrieval) {
        ReadFailed(linkerror::kNotCommandMode);
        ShowLastError();
        return false;
    }
    // Half the port's buffer size, and at least 2. A buffer of 8192 gives blocks of 4096 bytes,
    // and the caller's hint plays no part.
    const uint64_t block = static_cast<uint64_t>(std::max(GetBufferSize() / 2, 2));
    const uint64_t capacity = m_conf.GetRecorderSize();
    const auto passes = Passes(start, end, capacity);
    const uint64_t total = Total(passes);
    const bool wasPaused = PauseReader();
    bool progress = false;
    if (total >= kReadPiece) {
        OpenProgress(kIdRetrievalTitle, static_cast<int>((total + block - 1) / block));
        ProgressStatus(resources::LoadString(kIdReadingData));
        progress = m_progress && m_progress->Exists();
    }

    std::vector<uint8_t> data(block + 2);
    bool ok = true;
    bool first = true;
    for (const Span& pass : passes) {
        if (!first)
            position = kRecorderDataStart;
        first = false;
        for (uint64_t a = pass.start; ok && a < pass.end; a += block) {
            const uint64_t b = std::min(a + block, pass.end);
            bool good = false;
            for (int attempt = 0; attempt < 3 && !good; ++attempt) {
                if (m_cancel)
                    break;
                m_lastErrorText.clear();
                good = ReadBlock(a, b, data.data(), checkCrc);
                // A request that could not be written is not tried again; other errors are.
                if (good || m_lastErrorId == linkerror::kWriteFailed)
                    break;
                // CRC mismatches were already counted in m_crcErrors, so the two counters do not
                // overlap.
                if (m_lastErrorId != linkerror::kCrcDiffers)
                    ++m_readRetries;
                char status[64];
                std::snprintf(status, sizeof status, resources::LoadString(kIdRetrying).c_str(), attempt);
                ProgressStatus(status);
                // After the third try there is nothing left to wait for.
                if (attempt < 2)
                    GetClock().Sleep(1000);
            }
            ok = good && StoreRead(data.data(), static_cast<size_t>(b - a), buffer, file, position) && StepAndPoll();
        }
        if (!ok)
            break;
    }

    if (ok) {
        // let the user see the full bar; nobody waits for a hidden one
        if (progress && m_progress->Exists()) {
            GetClock().Sleep(1000);
            m_progress->SetPos(1 << 30);
            GetClock().Sleep(1000);
        }
        if (closeProgress)
            CloseProgress();
    } else {
        // When a progress window was up, the error is left in m_lastErrorId and m_lastErrorText
        // for the caller. Without one it is shown here.
        if (progress)
            CloseProgress();
        else
            ShowLastError();
        if (m_cancel)
            InterruptRead();
    }
    ResumeReader(wasPaused);
    return ok;
}

// Puts the three configuration blocks in front of the data, in the order in which ReadFileConfig
// receives them. The flags go into a copy of the user block, so m_fileInfo keeps what the
// instrument sent.
bool CQzComm::WriteDownloadHeader(int index, std::FILE* file, bool checked)
{
    const RecorderFileInfo& info = m_fileInfo[static_cast<size_t>(index)];
    instrument::UserConfigBlock user = info.user;
    // Bit 1 is set in every header written here, and bit 0 only when the data is read with its CRC
    // compared. A word of 0x0010 becomes 0x0012 or 0x0013.
    uint16_t flags = static_cast<uint16_t>(instrument::ReadU16(&user[kCrcDownloadWordOffset]) | 0x0002);
    if (checked)
        flags |= 0x0001;
    instrument::WriteU16(&user[kCrcDownloadWordOffset], flags);
    // The block ends with a checksum over its words, so sealing has to follow the change of the
    // flags.
    instrument::SealConfigBlock(user.data(), user.size());
    auto write = [file](const auto& block) { return std::fwrite(block.data(), 1, block.size(), file) == block.size(); };
    return write(info.hardware) && write(info.head) && write(user);
}

// The order matters: contents first, then the name, then the folder. If the rename came first, a
// power loss could leave the final name on a file whose data never reached the disk.
bool CQzComm::PutOnDisk(std::FILE* file, const std::string& partial, const std::string& path)
{
    platform::DiskSync& disk = m_diskSync ? *m_diskSync : platform::SystemDiskSync::Instance();
    if (!disk.SyncFile(file, partial))
        return false;
    std::error_code ec;
    // The rename replaces a file that already has this name, and with ec it reports failure
    // without throwing.
    std::filesystem::rename(partial, path, ec);
    // the new name lives in the folder: it too must reach the disk
    return !ec && disk.SyncFolder(platform::FolderOf(path));
}

bool CQzComm::RetrieveRange(int index, uint64_t start, uint64_t end, const std::string& path, bool withHeader,
                            bool checked, bool checkCrc, bool closeProgress)
{
    // the download goes to a side file that takes the name only when whole
    const std::string partial = path + ".part";
    bool ok = false;
    {
        // The mode empties a side file left by an earlier attempt.
        File file(std::fopen(partial.c_str(), "w+b"));
        if (!file) {
            m_lastErrorId = linkerror::kDownloadFailed;
            m_lastErrorText = resources::LoadString(linkerror::kDownloadFailed);
            return false;
        }
        // The header is marked as CRC-checked only if the checked command is used and the caller
        // wants the comparison.
        ok = !withHeader || WriteDownloadHeader(index, file.get(), checked && checkCrc);
        uint64_t position = 0;
        if (ok)
            ok = checked ? ReadData(start, end, 8192, position, nullptr, file.get(), checkCrc, closeProgress)
                         : ReadMemory(start, end, position, nullptr, file.get(), closeProgress);
        // This belongs inside the block, because syncing needs the file still open.
        ok = ok && PutOnDisk(file.get(), partial, path);
    }
    if (!ok) {
        // A cancel keeps its own error id and text. Other failures are reported as a failed
        // download.
        if (!m_cancel) {
            m_lastErrorId = linkerror::kDownloadFailed;
            m_lastErrorText = resources::LoadString(linkerror::kDownloadFailed);
        }
        return false;
    }
    return true;
}

// Downloads one file, whole or in pieces, and returns the number of files written. 0 means there
// was nothing to fetch or the user declined to replace a file, and 0xFFFF means failure. The file
// table must have been read before.
uint16_t CQzComm::RetrieveFile(int index, bool split, bool headerInEveryPiece, uint64_t maxPieceSize,
                               const std::string& path, bool checkCrc)
{
    if (index < 0 || index >= kRecorderFileCount)
        return 0xFFFF;
    const RecorderFileEntry& entry = m_fileTable[static_cast<size_t>(index)];
    const uint64_t capacity = m_conf.GetRecorderSize();
    const uint64_t size = RetrievableSize(index);
    if (size == 0)
        return 0;
    const std::string upper = Upper(m_fileInfo[static_cast<size_t>(index)].displayName);
    // The header is left out only when the display name holds both SYSLOG and .TXT.
    const bool header = upper.find("SYSLOG") == std::string::npos || upper.find(".TXT") == std::string::npos;
    // a header of blocks never read would claim a configuration the file lacks
    const RecorderFileInfo& info = m_fileInfo[static_cast<size_t>(index)];
    if (header && entry.Kind() != 1 &&
        !instrument::IsConfigBlock(info.hardware.data(), info.hardware.size(), instrument::kIdHardwareConfig, true)) {
        const int32_t box = m_errorBox;
        m_errorBox = 0;
        const bool read = ReadFileConfig(index);
        m_errorBox = box;
        if (!read)
            return 0xFFFF;
    }
    const CheckedRead probe = ProbeCheckedRead();
    // An instrument that stays silent fails here, before any file is created.
    if (probe == CheckedRead::kUnanswered) {
        m_lastErrorId = linkerror::kDownloadFailed;
        m_lastErrorText = resources::LoadString(linkerror::kDownloadFailed);
        return 0xFFFF;
    }
    const bool checked = probe == CheckedRead::kYes;

    // Rounded down to whole kilobytes, but at least one: 5000 becomes 4096 and 500 becomes 1024. A
    // file of 10000 bytes then makes three pieces of up to 4096.
    const uint64_t pieceSize = std::max<uint64_t>(maxPieceSize / 1024 * 1024, 1024);
    const uint64_t pieces = split ? (size + pieceSize - 1) / pieceSize : 1;
    // A single piece takes the path as given, without a piece number. A wrapped range needs no
    // care here, since the read itself splits it into passes.
    if (pieces <= 1)
        return RetrieveRange(index, entry.start, entry.end, path, header, checked, checkCrc, true) ? 1 : 0xFFFF;

    // The question is asked once, for the first piece, and not at all while m_errorBox is zero.
    const std::string firstPath = PiecePath(path, 1);
    if (m_errorBox && m_prompt && std::filesystem::exists(firstPath) &&
        m_prompt->Ask(firstPath + resources::LoadString(kIdReplacePrompt), platform::Buttons::YesNo,
                      platform::Icon::Question) == platform::IDNO)
        return 0;
    // file offsets to recorder addresses, over the end of the recorder
    const uint64_t tail = entry.end > entry.start ? size : capacity - entry.start;
    auto address = [&](uint64_t offset) {
        return offset <= tail ? entry.start + offset : kRecorderDataStart + (offset - tail);
    };
    for (uint64_t k = 0; k < pieces; ++k) {
        const uint64_t from = k * pieceSize;
        const uint64_t to = std::min(from + pieceSize, size);
        uint64_t a = address(from);
        // Offset tail maps to the capacity itself, which is right as an end but not as a start: a
        // piece beginning there has to begin at the start of the data.
        if (a >= capacity && entry.end <= entry.start)
            a = kRecorderDataStart;
        // closeProgress is false so that the window can stay up from one piece to the next. It is
        // closed below, after the last piece or a failure. Pieces finished before a failure stay
        // on the disk.
        if (!RetrieveRange(index, a, address(to), PiecePath(path, static_cast<int>(k + 1)),
                           header && (headerInEveryPiece || k == 0), checked, checkCrc, false)) {
            CloseProgress();
            return 0xFFFF;
        }
    }
    CloseProgress();
    return static_cast<uint16_t>(pieces);
}

} // namespace devlink
