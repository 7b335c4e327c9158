/*
 * Writes incoming instrument bytes to a binary data file and decoded values to a text file, and
 * can move both to new files between two records. Opening a recording sets the names, the time
 * step and the pending flags; the first write then puts the configuration and any due marks ahead
 * of the data. WriteReceived cuts the stream when a split is waiting, and WriteRecord does the
 * ordered disk output. A write failure ends the recording and is posted to the target. File state
 * is guarded by m_recordingLock, which has to be recursive because these methods call one another
 * while holding it.
 */
#include "link/QzComm.h"

#include "base/Codecs.h"
#include "base/TextFormat.h"
#include "instrument/BcdClock.h"
#include "instrument/ConfigTypes.h"
#include "link/LinkMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sys/stat.h>

namespace devlink {

namespace {

constexpr char kFileInfoText[] = "File info:";
constexpr char kFileMarkFormat[] = "File mark: %d";
constexpr char kRecordingStopped[] = "Online recording stopped: unable to write ";
constexpr size_t kFileMarkOverhead = 16; // header, clock and checksum, rounded
// Longer text is cut to this length, so a mark never exceeds the record size that BytesToRecordEnd
// accepts.
constexpr size_t kMaxFileMarkText = instrument::kMaxRecordSize - kFileMarkOverhead;
// What the text outputs write for a value they do not have.
constexpr int kMissingValue = -9;

// Writes a text line as the framework's text files store it: CR LF line ends.
bool WriteTextLines(std::FILE* file, const std::string& text)
{
    // The text files are opened in binary mode, so nothing else adds the CR. Input must use a bare
    // LF: "a\n" becomes three bytes, while text that already had CR LF would get a second CR.
    std::string out;
    out.reserve(text.size() + 64);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    // Flushing after each call brings a full disk to light on the line that hit it, not at some
    // later close.
    return std::fwrite(out.data(), 1, out.size(), file) == out.size() && std::fflush(file) == 0;
}

// A file that cannot be examined counts as empty, so a missing file gets a configuration header.
bool IsEmptyFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || st.st_size == 0;
}

} // namespace

const char* CQzComm::AsciiExtension(int type)
{
    switch (type) {
    case instrument::kTypeStavik:
        return ".qsa";
    case instrument::kTypeQuorvel:
        return ".qva";
    case instrument::kTypeRavk:
        return ".qra";
    case instrument::kTypeMirlo:
        return ".qma";
    case instrument::kTypeTessalmoran:
        return ".qta";
    case instrument::kTypeDorvanel:
        return ".qda";
    default:
        return ".qba";
    }
}

// Lays out sync, id, size in words, clock at byte 4, text at byte 10 and the checksum in the last
// two bytes. The caller supplies exactly kBcdClockSize clock bytes.
std::vector<uint8_t> CQzComm::BuildFileMark(const std::string& text, const uint8_t clock[6])
{
    const size_t n = std::min(text.size(), kMaxFileMarkText);
    // The size is counted in 16-bit words, so an odd total is rounded down. Five characters give
    // 21 / 2 = 10 words, or 20 bytes: text in bytes 10 to 14, zeros in 15 to 17, checksum at 18.
    // At least three zero bytes always follow the text, which ends it for a reader.
    const size_t words = (n + kFileMarkOverhead) / 2;
    std::vector<uint8_t> record(words * 2, 0);
    record[0] = instrument::kSync;
    record[1] = instrument::kIdFileMark;
    instrument::WriteU16(&record[2], static_cast<uint16_t>(words));
    std::memcpy(&record[4], clock, instrument::kBcdClockSize);
    std::memcpy(&record[10], text.data(), n);
    // Computed last, over every word except its own, so the fields above must already be in place.
    instrument::WriteU16(&record[record.size() - 2], instrument::CalcChecksum(record.data(), words - 1));
    return record;
}

// With one open per record the file is opened and closed here just to prove it can be written;
// WriteOnlineText reopens it later. That mode always appends, whatever the argument says, and
// leaves m_asciiFile null.
bool CQzComm::OpenAsciiFile(bool append)
{
    std::FILE* file = std::fopen(m_asciiPath.c_str(), append || m_asciiOpenPerRecord ? "ab" : "wb");
    if (!file)
        return false;
    if (m_asciiOpenPerRecord)
        std::fclose(file);
    else
        m_asciiFile = file;
    return true;
}

bool CQzComm::StartRecording(const std::string& pathBase, bool timeStampNaming, bool append, bool continueMarks)
{
    std::lock_guard lock(m_recordingLock);
    if (m_recordingActive)
        return true; // reopening would truncate what it has written
    m_splitPending = false;
    m_recordingActive = true;
    if (!OpenRecordingFiles({pathBase, timeStampNaming, append, continueMarks})) {
        // The text file may already be open when the binary one fails, so a full stop is needed to
        // close it and reset the flags.
        StopRecording();
        return false;
    }
    return true;
}

// Expects the lock to be held and the earlier files to be closed, since m_asciiFile is overwritten
// without closing what it held. On failure it may leave one file open, and the caller has to clean
// up.
bool CQzComm::OpenRecordingFiles(const NextRecording& next)
{
    m_timeStampNaming = next.timeStampNaming;
    m_pathBase = next.pathBase;
    // The flag is true when no numbered mark is due. With continueMarks it becomes false, so a
    // counter at 3 makes the next WriteRecord put "File mark: 4" ahead of its data. Without it the
    // counter restarts at 0 and no mark is written until ClearFileMark asks for one.
    m_fileMark = !next.continueMarks;
    if (!next.continueMarks)
        m_fileMarkCounter = 0;

    const int type = GetInstrumentType();
    const double word16 = m_conf.GetUserWord(16);
    // Fixed when the files open and later multiplied by the record counter for the time column. A
    // word of 1000 on the Dorvanel type gives 1000 / 50000 = 0.02 per count.
    m_timeStep = type == instrument::kTypeStavik     ? word16 / 512.0
                 : type == instrument::kTypeDorvanel ? word16 / 50000.0
                                                     : double(m_conf.GetUserWord(38));

    std::string name = next.pathBase;
    if (next.timeStampNaming) {
        const auto t = GetClock().LocalTime();
        const std::string stamped =
            name + base::FormatText("%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
        name = stamped;
        // a second file within the same second must not overwrite the first
        auto taken = [&](const std::string& candidate) {
            struct stat st {};
            return (m_binaryRecording && ::stat((candidate + m_dataFileExtension).c_str(), &st) == 0) ||
                   (m_asciiOutput && ::stat((candidate + AsciiExtension(type)).c_str(), &st) == 0);
        };
        // The first clash gets "_2", the next "_3". When appending, the existing name is wanted,
        // so the search is skipped.
        for (int k = 2; !next.append && taken(name); ++k)
            name = stamped + base::FormatText("_%d", k);
    }

    if (m_asciiOutput) {
        m_asciiPath = name + AsciiExtension(type);
        if (!OpenAsciiFile(next.append))
            return false;
    }
    if (m_binaryRecording) {
        const std::string path = name + m_dataFileExtension;
        if (!OpenDiskFile(path, next.append))
            return false;
        // every new file starts with its configuration, a continued one has it
        m_headerPending = IsEmptyFile(path);
        if (type == instrument::kTypeDorvanel)
            m_fileInfoPending = true;
    }
    return true;
}

// Besides closing, this rearms the header and, for the Dorvanel type, the file information mark,
// so that the next file gets its own. m_recordingActive is left alone because a split closes files
// without ending the recording.
void CQzComm::CloseRecordingFiles()
{
    CloseDiskFile();
    m_headerPending = true;
    if (m_asciiFile)
        std::fclose(m_asciiFile);
    m_asciiFile = nullptr;
    m_fileMark = false;
    if (GetInstrumentType() == instrument::kTypeDorvanel)
        m_fileInfoPending = true;
}

bool CQzComm::StopRecording()
{
    std::lock_guard lock(m_recordingLock);
    CloseRecordingFiles();
    m_recordingActive = false;
    m_splitPending = false;
    return true;
}

// True can mean either that the new files are open or that the request was accepted for the next
// record end. In the second case a later open failure is reported through RecordingFailed. A
// second request before the switch replaces the first.
bool CQzComm::SplitRecording(const std::string& pathBase, bool timeStampNaming, bool append, bool continueMarks)
{
    std::lock_guard lock(m_recordingLock);
    if (!m_recordingActive)
        return false;
    m_nextRecording = {pathBase, timeStampNaming, append, continueMarks};
    // the reader's framing state is its own while it runs
    if (IsRunning() || m_readerState.pending != 0) {
        m_splitPending = true;
        return true;
    }
    CloseRecordingFiles();
    if (OpenRecordingFiles(m_nextRecording))
        return true;
    RecordingFailed(m_nextRecording.pathBase);
    return false;
}

// Tells how many of the next count bytes still belong to the record being assembled. With 10 bytes
// pending of a 42-byte record, 100 new bytes give 32, while 20 give kNoRecordEnd because the
// record runs on past them. Zero means the cut can be made right away.
size_t CQzComm::BytesToRecordEnd(size_t count) const
{
    const ReaderState& s = m_readerState;
    if (s.pending == 0)
        return 0;
    // The size field is not complete yet, so the end cannot be known and the split waits for more
    // bytes.
    if (s.pending < instrument::kRecordHeaderSize)
        return kNoRecordEnd;
    const size_t length = FrameLength(m_frameBuffer.data());
    // a size the framer will skip holds no record to keep whole
    if (length <= s.pending || length > instrument::kMaxRecordSize)
        return 0;
    return length - s.pending <= count ? length - s.pending : kNoRecordEnd;
}

// Must run before the framer counts these bytes, because the cut is worked out from what was
// pending ahead of them. The old file gets the tail of the current record and the new file starts
// at the byte after it.
void CQzComm::WriteReceived(const uint8_t* bytes, size_t count)
{
    const size_t head = m_splitPending ? BytesToRecordEnd(count) : kNoRecordEnd;
    if (head == kNoRecordEnd) {
        WriteRecord(bytes, count);
        return;
    }
    if (head > 0)
        WriteRecord(bytes, head);
    {
        std::lock_guard lock(m_recordingLock);
        // Checked again under the lock: a stop since the first test clears both flags, and
        // switching anyway would open files for a recording that has ended.
        if (m_splitPending && m_recordingActive) {
            m_splitPending = false;
            CloseRecordingFiles();
            if (!OpenRecordingFiles(m_nextRecording)) {
                RecordingFailed(m_nextRecording.pathBase);
                return;
            }
        }
    }
    if (head < count)
        WriteRecord(bytes + head, count - head);
}

void CQzComm::ClearFileMark()
{
    std::lock_guard lock(m_recordingLock);
    m_fileMark = false;
}

// The stop comes before the messages, so a receiver finds the recording already inactive.
void CQzComm::RecordingFailed(const std::string& what)
{
    std::lock_guard lock(m_recordingLock);
    StopRecording();
    PostToTarget(WM_COMM_ERROR, 1, kCommErrorRecording);
    PostToTarget(WM_LOG_TEXT, 1, 0, kRecordingStopped + what);
}

// Writes the three configuration blocks once per new file, ahead of anything else. Callers hold
// m_recordingLock, and RecordLock is taken inside it; taking the two in the opposite order
// elsewhere could deadlock.
bool CQzComm::WriteRecordingHeader(const uint8_t* record, size_t length)
{
    if (!m_headerPending)
        return true;
    std::vector<uint8_t> header(kRecordingHeaderSize);
    uint8_t* hw = header.data();
    uint8_t* head = hw + instrument::kHardwareConfigSize;
    uint8_t* user = head + instrument::kHeadConfigSize;
    std::memcpy(hw, m_conf.Hardware().data(), instrument::kHardwareConfigSize);
    std::memcpy(head, m_conf.Head().data(), instrument::kHeadConfigSize);
    std::memcpy(user, m_conf.User().data(), instrument::kUserConfigSize);
    // The copies are sealed, not the blocks in m_conf, so recording leaves the live configuration
    // unchanged.
    instrument::SealConfigBlock(hw, instrument::kHardwareConfigSize);
    instrument::SealConfigBlock(head, instrument::kHeadConfigSize);
    instrument::SealConfigBlock(user, instrument::kUserConfigSize);
    if (GetInstrumentType() == instrument::kTypeDorvanel) {
        // The length test comes first, so the null record passed by WriteFileMark is never read;
        // 0xFF then stands for no known id.
        const uint8_t id = length >= 2 && record[0] == instrument::kSync ? record[1] : 0xFF;
        std::lock_guard lock(RecordLock());
        // At most one remembered record is added, and not when the incoming record has that same
        // id, as it would then appear twice in a row.
        if (m_haveVelocityHeader && id != 0x50)
            header.insert(header.end(), m_lastVelocityHeader.begin(), m_lastVelocityHeader.end());
        else if (m_haveSensorBytes && id != instrument::kIdSensor)
            header.insert(header.end(), m_lastSensorBytes.begin(), m_lastSensorBytes.end());
    }
    if (!WriteDiskFile(header.data(), header.size()) || !FlushDiskFile())
        return false;
    // Cleared only after a successful write and flush, so a failed header stays due.
    m_headerPending = false;
    return true;
}

// An open file without an active recording is not an error: nothing is written and the result is
// true. Without an open file the result is false.
bool CQzComm::WriteFileMark(const std::string& text)
{
    std::lock_guard lock(m_recordingLock);
    if (!IsDiskFileOpen())
        return false;
    uint8_t clock[instrument::kBcdClockSize];
    instrument::LocalTimeToBcdClock(clock, GetClock());
    const auto record = BuildFileMark(text, clock);
    if (!m_recordingActive)
        return true;
    // a mark set before the first data must not take the configuration's place at the file's start
    if (!WriteRecordingHeader(nullptr, 0))
        return false;
    return WriteDiskFile(record.data(), record.size());
}

// The order on disk is configuration, file information mark, numbered mark, then the data. Any
// failure skips the remaining steps and stops the recording. With binary recording off, the bytes
// are dropped and the call succeeds.
bool CQzComm::WriteRecord(const uint8_t* bytes, size_t length)
{
    std::lock_guard lock(m_recordingLock);
    if (!IsDiskFileOpen() || !m_binaryRecording)
        return true;
    // Copied up front because RecordingFailed closes the file before it posts the name.
    const std::string path = GetDiskFilePath();
    bool ok = WriteRecordingHeader(bytes, length);
    if (ok && m_fileInfoPending && GetInstrumentType() == instrument::kTypeDorvanel && length >= 2 &&
        bytes[0] == instrument::kSync && bytes[1] == instrument::kIdLabVelocity) {
        ok = WriteFileMark(kFileInfoText);
        m_fileInfoPending = false;
    }
    if (ok && !m_fileMark) {
        ++m_fileMarkCounter;
        ok = WriteFileMark(base::FormatText(kFileMarkFormat, static_cast<int>(m_fileMarkCounter)));
        m_fileMark = true;
    }
    if (ok)
        ok = WriteDiskFile(bytes, length);
    if (!ok)
        RecordingFailed(path);
    return ok;
}

bool CQzComm::WriteOnlineText(uint8_t recordId)
{
    if (!m_asciiOutput)
        return true;
    // one lock for the line and the close, so a stop cannot pull the file away
    std::lock_guard lock(m_recordingLock);
    bool ok = true;
    if (m_asciiOpenPerRecord && !m_asciiPath.empty() && m_recordingActive) {
        std::FILE* file = std::fopen(m_asciiPath.c_str(), "ab");
        ok = file && WriteOnlineTextLine(file, recordId);
        // A failed close counts as a failed write, since buffered output can be lost at that
        // point.
        if (file && std::fclose(file) != 0)
            ok = false;
    } else if (m_asciiFile) {
        ok = WriteOnlineTextLine(m_asciiFile, recordId);
    }
    if (!ok)
        RecordingFailed(m_asciiPath);
    return ok;
}

bool CQzComm::WriteOnlineTextLine(std::FILE* file, uint8_t recordId)
{
    const std::string line = FormatOnlineTextLine(recordId);
    // Record ids without a text form give an empty line, which counts as success and leaves the
    // file untouched.
    return line.empty() || WriteTextLines(file, line);
}

// Builds the text from the last decoded values, not from raw bytes, so the record must be decoded
// first. Column order and widths differ by id, and an id not handled here gives an empty string.
std::string CQzComm::FormatOnlineTextLine(uint8_t id) const
{
    const records::CCurrentData& c = m_currentData;
    const records::CSensorData& s = m_sensorData;
    // Both counts are used as array indexes below, so they are held within the array sizes even if
    // the configuration is bad.
    const int beams = std::clamp(m_beams, 0, records::kMaxBeams);
    const int cells = std::clamp(m_cells, 0, records::kMaxCells);
    const base::SYSTEMTIME& t = c.m_time;
    const std::string date = base::FormatText("%2.2d %2.2d %4.4d %2.2d %2.2d %2.2d ", t.wMonth, t.wDay, t.wYear,
                                              t.wHour, t.wMinute, t.wSecond);
    auto sensors = [&](double pressure) {
        return base::FormatText("%4d %4d %5.1f %6.1f %5.1f %5.1f %5.1f %7.3f %6.2f %5d %5d", s.m_error, s.m_status,
                                s.m_battery, s.m_soundSpeed, s.m_heading, s.m_pitch, s.m_roll, pressure,
                                s.m_temperature, s.m_analogInput1, s.m_analogInput2);
    };
    // Adds columns to the profile lines below, so their column count depends on the configuration
    // as well as on the beams.
    const bool correlations = m_conf.GetHardwareWord(30) == 0x6767;
    std::string line;
    switch (id) {
    case 0x20:
    case 0x21:
    case 0x24:
    case 0x28:
    case 0x29:
    case 0x2A: {
        // One line of sensors with the beam and cell counts, then one line per cell numbered from
        // 1. Id 0x28 takes its pressure from the current data record, the others from the sensor
        // data.
        line = date + sensors(id == 0x28 ? c.m_pressure : s.m_pressure) + base::FormatText(" %1d %3d\n", beams, cells);
        for (int k = 0; k < cells; ++k) {
            const records::CellSlot& cell = c.m_cells[static_cast<size_t>(k)];
            if (id == 0x29) {
                line += base::FormatText("%3d %3d", k + 1, cell.amplitude[0]);
                for (int b = 1; b < beams; ++b)
                    line += base::FormatText(" %3d", cell.amplitude[b]);
            } else {
                line += base::FormatText("%3d %8.3f", k + 1, cell.velocity[0]);
                for (int b = 1; b < beams; ++b)
                    line += base::FormatText(" %8.3f", cell.velocity[b]);
                for (int b = 0; b < beams; ++b)
                    line += base::FormatText(" %3d", cell.amplitude[b]);
                if (correlations)
                    for (int b = 0; b < beams; ++b)
                        line += base::FormatText(" %3d", cell.correlation[b]);
            }
            line += '\n';
        }
        break;
    }
    case 0x40: {
        // the record carries no stage readings that its decoder knows: they read as missing
        line = date + sensors(s.m_pressure) +
               base::FormatText(" %5.1f %4d %5.1f %4d", double{kMissingValue}, kMissingValue, double{kMissingValue},
                                kMissingValue);
        // Everything stays on one line, grouped by beam: with 2 beams and 3 cells, the three cells
        // of the first beam come before those of the second.
        for (int b = 0; b < beams; ++b)
            for (int k = 0; k < cells; ++k)
                line += base::FormatText(" %7.3f", c.m_cells[static_cast<size_t>(k)].velocity[b]);
        for (int b = 0; b < beams; ++b)
            for (int k = 0; k < cells; ++k)
                line += base::FormatText(" %3d", c.m_cells[static_cast<size_t>(k)].amplitude[b]);
        line += '\n';
        break;
    }
    case 0x10: {
        line = date + base::FormatText("%5d ", c.m_counter) + sensors(s.m_pressure);
        const records::CellSlot& cell = c.m_cells[0];
        for (int b = 0; b < beams; ++b)
            line += base::FormatText(" %7.3f", cell.velocity[b]);
        for (int b = 0; b < beams; ++b)
            line += base::FormatText(" %3d", cell.amplitude[b]);
        for (int b = 0; b < beams; ++b)
            line += base::FormatText(" %3d", cell.correlation[b]);
        line += '\n';
        break;
    }
    case 0x01: {
        const records::CellSlot& cell = c.m_cells[0];
        const double a = cell.velocity[0];
        const double b = cell.velocity[1];
        double speed = 0.0, direction = 0.0;
        // Speed and direction need perpendicular axes, so beam coordinates leave both at zero.
        if (m_conf.GetUserWord(32) != instrument::kCoordBEAM) {
            speed = std::sqrt(a * a + b * b);
            if (a != 0.0 || b != 0.0) {
                // The first component goes first in atan2, so the angle runs from the second axis
                // towards the first. Components 3 and 4 give speed 5 and 36.9 degrees; -1 and 0
                // give -90, which becomes 270. Two zeros skip the step and read as 0.
                direction = std::atan2(a, b) * 180.0 / std::numbers::pi;
                if (direction < 0)
                    direction += 360.0;
            }
        }
        line =
            date + base::FormatText("%4d %4d %7.3f %7.3f %7.3f %3d %3d %3d %5.1f %6.1f %5.1f %5.1f %5.1f %7.3f %6.2f "
                                    "%5d %5d %7.3f %7.1f\n",
                                    s.m_error, s.m_status, cell.velocity[0], cell.velocity[1], cell.velocity[2],
                                    cell.amplitude[0], cell.amplitude[1], cell.amplitude[2], s.m_battery,
                                    s.m_soundSpeed, s.m_heading, s.m_pitch, s.m_roll, s.m_pressure, s.m_temperature,
                                    s.m_analogInput1, s.m_analogInput2, speed, direction);
        break;
    }
    case instrument::kIdLabVelocity: {
        // This line starts with the mark number and the elapsed time instead of a date: a counter
        // of 250 with a step of 0.02 shows 5.000. All cells follow on the same line.
        line = base::FormatText("%5d %9.3lf %8d ", static_cast<int>(m_fileMarkCounter), c.m_counter * m_timeStep,
                                c.m_counter) +
               base::ByteToBinaryText(c.m_status);
        for (int k = 0; k < cells; ++k) {
            const records::CellSlot& cell = c.m_cells[static_cast<size_t>(k)];
            for (int b = 0; b < beams; ++b)
                line += base::FormatText(" %8.4f", cell.velocity[b]);
            for (int b = 0; b < beams; ++b)
                line += base::FormatText(" %5d", cell.amplitude[b]);
            for (int b = 0; b < beams; ++b)
                line += base::FormatText(
                    " %6.1f", 20.0 * std::log10(cell.amplitude[b] / double(std::max<uint16_t>(c.m_noise[b], 1))));
            for (int b = 0; b < beams; ++b)
                line += base::FormatText(" %5d", cell.correlation[b]);
        }
        line += '\n';
        break;
    }
    default:
        break;
    }
    return line;
}

// The bits in blocks choose what is saved, always in the order hardware, head, user. The target is
// truncated first, so no bits leave an empty file and a failed write can leave a partial one.
bool CQzComm::SaveConfigFile(const std::string& path, int blocks)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = true;
    auto write = [&](auto& block, int bit) {
        if (ok && (blocks & bit)) {
            // Works on the block held in m_conf, so saving also reseals the live configuration.
            instrument::SealConfigBlock(block.data(), block.size());
            ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
        }
    };
    write(m_conf.Hardware(), kBlockHardware);
    write(m_conf.Head(), kBlockHead);
    write(m_conf.User(), kBlockUser);
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

} // namespace devlink
