/*
 * Opens recordings for replay and passes their records on one at a time. OpenPlaybackFile chooses
 * the format by extension and fills m_conf, from the file's own blocks or from blocks built for
 * .adp and .dvl files. Reading depends on that: it uses the beam and cell numbers and the format
 * flags set there. The playback thread and the single step share one reader under the playback
 * lock, which turns foreign data into 0x20 profiles, then writes and dispatches the record; the
 * window is told after the lock is released.
 */
#include "link/QzComm.h"

#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "link/LinkMessages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace devlink {

using instrument::CalcChecksum;
using instrument::GetRecordSize;
using instrument::kSync;
using instrument::ReadU16;
using instrument::ReadU32;
using instrument::WriteU16;

namespace {

// Larger counts describe no record the read buffer could hold, and keep the
// record sizes far from overflowing.
constexpr int kMaxFileBeams = 8192;
constexpr int kMaxFileCells = 8192;

// A foreign profiler record: an 80-byte header, then 4 bytes per beam and cell.
constexpr size_t kAdpHeaderSize = 80;
constexpr int kAdpMaxBeams = 4;
constexpr int kAdpMaxBeamCells = 512; // what a profile record of 1656 bytes holds
// 118 bytes ahead of the cells, 3 per beam and cell, and the checksum word: 118 + 3 * 512 + 2 =
// 1656.
constexpr size_t kAdpProfileMax = 1656;
constexpr size_t kAdpHeadA = 64, kAdpHeadB = 64, kAdpHeadC = 256, kAdpHeadD = 80;
// The first three head pieces, 64 + 64 + 256. The fourth, of 80 bytes, lies behind this point and
// counts as record data in the estimate.
constexpr uint64_t kForeignHeadSize = 384;
constexpr int16_t kReversedSerialWord = 14399;
constexpr int16_t kFixedMatrix[9] = {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506};

// A velocity log line becomes a profile of four beams and one cell.
constexpr int kDvlBeams = 4;
constexpr double kDvlInvalidSecond = -80.0;
constexpr char kDvlSerial[8] = {'D', 'V', 'L', '0', '0', '0', '0', '\0'};

constexpr uint16_t kProfileSoundSpeed = 1500;

// Records with other ids are stepped over during replay.
bool IsReplayedId(uint8_t id)
{
    return id == 0x10 || id == 0x20 || id == 0x21 || id == 0x29;
}

std::string LowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Truncated toward zero into a record word; beyond it, the nearest end.
int16_t SaturateInt16(double x)
{
    // NaN fails both range tests below, and converting it to an integer is undefined, so it is
    // caught first.
    if (std::isnan(x))
        return 0;
    if (x <= std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (x >= std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(x);
}

void PutShort(uint8_t* at, double value)
{
    WriteU16(at, static_cast<uint16_t>(SaturateInt16(value)));
}

int16_t ReadShort(const uint8_t* at)
{
    return static_cast<int16_t>(ReadU16(at));
}

// The last word is the checksum of all words before it, so 1656 bytes give a sum over 827 words,
// stored at byte 1654. The length must be even and the contents final.
void Seal(uint8_t* record, size_t length)
{
    WriteU16(record + length - 2, CalcChecksum(record, length / 2 - 1));
}

// Puts the file position back, so it can be called in the middle of reading.
uint64_t FileLength(std::FILE* file)
{
    const off_t at = ::ftello(file);
    ::fseeko(file, 0, SEEK_END);
    const off_t end = ::ftello(file);
    ::fseeko(file, at, SEEK_SET);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

// One text line without its line end; false at the end of the file or on an error.
bool ReadTextLine(std::FILE* file, std::string& line)
{
    line.clear();
    char chunk[256];
    bool any = false;
    // A line longer than the chunk is put together from several reads. A last line without a line
    // end still counts as read.
    while (std::fgets(chunk, sizeof chunk, file)) {
        any = true;
        line += chunk;
        if (!line.empty() && line.back() == '\n')
            break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return any && !std::ferror(file);
}

// The value of the leading digits of `count` characters from `at`; a field
// too short reads its missing digits as 0.
int Digits(const std::string& field, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count && i < field.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(field[i])))
            break;
        value = value * 10 + (field[i] - '0');
    }
    return value;
}

// Two blanks in a row give an empty field, which keeps the later fields at their numbers. The
// result has at least one field, even for an empty line.
std::vector<std::string> SplitAtBlanks(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ' ')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// A missing or empty field reads as 0, so short lines need no separate handling.
double Number(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() && !fields[index].empty() ? std::strtod(fields[index].c_str(), nullptr) : 0.0;
}

// Hardware and head blocks of a foreign recording, all zero but the framing.
struct ForeignBlocks {
    instrument::HardwareConfigBlock hardware{};
    instrument::HeadConfigBlock head{};

    ForeignBlocks()
    {
        Frame(hardware.data(), instrument::kHardwareConfigId, hardware.size());
        Frame(head.data(), instrument::kHeadConfigId, head.size());
    }
    // Call this after the last change to either block and before they are installed.
    void Seal()
    {
        instrument::SealConfigBlock(hardware.data(), hardware.size());
        instrument::SealConfigBlock(head.data(), head.size());
    }

private:
    static void Frame(uint8_t* block, uint8_t id, size_t size)
    {
        block[0] = kSync;
        block[1] = id;
        WriteU16(block + 2, static_cast<uint16_t>(size / 2));
    }
};

} // namespace

// Prepares the configuration for a replay; the file is opened here only to read what describes it
// and is closed again on success and failure.
bool CQzComm::OpenPlaybackFile(const std::string& path)
{
    // a running replay never reads a file or configuration swapped under it
    StopPlayback();
    if (!CDevComm::OpenPlaybackFile(path)) {
        m_lastErrorText = "Could not open " + path;
        ShowLastError();
        return false;
    }
    m_adpPlayback = false;
    m_dvlPlayback = false;
    // a refused file leaves the link's configuration as it was
    const instrument::CQzConf before = m_conf;
    const std::string extension = LowerExtension(path);
    bool ok = false;
    if (extension == ".adp") {
        m_adpPlayback = true;
        ok = PrepareAdpPlayback(m_playbackFile);
    } else if (extension == ".dvl") {
        m_dvlPlayback = true;
        ok = PrepareDvlPlayback(m_playbackFile);
    } else {
        ok = ReadNativePlaybackHead(m_playbackFile);
    }
    if (ok) {
        // Beams, cells and records follow from the new configuration, so they are set up only once
        // it has been accepted.
        m_instrumentType = m_conf.DetectInstrumentType();
        SetBeamsAndCells(m_conf.GetUserWord(18), m_conf.GetUserWord(34));
        SetupRecords();
    } else {
        m_conf = before;
    }
    ClosePlaybackFile();
    return ok;
}

// Reads the hardware, head and user blocks that start a native recording and takes over their beam
// and cell numbers.
bool CQzComm::ReadNativePlaybackHead(std::FILE* file)
{
    std::array<uint8_t, kRecordingHeaderSize> head{};
    if (std::fread(head.data(), 1, head.size(), file) != head.size())
        return false;
    const uint8_t* hardware = head.data();
    const uint8_t* headBlock = hardware + instrument::kHardwareConfigSize;
    const uint8_t* user = headBlock + instrument::kHeadConfigSize;
    const bool check = m_conf.GetChecksumChecking() != 0;
    // The hardware block is installed before the other two are tested, so a refusal can leave
    // m_conf partly changed. The caller restores its copy in that case.
    if (!m_conf.SetHardwareConfig(hardware) ||
        !instrument::IsConfigBlock(headBlock, instrument::kHeadConfigSize, instrument::kHeadConfigId, check) ||
        !instrument::IsConfigBlock(user, instrument::kUserConfigSize, instrument::kUserConfigId, check))
        return false;
    std::memcpy(m_conf.Head().data(), headBlock, instrument::kHeadConfigSize);
    m_conf.DetectInstrumentType();
    std::memcpy(m_conf.User().data(), user, instrument::kUserConfigSize);

    const int beams = m_conf.GetUserWord(18);
    const int cells = m_conf.GetUserWord(34);
    if (beams < 1 || beams > kMaxFileBeams || cells < 1 || cells > kMaxFileCells)
        return false;
    const uint64_t profile = static_cast<uint64_t>(GetRecordSize(0x20, beams, cells));
    // An estimate, as it takes every record to be a profile. The full head was read above, so the
    // subtraction cannot go below zero.
    m_recordEstimate = (FileLength(file) - kRecordingHeaderSize) / profile;
    m_configLoaded = true;
    return true;
}

// Shared last step of both foreign formats. The plan builder is required: it completes m_conf from
// the plan, and the user block is sealed only after that.
bool CQzComm::InstallForeignConfig(const uint8_t* hardware, const uint8_t* head, const instrument::ForeignPlan& plan,
                                   uint64_t fileLength)
{
    if (!m_foreignPlanBuilder)
        return false;
    if (!m_conf.SetHardwareConfig(hardware) || !m_conf.SetHeadConfig(head))
        return false;
    if (m_conf.Hardware()[0] == kSync && m_conf.Hardware()[1] == instrument::kHardwareConfigId)
        m_conf.DetectInstrumentType();
    m_foreignPlanBuilder(plan, m_conf);
    m_conf.SealUserBlock();

    // One foreign record, for 3 beams and 20 cells: 4 * 3 * 20 + 80 + 2 = 322 bytes. A file no
    // longer than its head gives an estimate of 0.
    const uint64_t record = 4ull * m_conf.GetUserWord(18) * m_conf.GetUserWord(34) + kAdpHeaderSize + 2;
    m_recordEstimate = fileLength > kForeignHeadSize ? (fileLength - kForeignHeadSize) / record : 0;
    m_configLoaded = true;
    return true;
}

// A velocity log supplies no settings, so all of them are fixed here; the file is only measured
// for the estimate.
bool CQzComm::PrepareDvlPlayback(std::FILE* file)
{
    ForeignBlocks blocks;
    std::memcpy(&blocks.hardware[4], kDvlSerial, sizeof kDvlSerial);
    std::memcpy(&blocks.head[10], kDvlSerial, sizeof kDvlSerial);
    WriteU16(&blocks.head[220], kDvlBeams);
    m_foreignSerialWord = 0;

    instrument::ForeignPlan plan;
    plan.frequencyHz = 0;
    plan.beams = kDvlBeams;
    plan.type = instrument::kTypeQuorvel;
    plan.cells = 1;
    plan.profileInterval = 1;
    plan.cellSize = instrument::VerticalToBeam(1.0) * 0.01;
    plan.averageInterval = 1;
    plan.blanking = instrument::VerticalToBeam(100.0);
    plan.compassRate = 1;
    plan.coordinates = instrument::kCoordBEAM;
    plan.fixedSoundSpeed = true;
    plan.soundSpeed = 1500.0;
    plan.salinity = 35.0;
    plan.programVersion = 0;
    plan.longRangeVariant = true;
    blocks.Seal();
    return InstallForeignConfig(blocks.hardware.data(), blocks.head.data(), plan, FileLength(file));
}

// Builds the configuration from fixed offsets in the head of an .adp file. The file must hold all
// four pieces, so one that ends before the first 80 bytes of record data is refused.
bool CQzComm::PrepareAdpPlayback(std::FILE* file)
{
    std::array<uint8_t, kAdpHeadA> a{};
    std::array<uint8_t, kAdpHeadB> b{};
    std::array<uint8_t, kAdpHeadC> c{};
    std::array<uint8_t, kAdpHeadD> d{};
    if (::fseeko(file, 0, SEEK_SET) != 0 || std::fread(a.data(), 1, a.size(), file) != a.size() ||
        std::fread(b.data(), 1, b.size(), file) != b.size() || std::fread(c.data(), 1, c.size(), file) != c.size() ||
        std::fread(d.data(), 1, d.size(), file) != d.size())
        return false;

    // Read as a signed byte, so values from 0x80 up turn negative and are refused below.
    const int beams = static_cast<int8_t>(a[24]);
    const int cells = ReadU16(&c[18]);
    // the profile record built from each of its records must hold them
    if (beams < 1 || beams > kAdpMaxBeams || cells < 1 || beams * cells > kAdpMaxBeamCells)
        return false;

    ForeignBlocks blocks;
    char firmware[16];
    // A byte printed in tenths is exactly four characters: 45 gives a blank and 4.5, 123 gives
    // 12.3. The copy therefore takes four characters and no terminator.
    std::snprintf(firmware, sizeof firmware, "%4.1lf", a[12] / 10.0);
    std::memcpy(&blocks.hardware[42], firmware, 4);
    std::memcpy(&blocks.hardware[4], &a[13], 8);
    if (a[29])
        WriteU16(&blocks.hardware[18], 1);

    const int frequencyKHz = a[23] == 6 ? 1000 : 600;
    WriteU16(&blocks.head[6], static_cast<uint16_t>(frequencyKHz));
    WriteU16(&blocks.head[220], static_cast<uint16_t>(beams));
    WriteU16(&blocks.head[4], static_cast<uint16_t>((a[28] ? 0x0002 : 0) | (a[31] ? 0x0001 : 0)));
    std::memcpy(&blocks.head[10], &d[4], 10);
    // Offsets 34, 42 and 50 are elements 0, 4 and 8, the diagonal. If all three are zero the
    // matrix counts as absent and the fixed one is used.
    const bool noMatrix = ReadU16(&a[34]) == 0 && ReadU16(&a[42]) == 0 && ReadU16(&a[50]) == 0;
    for (size_t i = 0; i < 9; ++i) {
        const int16_t value = noMatrix ? kFixedMatrix[i] : ReadShort(&a[34 + 2 * i]);
        // the rows of Y and Z are stored with the opposite sign when byte 27 says so
        const bool negate = !noMatrix && a[27] == 0 && i >= 3;
        // Negated as a double, so -32768 becomes 32768 and is held at 32767 rather than wrapping.
        PutShort(&blocks.head[30 + 2 * i], negate ? -static_cast<double>(value) : value);
    }
    // Kept for IsReversedBeamAdp, which needs it with each record converted.
    m_foreignSerialWord = ReadU16(&a[60]);

    instrument::ForeignPlan plan;
    plan.frequencyHz = frequencyKHz * 1000.0;
    plan.beams = beams;
    plan.type = instrument::kTypeRavk;
    plan.cells = cells;
    plan.profileInterval = ReadU16(&c[31]);
    plan.cellSize = instrument::VerticalToBeam(ReadU16(&c[20])) * 0.01;
    plan.averageInterval = ReadU16(&c[29]);
    plan.blanking = instrument::VerticalToBeam(ReadU16(&c[22]));
    plan.compassRate = ReadU16(&c[31]);
    // Any value other than 0 and 1 is taken as ENU.
    plan.coordinates = c[41] == 0 ? instrument::kCoordBEAM : c[41] == 1 ? instrument::kCoordXYZ : instrument::kCoordENU;
    plan.fixedSoundSpeed = c[28] == 0;
    plan.soundSpeed = ReadU16(&c[16]) * 0.1;
    plan.salinity = ReadU16(&c[14]) * 0.1;
    plan.programVersion = a[12];
    blocks.Seal();
    return InstallForeignConfig(blocks.hardware.data(), blocks.head.data(), plan, FileLength(file));
}

// Runs until parking reports an end or no further record can be read, then posts the end of
// playback.
int CQzComm::PlaybackThread()
{
    if (!m_playbackFile)
        return 0;
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    while (ParkPlayback()) {
        uint8_t id = 0;
        {
            std::lock_guard lock(PlaybackLock());
            // Tested again under the lock, because a pause can arrive between parking and taking
            // the lock.
            if (IsPaused())
                continue;
            if (!ReadNextPlaybackRecord(id))
                break;
        }
        // the views see each record before the next is read
        if (SendToWindow(WM_PLAYBACK_RECORD, id, self)) {
            // The interval lies between the two messages, and both it and the second message
            // depend on the first having been delivered.
            WaitPlaybackInterval();
            SendToWindow(WM_RECORD_ARRIVED, id, self);
        }
    }
    PostPlaybackEnd();
    return 1;
}

// Reads one record on the caller's thread. Returns 1 after announcing it and -1 at the end of the
// data; the position is noted in both cases.
int CQzComm::ProcessPlaybackRecord()
{
    uint8_t id = 0;
    bool got = false;
    {
        std::lock_guard lock(PlaybackLock());
        got = m_playbackFile && ReadNextPlaybackRecord(id);
        NotePlaybackPosition();
    }
    if (!got) {
        PostPlaybackEnd();
        return -1;
    }
    SendToWindow(WM_RECORD_ARRIVED, id, reinterpret_cast<intptr_t>(this));
    return 1;
}

bool CQzComm::ReadNextPlaybackRecord(uint8_t& id)
{
    return m_dvlPlayback ? ReadDvlPlaybackRecord(id) : ReadPlaybackRecord(id);
}

// Searches the file for the next replayable record. Where the header or checksum does not fit, it
// goes on one byte later to find the next sync byte; a well-formed record that is not wanted is
// skipped whole.
bool CQzComm::ReadPlaybackRecord(uint8_t& id)
{
    std::FILE* file = m_playbackFile;
    if (!file)
        return false;
    const size_t capacity = static_cast<size_t>(GetBufferSize());
    const size_t beamCells = static_cast<size_t>(m_beams) * static_cast<size_t>(m_cells);
    uint8_t* buffer = m_readBuffer.data();
    for (;;) {
        const off_t at = ::ftello(file);
        uint8_t header[instrument::kRecordHeaderSize];
        if (at < 0 || std::fread(header, 1, sizeof header, file) != sizeof header)
            return false;
        auto resumeAt = [&](off_t next) { ::fseeko(file, next, SEEK_SET); };
        if (header[0] != kSync) {
            resumeAt(at + 1);
            continue;
        }
        const uint8_t recordId = header[1];
        size_t length = 0;
        size_t expected = 0;
        if (m_adpPlayback) {
            // The header word of this format leaves out the cell data and the checksum, so only a
            // value of 80 matches the expected size.
            length = ReadU16(header + 2) + 4 * beamCells + 2;
            expected = 4 * beamCells + kAdpHeaderSize + 2;
        } else {
            length = static_cast<size_t>(ReadU16(header + 2)) * 2;
            expected = static_cast<size_t>(GetRecordSize(recordId, m_beams, m_cells));
        }
        // a size of no record would hold the scan in place
        if (length != expected || length < instrument::kRecordHeaderSize + 2) {
            resumeAt(at + 1);
            continue;
        }
        const off_t behind = at + static_cast<off_t>(length);
        if (!IsReplayedId(recordId) || length > capacity) {
            resumeAt(behind);
            continue;
        }
        // Goes back over the header, as the buffer needs the record complete from its sync byte.
        resumeAt(at);
        if (std::fread(buffer, 1, length, file) != length)
            return false;
        // Conversion replaces both contents and length, so the lines below work on the new 0x20
        // profile.
        if (m_adpPlayback && !ConvertAdpRecord(buffer, length)) {
            resumeAt(behind);
            continue;
        }
        // The sync byte may have been chance data, and a real record may begin inside the supposed
        // one, so only one byte is skipped.
        if (CalcChecksum(buffer, length / 2 - 1) != ReadU16(buffer + length - 2)) {
            resumeAt(at + 1);
            continue;
        }
        WriteRecord(buffer, length);
        DispatchRecord(nullptr, buffer, length);
        id = buffer[1];
        return true;
    }
}

// Every line becomes one profile, even an empty one.
bool CQzComm::ReadDvlPlaybackRecord(uint8_t& id)
{
    std::string line;
    if (!m_playbackFile || !ReadTextLine(m_playbackFile, line))
        return false;
    size_t length = 0;
    ConvertDvlLine(line, m_readBuffer.data(), length);
    WriteRecord(m_readBuffer.data(), length);
    DispatchRecord(nullptr, m_readBuffer.data(), length);
    id = 0x20;
    return true;
}

// Builds a sealed profile in record, which must have room for one of four beams and one cell.
// Fields absent from the line end up as 0.
void CQzComm::ConvertDvlLine(const std::string& line, uint8_t* record, size_t& length)
{
    length = static_cast<size_t>(GetRecordSize(0x20, kDvlBeams, 1));
    std::memset(record, 0, length);
    record[0] = kSync;
    record[1] = 0x20;
    WriteU16(record + 2, static_cast<uint16_t>(length / 2));

    const std::vector<std::string> fields = SplitAtBlanks(line);
    const std::string& time = fields[0];
    // The line carries only a time of day, so the date comes from the clock. 071530.250 gives 7
    // hours, 15 minutes, 30 seconds and, from character 7, 250 ms.
    base::SYSTEMTIME t = base::CSystemTime::UtcNow(GetClock()).GetSystemTime();
    t.wHour = static_cast<uint16_t>(Digits(time, 0, 2));
    t.wMinute = static_cast<uint16_t>(Digits(time, 2, 2));
    t.wSecond = static_cast<uint16_t>(Digits(time, 4, 2));
    t.wMilliseconds = static_cast<uint16_t>(Digits(time, 7, 3));
    instrument::SystemTimeToBcdClock(record + 4, t);

    WriteU16(record + 16, kProfileSoundSpeed);
    PutShort(record + 18, Number(fields, 17) * 10);
    PutShort(record + 20, Number(fields, 19) * 10);
    PutShort(record + 22, Number(fields, 21) * 10);
    PutShort(record + 28, Number(fields, 15) * 10);

    // the beam groups the line holds; a shorter line leaves the rest at 0
    bool anyInvalid = false;
    // Groups of three start at fields 1, 4, 7 and 10: an identifier and two numbers.
    for (size_t field = 1; field < fields.size() && field <= 10; field += 3) {
        const std::string& identifier = fields[field];
        const long number = identifier.size() > 1 ? std::strtol(identifier.c_str() + 1, nullptr, 10) : 0;
        // The digits behind the first character choose the beam, so a 3 there gives index 2.
        // Numbers outside 1 to 4 go to the nearest end, and a repeated one overwrites the earlier
        // group.
        const size_t beam = static_cast<size_t>(std::clamp<long>(number, 1, kDvlBeams) - 1);
        const double first = Number(fields, field + 1);
        const double second = Number(fields, field + 2);
        PutShort(record + 30 + 2 * beam, first * 100);
        PutShort(record + 38 + 2 * beam, second * 1000);
        const bool invalid = second < kDvlInvalidSecond || first < 0;
        record[46 + beam] = invalid ? 1 : 0;
        anyInvalid = anyInvalid || invalid;
        PutShort(record + 118 + 2 * beam, second * 100);
    }
    record[50] = anyInvalid ? 1 : 0;
    Seal(record, length);
}

// Turns an .adp record into a 0x20 profile in the same buffer and updates length. On false the
// record is unchanged; that happens when its beams or cells differ from the configuration or the
// sizes do not fit.
bool CQzComm::ConvertAdpRecord(uint8_t* record, size_t& length)
{
    const int b = m_conf.GetUserWord(18);
    const int c = m_conf.GetUserWord(34);
    if (length > static_cast<size_t>(GetBufferSize()) || static_cast<int8_t>(record[26]) != b ||
        ReadU16(record + 31) != c)
        return false;
    const size_t bc = static_cast<size_t>(b) * static_cast<size_t>(c);
    const size_t size = static_cast<size_t>(GetRecordSize(0x20, b, c));
    // the profile takes the record's place in the buffer
    if (length < kAdpHeaderSize + 4 * bc + 2 || size > kAdpProfileMax || size > static_cast<size_t>(GetBufferSize()))
        return false;
    const bool reversed = IsReversedBeamAdp(record);

    base::SYSTEMTIME t{};
    t.wYear = ReadU16(record + 18);
    t.wDay = record[20];
    t.wMonth = record[21];
    t.wMinute = record[22];
    t.wHour = record[23];
    // The byte counts hundredths of a second: 25 becomes 250 ms.
    t.wMilliseconds = static_cast<uint16_t>(record[24] * 10);
    t.wSecond = record[25];

    std::array<uint8_t, kAdpProfileMax> out{};
    out[0] = kSync;
    out[1] = 0x20;
    WriteU16(&out[2], static_cast<uint16_t>(size / 2));
    instrument::SystemTimeToBcdClock(&out[4], t);
    WriteU16(&out[14], static_cast<uint16_t>(std::min(record[75] * 2, 0xFFFF)));
    std::memcpy(&out[16], record + 58, 2);
    std::memcpy(&out[18], record + 41, 2);
    std::memcpy(&out[20], record + 43, 2);
    std::memcpy(&out[22], record + 45, 2);
    // pressure in a high byte and a low word; out of their range it saturates
    const int64_t pressure =
        std::clamp<int64_t>(static_cast<int64_t>(static_cast<int32_t>(ReadU32(record + 49))) * 10, 0, 0xFFFFFF);
    // The high byte goes to 24 and the low word to 26. A stored 7000 becomes 70000, which splits
    // into 1 and 4464.
    out[24] = static_cast<uint8_t>(pressure / 65536);
    WriteU16(&out[26], static_cast<uint16_t>(pressure % 65536));
    std::memcpy(&out[28], record + 47, 2);
    // The source keeps all beams of a cell together, the profile all cells of a beam. With 3 beams
    // and 20 cells, cell 2 of beam 1 moves from index 2 * 3 + 1 = 7 to 1 * 20 + 2 = 22.
    for (size_t cell = 0; cell < static_cast<size_t>(c); ++cell) {
        for (size_t beam = 0; beam < static_cast<size_t>(b); ++beam) {
            const double velocity = ReadShort(record + kAdpHeaderSize + 2 * (cell * b + beam));
            // On a reversed instrument the first component keeps its sign and the others change
            // it.
            PutShort(&out[118 + 2 * (beam * c + cell)], reversed && beam > 0 ? -velocity : velocity);
            out[118 + 2 * bc + beam * c + cell] = record[kAdpHeaderSize + 3 * bc + cell * b + beam];
        }
    }
    Seal(out.data(), size);
    // Copied only now, because the loop still reads the source that this overwrites.
    std::memcpy(record, out.data(), size);
    length = size;
    return true;
}

// Decides by the serial text first: one of three markers, or an N followed by a digit, means
// reversed. Any other serial is decided by the serial word from the file head.
bool CQzComm::IsReversedBeamAdp(const uint8_t* record) const
{
    const std::string serial = instrument::FixedText(record + 4, 10);
    if (serial.find("T-Wrenk") != std::string::npos || serial.find("TWK") != std::string::npos ||
        serial.find("DEFAULT") != std::string::npos)
        return true;
    // The comparison is signed: 14400 passes, 14399 does not, and words from 0x8000 up count as
    // negative and fail.
    const bool late = static_cast<int16_t>(m_foreignSerialWord) > kReversedSerialWord;
    if (!serial.empty() && serial[0] == 'N')
        return (serial.size() > 1 && std::isdigit(static_cast<unsigned char>(serial[1]))) || late;
    return late;
}

} // namespace devlink
