/*
 * Finds the configuration, layout and time span of a recording made of sync-marked binary records,
 * then walks the records and writes the chosen text exports. Open must succeed first: it scans for
 * the header blocks, derives beams and cells, and fills conf and plan, from which PrepareRecords
 * later sets up the decoders and the profile writer. Convert then steps through the file,
 * dispatching each record by its id to a converter. The converters share the decoders, burst
 * counters and time checks, and report through a status whose positive value ends the walk.
 * ReadLastRecords makes the same kind of walk but only decodes, so the decoders end up with the
 * newest values.
 */
#include "datafiles/QzFile.h"

#include "base/TextNumber.h"
#include "datafiles/ConversionTexts.h"
#include "datafiles/FileType.h"
#include "datafiles/TextFormat.h"
#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "instrument/DataStructure.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using instrument::ReadU16;

namespace datafiles {
namespace {

// The text with every line feed preceded by a carriage return, as a file
// written in text mode holds it.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

constexpr uint8_t kSecondGenHeaderId = 0xB0;
// Dates are counted in days, so half a second is 0.5 / 86400. CheckRecordDate takes two clocks
// closer than this for the same second, which absorbs the rounding of the day fraction.
constexpr double kHalfSecond = 0.5 / 86400.0;

// Timed records whose clocks give the file's first and last times.
bool IsTimedId(int id)
{
    switch (id) {
    case 1:
    case 17:
    case 18:
    case 49:
    case 64:
    case 65:
    case 112:
    case 128:
    case 129:
        return true;
    default:
        return (id >= 32 && id <= 38) || (id >= 40 && id <= 43);
    }
}

// Kinds whose length tells the number of cells. These ids are all timed ids too, so ScanTimeSpan
// can ask this after its IsTimedId test.
bool LearnsCells(int id)
{
    return (id >= 32 && id <= 38) || (id >= 40 && id <= 43) || id == 64 || id == 65;
}

// A timed record wholly inside `available` bytes with a valid checksum.
bool IsWholeTimedRecord(const uint8_t* p, size_t available)
{
    // The size word sits in bytes 2 and 3, so it may be read only once four bytes are known to be
    // there.
    if (available < 4)
        return false;
    // The size is stored in 16-bit words: a stored 21 means 42 bytes. Below 12 bytes there is no
    // room for the head, the clock read from offset 4 and a checksum. The bound also comes before
    // the checksum call, which reads the whole record.
    const size_t size = 2u * ReadU16(p + 2);
    return size >= 12 && available >= size && RecordChecksumMatches(p, size);
}

// Records whose values the newest-file read keeps.
bool IsNewestValueId(int id)
{
    // Id 54 is missing here on purpose: ReadLastRecords gives it a fixed size instead of comparing
    // its size word.
    return id == 1 || (id >= 32 && id <= 38) || (id >= 40 && id <= 43) || id == 48 || id == 49 || id == 57 ||
           id == 64 || id == 112;
}

} // namespace

// The object owns its default writers, while m_pWriters is a plain pointer that may be set to
// others. Convert compares the two pointers to decide whether the text pool may make the NMEA
// sentences. The initialiser reads m_defaultWriters, so that member has to be declared before
// m_pWriters.
CQzFile::CQzFile() : m_defaultWriters(std::make_unique<ConversionTexts>()), m_pWriters(m_defaultWriters.get())
{
    conf.SetChecksumChecking(1);
    plan.Init();
}

CQzFile::~CQzFile()
{
    m_outputs.CloseAll(true);
    Close();
}

void CQzFile::Close()
{
    m_file.Close();
}

int CQzFile::Ask(const std::string& text, bool okCancel, bool always)
{
    // Unattended answers: a question counts as cancelled and a notice as acknowledged. The flag
    // `always` gets past switched-off messages but not past a missing prompt, so without a prompt
    // Open never makes a repaired copy.
    if (!m_pPrompt || (!m_bShowMessages && !always))
        return okCancel ? platform::IDCANCEL : platform::IDOK;
    return m_pPrompt->Ask(text, okCancel ? platform::Buttons::OkCancel : platform::Buttons::Ok);
}

void CQzFile::FailOpen(const std::string& text)
{
    // An empty text closes the file without a message.
    if (!text.empty())
        Ask(text);
    Close();
}

// A snapshot of the members for the free record functions. Changes to it reach this object only
// through SetLayout, which takes back the beams and cells and leaves the other two fields as pure
// input.
RecordLayout CQzFile::Layout() const
{
    RecordLayout layout;
    layout.beams = m_nBeams;
    layout.cells = m_nCells;
    layout.userFound = m_bUserFound;
    layout.waveRecordSize = m_nWaveRecordSize;
    return layout;
}

void CQzFile::SetLayout(const RecordLayout& layout)
{
    m_nBeams = layout.beams;
    m_nCells = layout.cells;
}

bool CQzFile::Open(std::string& path, bool verifyChecksums, bool offerRepair)
{
    Close();
    // Kept for the messages, because path itself is handed to m_file.Open and is replaced when a
    // repaired copy is made.
    const std::string given = path;
    if (m_file.Open(path) != 0) {
        FailOpen(given + "\rFile not found.");
        return false;
    }
    const int type = FileTypeFromPath(path);
    m_nFileSize = m_file.Size();
    // An empty file is refused here as well, so the scans below have at least one byte to read.
    if (type < 0 || m_nFileSize <= 0) {
        FailOpen(given + "\rInvalid file type.");
        return false;
    }
    m_strPath = path;
    m_nFileType = type;
    // A reader may open several files in turn, so the blocks and plan values of the previous one
    // are dropped before scanning.
    conf = instrument::CQzConf();
    plan.Init();

    // The order matters: ScanTimeSpan divides a record's size among the beams found here, and it
    // may withdraw m_bUserFound when the records contradict the user block.
    ScanConfiguration(verifyChecksums);
    if (TypeFromConfiguration(path))
        m_nFileType = conf.DetectInstrumentType();
    ScanTimeSpan();

    std::string report(FileNameOf(path));
    if (!m_bHardwareFound)
        report += "\r\rInvalid or missing hardware configuration.";
    if (!m_bHeadFound)
        report += "\rInvalid or missing head configuration.";
    if (!m_bUserFound)
        report += "\rInvalid or missing user configuration.";
    if (m_bRawDump)
        report += "\r\rNote that if the file is a raw recorder dump"
                  "\rthe configuration (if) found may not belong to"
                  "\rthe converted data.";
    // Each flag counts as 0 or 1, so the sum covers just the blocks found: all three give 784
    // bytes, hardware and user alone give 560.
    m_nHeaderSize = 48 * m_bHardwareFound + 224 * m_bHeadFound + 512 * m_bUserFound;

    // A raw dump counts as incomplete even with all three blocks present, because the blocks may
    // belong to another recording.
    const bool incomplete = !m_bHardwareFound || !m_bHeadFound || !m_bUserFound || m_bRawDump;
    bool repairTried = false;
    if (offerRepair && incomplete) {
        report += "\r\rPress OK to create a repaired copy."
                  "\rThe original file will not be changed."
                  "\r\rNote that default settings are used"
                  "\rif the configuration data recovery fails."
                  "\r(i.e., the converted header may not agree"
                  "\rwith the deployment configuration.)";
        if (Ask(report, true, true) == platform::IDOK) {
            repairTried = true;
            std::string repaired = path;
            m_strRepairRefusal.clear();
            if (m_pWriters->RepairHeader(*this, repaired)) {
                path = repaired;
                m_strPath = path;
                // From here on the copy is the open file. Its size is read again and its header is
                // taken as complete, whatever the scan of the original found.
                m_nFileSize = m_file.Size();
                m_nHeaderSize = 48 + 224 + 512;
            } else if (m_file.IsOpen()) {
                // The user asked for the copy: he learns why there is none.
                Ask(std::string(FileNameOf(path)) + "\r\rNo repaired copy was made:\r" +
                        (m_strRepairRefusal.empty() ? "the copy could not be written." : m_strRepairRefusal) +
                        "\rThe file is converted as it is.",
                    false, true);
            }
            // The repair attempt can leave no file open at all. Opening then fails as a whole,
            // because everything below reads from m_file.
            if (!m_file.IsOpen()) {
                FailOpen(given + "\rFile not found.");
                return false;
            }
        }
    }
    if (!repairTried) {
        // The cleared blocks carry the layout the scans found.
        if (!m_bHeadFound)
            conf.SetHeadWord(220, m_nBeams);
        if (!m_bUserFound) {
            // plan.FromQzConf reads conf further down and the members are then taken back from the
            // plan, so the scanned layout has to be put into conf first. This also covers a user
            // block that ScanTimeSpan rejected: the cells learnt from the record size replace its
            // word 34.
            conf.SetUserWord(18, m_nBeams);
            conf.SetUserWord(34, m_nCells);
        }
    }

    // A mismatch is only reported. Opening goes on with m_nFileType as it stands.
    if (conf.DetectInstrumentType() != m_nFileType)
        Ask(std::string(FileNameOf(path)) + "\r\rInvalid file type.", false, true);

    if (m_nFileType == kTypeMirlo) {
        const std::string serial = conf.GetHeadSerial();
        // The cell count comes from the first three serial characters: a third 'V' with the second
        // not '3' and the first not 'S' means one cell. So "A1V" gives 1, while "A3V", "S1V" and a
        // serial shorter than three characters give 3.
        const bool single = serial.size() >= 3 && serial[2] == 'V' && serial[1] != '3' && serial[0] != 'S';
        conf.SetUserWord(34, single ? 1 : 3);
    }

    plan[planning::kSecondGenInstrument] = m_bSecondGeneration ? 1 : 0;
    plan[planning::kHeadVariant] = m_bHeadVariant ? 1 : 0;
    plan.FromQzConf(conf, 0);
    if (m_nFileType == kTypeLabVelocimeter) {
        // The rate the recording was made at, which the planning limits of a
        // plan about to be written (25 Hz at most) must not replace.
        const uint16_t interval = conf.GetUserWord(16);
        // These two must follow FromQzConf, which would overwrite them. An interval of 500 gives
        // 50000 / 500 = 100 Hz. An interval of 0 gives rate 0, which Convert turns into a sample
        // interval of 0 instead of dividing by it.
        plan[planning::kAverageInterval] = interval;
        plan[planning::kSamplingRate] = interval ? 50000.0 / interval : 0.0;
    }
    if (m_bKeepLayout) {
        // With the layout kept, the members rule and the plan follows. In the other branch the
        // plan rules and the members follow.
        plan[planning::kCells] = static_cast<int16_t>(m_nCells);
        plan[planning::kBeams] = static_cast<int16_t>(m_nBeams);
    } else {
        m_nCells = plan[planning::kCells];
        m_nBeams = plan[planning::kBeams];
    }
    // Four beams with bit 0x100 of user word 68 set count as three. ScanConfiguration applies the
    // same rule, but the assignment from the plan just above may have brought the 4 back.
    if (m_nFileType == kTypeProfiler && m_nBeams == 4 && (conf.GetUserWord(68) & 0x100))
        m_nBeams = 3;
    // Garbage blocks must not leave a layout that later sizes divide by.
    m_nBeams = std::clamp(m_nBeams, 1, 4);
    m_nCells = std::max(m_nCells, 1);
    // Bit 0x10 of user word 58 selects the finer unit: a raw 1234 becomes 0.1234 with it and 1.234
    // without.
    m_dVelocityScale = (conf.GetUserWord(58) & 0x10) ? 0.0001 : 0.001;
    if (m_bHeadVariant) {
        // The plan holds the blanking in centimetres and the cell size in metres, hence the factor
        // 0.01 on the first only. The head variant keeps three decimals in both results.
        m_dVerticalBlanking = instrument::BeamToVerticalDigitsAt(m_dBeamAngle, 3, plan[planning::kBlanking] * 0.01);
        m_dVerticalCellSize = instrument::BeamToVerticalDigitsAt(m_dBeamAngle, 3, plan[planning::kCellSize]);
    } else {
        m_dVerticalBlanking = instrument::BeamToVerticalAt(m_dBeamAngle, plan[planning::kBlanking] * 0.01);
        m_dVerticalCellSize = instrument::BeamToVerticalAt(m_dBeamAngle, plan[planning::kCellSize]);
    }
    // Leaves the position behind the header, or at the end of a file shorter than that. Convert
    // and ReadLastRecords seek to 0 themselves and do not depend on it.
    m_file.Seek(std::min<int64_t>(m_nHeaderSize, m_nFileSize));
    return true;
}

void CQzFile::ScanConfiguration(bool verifyChecksums)
{
    // Only the first kScanWindow bytes are searched. A block that starts later, or that runs past
    // what was read, counts as missing.
    const size_t n = static_cast<size_t>(std::min<int64_t>(m_nFileSize, kScanWindow));
    const size_t got = m_file.ReadAt(0, m_buffer.data(), n);
    m_bRawDump = m_bHardwareFound = m_bHeadFound = m_bUserFound = false;
    m_bSecondGeneration = m_bHeadVariant = false;
    // Has to be set before the loop, because SetHardwareConfig gets no flag of its own, unlike the
    // head and user tests below.
    conf.SetChecksumChecking(verifyChecksums ? 1 : 0);
    const uint8_t* b = m_buffer.data();

    // Every block is tested only where it lies wholly inside what was read.
    const auto fits = [&](size_t p, size_t size) { return p + size <= got; };
    // The search moves byte by byte and does not jump over a block it has found, so payload bytes
    // are looked at too. The size word, and the checksum when asked for, keep a chance sync byte
    // from passing as a block. The first block of each kind wins.
    for (size_t p = 0; p + 1 < got && !(m_bHardwareFound && m_bHeadFound && m_bUserFound); ++p) {
        if (b[p] != instrument::kSync)
            continue;
        const int id = b[p + 1];
        if (id == instrument::kHardwareConfigId && !m_bHardwareFound && fits(p, instrument::kHardwareConfigSize)) {
            if (conf.SetHardwareConfig(b + p)) {
                m_bHardwareFound = true;
                // In an ordinary file the blocks lie back to back: hardware at 0, head at 48 and
                // user at 48 + 224 = 272. One block found anywhere else is enough to mark the file
                // as a raw dump, and the mark is never taken back during the scan.
                m_bRawDump |= p != 0;
            }
        } else if (id == instrument::kHeadConfigId && !m_bHeadFound && fits(p, instrument::kHeadConfigSize) &&
                   ReadU16(b + p + 2) == 0x70 && (!verifyChecksums || RecordChecksumMatches(b + p, 224))) {
            // The size word was compared in 16-bit words: 0x70 is 112 words or 224 bytes, and
            // 0x100 for the user block is 256 words or 512 bytes.
            std::memcpy(conf.Head().data(), b + p, instrument::kHeadConfigSize);
            if (m_bHardwareFound)
                conf.DetectInstrumentType();
            m_bHeadFound = true;
            m_bRawDump |= p != 48;
        } else if (id == instrument::kUserConfigId && !m_bUserFound && fits(p, instrument::kUserConfigSize) &&
                   ReadU16(b + p + 2) == 0x100 && (!verifyChecksums || RecordChecksumMatches(b + p, 512))) {
            std::memcpy(conf.User().data(), b + p, instrument::kUserConfigSize);
            m_bUserFound = true;
            m_bRawDump |= p != 272;
        } else if (id == kSecondGenHeaderId && p + 4 <= got && fits(p, 2u * ReadU16(b + p + 2)) &&
                   ReadU16(b + p + 2) >= 2) {
            // The second-generation header record holds all three blocks.
            if (plan.FromZT4QMHeader(b + p, conf, verifyChecksums ? 1 : 0)) {
                // The scan ends here, since this one record stands for all three blocks. It does
                // not touch m_bRawDump, which therefore depends only on separate blocks met before
                // it.
                m_bHardwareFound = m_bHeadFound = m_bUserFound = true;
                break;
            }
        }
    }

    // The serial number occupies bytes 4 to 17 of the hardware block. The explicit length of 14 is
    // needed because the field need not end in a NUL.
    const std::string hardwareSerial(reinterpret_cast<const char*>(conf.Hardware().data()) + 4, 14);
    const uint16_t spare = conf.GetHardwareWord(30);
    // Either sign is enough: the serial starts with the prefix (rfind from position 0 matches only
    // there) or the spare word holds one of three marks.
    m_bSecondGeneration =
        hardwareSerial.rfind("ZT4QM", 0) == 0 || spare == 0x4321 || spare == 0x89AB || spare == 0xC7A4;
    m_bHeadVariant = spare == 0x6767;

    // Later sources override earlier ones: a default by file type, then the head block, then word
    // 18 of the user block. With the layout kept, the caller's beam count stands and is merely
    // bounded below.
    if (!m_bKeepLayout) {
        m_nBeams = m_nFileType == kTypeLabVelocimeter ? 4 : 3;
        if (m_bHeadFound)
            m_nBeams = conf.GetNumberOfBeams();
        if (m_bUserFound)
            m_nBeams = conf.GetUserWord(18);
    }
    // Unlike the beams, the cells start afresh even when the layout is kept. Without a user block
    // they stay at 1 until ScanTimeSpan learns them from a record.
    m_nCells = 1;
    if (m_bUserFound)
        m_nCells = conf.GetUserWord(34);
    if (m_nFileType == kTypeProfiler && m_nBeams == 4 && (conf.GetUserWord(68) & 0x100))
        m_nBeams = 3;
    // A block full of garbage must not make a later division by the beams.
    m_nBeams = std::clamp(m_nBeams, 1, 4);
    m_nCells = std::max(m_nCells, 1);
    // Taken once conf holds whatever blocks were found. Open uses the angle for its vertical
    // distances, and Convert sets it again for the thread it runs on.
    m_dBeamAngle = conf.ApplyBeamAngle();
}

void CQzFile::ScanTimeSpan()
{
    // A reader opens one file after another: no time may stay from the last.
    m_dFirstRecordTime = m_dLastRecordTime = 0;
    // Both walks reuse the buffer that ScanConfiguration filled, so that scan has to be finished
    // with it by now.
    const size_t n = static_cast<size_t>(std::min<int64_t>(m_nFileSize, kScanWindow));
    if (n == 0)
        return;
    uint8_t* b = m_buffer.data();
    // Blocks overlap by the longest record, so that a record across a block
    // edge lies whole in one of them.
    const size_t step = n > kScanOverlap ? n - kScanOverlap : n;

    // Forward: the first timed record. Heads in the overlap are walked with
    // the next block.
    bool done = false;
    // With a window of 100 and an overlap of 20 the blocks start at 0, 80, 160 and so on. When the
    // window is no longer than the overlap, the step is the window itself, so the unsigned
    // subtraction cannot wrap and the step cannot be zero.
    for (int64_t start = 0; !done; start += static_cast<int64_t>(step)) {
        const size_t got = m_file.ReadAt(start, b, n);
        if (got == 0)
            break;
        // In the last block no later one will pick up the heads in the overlap, so it is walked to
        // its end.
        const bool last = start + static_cast<int64_t>(got) >= m_nFileSize;
        const size_t walkEnd = last ? got : std::min(got, step);
        for (size_t p = 0; p + 1 < got && p < walkEnd && !done; ++p) {
            if (b[p] != instrument::kSync)
                continue;
            const int id = b[p + 1];
            // A file mark gives the first time without a size or checksum test. Only its first ten
            // bytes, which take in the clock, have to be there. If they are cut by the block's
            // edge, the search goes on.
            if (id == instrument::kIdFileMark) {
                if (p + 10 <= got) {
                    m_dFirstRecordTime = instrument::BcdClockToDate(b + p + 4);
                    done = true;
                }
                continue;
            }
            if (!IsTimedId(id) || !IsWholeTimedRecord(b + p, got - p))
                continue;
            m_dFirstRecordTime = instrument::BcdClockToDate(b + p + 4);
            if (LearnsCells(id)) {
                // A record that passed its checksum is trusted over the user block. If the block
                // says 20 cells and the size works out at 25, the cells become 25 and the block
                // counts as not found, so Open reports it as invalid. With the layout kept, only
                // the number changes.
                const int c = instrument::CellsFromRecordSize(static_cast<uint8_t>(id), 2 * ReadU16(b + p + 2),
                                                              std::max(m_nBeams, 1));
                if (m_bUserFound && c != m_nCells) {
                    m_nCells = c;
                    if (!m_bKeepLayout)
                        m_bUserFound = false;
                } else if (!m_bUserFound) {
                    m_nCells = c;
                }
            }
            // The first timed record ends the walk even if its kind tells nothing about cells. The
            // layout from the configuration scan then stands.
            done = true;
        }
        if (last)
            break;
    }

    // Backward: the last timed record, from the end of the file. Each block
    // walks only the heads before those the later block walked.
    int64_t start = std::max<int64_t>(m_nFileSize - static_cast<int64_t>(n), 0);
    // For a file of 250 bytes, a window of 100 and a step of 80 the blocks start at 150, 70 and 0.
    // The second block then walks only the heads from 149 down to 70, although it reads on to 169,
    // so a record across the edge is still whole.
    int64_t walkedFrom = m_nFileSize;
    for (;;) {
        const size_t got = m_file.ReadAt(start, b, n);
        if (got == 0)
            return;
        // The index is unsigned, so it is tested before it is lowered. This visits the last head
        // first, reaches 0 and stops without wrapping.
        for (size_t p = static_cast<size_t>(std::min<int64_t>(got, walkedFrom - start)); p-- > 0;) {
            if (b[p] == instrument::kSync && p + 1 < got && IsTimedId(b[p + 1]) && IsWholeTimedRecord(b + p, got - p)) {
                m_dLastRecordTime = instrument::BcdClockToDate(b + p + 4);
                return;
            }
        }
        // The start of the file has been walked without a hit, so the last time stays 0.
        if (start == 0)
            return;
        walkedFrom = start;
        start = std::max<int64_t>(start - static_cast<int64_t>(step), 0);
    }
}

bool CQzFile::CheckRecordSize(const uint8_t head[4], int* size)
{
    // The free function works on a copy. The beams and cells it leaves there go back into the
    // members even when it refuses the head. The namespace prefix is needed because this method
    // hides the function of the same name.
    RecordLayout layout = Layout();
    const bool ok = datafiles::CheckRecordSize(head, size, layout);
    SetLayout(layout);
    return ok;
}

int64_t CQzFile::FindNextProfile(int64_t* position, double* time, bool* nextIsWaveHeader)
{
    // The layout goes in as a temporary, so the beams and cells of this object stay as they are,
    // unlike in CheckRecordSize.
    return datafiles::FindNextProfile(m_file, Layout(), position, time, nextIsWaveHeader);
}

void CQzFile::PrepareRecords()
{
    // Takes the counts from the user block when there is one and bounds them by what the
    // instrument can have: a word of 7 gives 3 beams on a plain profiler and 4 on a
    // second-generation one. The lower bound of 1 keeps later divisions by the beams defined.
    int beams = m_bUserFound ? conf.GetUserWord(18) : m_nBeams;
    const int most =
        (m_nFileType == kTypeLabVelocimeter || m_nFileType == kTypeWaveProfiler || m_bSecondGeneration) ? 4 : 3;
    beams = std::clamp(beams, 1, most);
    const int cells = std::clamp(m_bUserFound ? static_cast<int>(conf.GetUserWord(34)) : m_nCells, 1, 128);
    m_dVelocityScale = (conf.GetUserWord(58) & 0x10) ? 0.0001 : 0.001;
    conf.SealHeadBlock();

    m_currentData.Init();
    m_currentData.m_instrumentType = m_nFileType;
    m_currentData.m_nBeams = beams;
    m_currentData.m_nCells = cells;
    m_currentData.m_zCell = (conf.GetUserWord(68) & 0x8000) ? 1 : 0;
    m_currentData.m_headVariant = m_bHeadVariant;
    m_currentData.m_secondGeneration = m_bSecondGeneration;
    m_currentData.m_coordinateSystem = conf.GetUserWord(32);
    m_currentData.m_userWord16 = conf.GetUserWord(16);
    m_currentData.m_velocityScale = m_dVelocityScale;
    // Vertical distances, every rounding half away from zero.
    const double cosine = std::cos(m_dBeamAngle * 3.14159265358979323846 / 180.0);
    const double blankingCm = plan[planning::kBlanking];
    const double cellSize = plan[planning::kCellSize];
    if (m_bHeadVariant) {
        // The head variant keeps three decimals of the vertical blanking in centimetres before
        // turning it into metres. At 25 degrees a blanking of 41 cm is 37.1586, kept as 37.159, or
        // 0.37159 m.
        m_currentData.m_cellDistanceOffset = planning::Round(cosine * blankingCm * 1000) / 1000 * 0.01;
        m_currentData.m_cellSize = planning::Round(cosine * cellSize * 1000) / 1000;
    } else {
        // Rounded twice, first to whole centimetres and then to steps of 0.05 m. At 25 degrees a
        // blanking of 41 cm becomes 37.16, then 37, and 0.37 * 20 = 7.4 rounds to 7, giving 0.35
        // m. Merging the two roundings would change results close to a step's edge.
        m_currentData.m_cellDistanceOffset = planning::Round(planning::Round(cosine * blankingCm) * 0.01 * 20) / 20;
        m_currentData.m_cellSize = planning::Round(cosine * cellSize * 100) / 100;
    }
    int kind1 = 0;
    int kind2 = 0;
    conf.GetAnalogInputs(kind1, kind2);
    m_currentData.m_analogInput1Kind = kind1;
    m_currentData.m_analogInput2Kind = kind2;
    // Nine signed 16-bit values at offsets 30, 32 and so on up to 46. Without the cast, negative
    // elements would turn into large positive ones.
    for (size_t i = 0; i < 9; ++i)
        m_currentData.m_headMatrix[i] = static_cast<int16_t>(conf.GetHeadWord(30 + 2 * i));
    m_sensorData.Init();
    m_sensorData.m_instrumentType = m_nFileType;
    m_sensorData.m_userModeBit0 = conf.GetUserWord(58) & 1;
    // The stored word is scaled so that 16384 stands for 1500. A word of 16000 gives 1464.84,
    // rounded to 1465.
    m_sensorData.m_fixedSoundSpeed = planning::Round(conf.GetUserWord(60) * 1500.0 / 16384.0);
    m_sensorData.m_salinity = conf.GetUserWord(74) * 0.1;
    m_sensorData.m_analogInput1Kind = kind1;
    m_sensorData.m_analogInput2Kind = kind2;

    if (m_nFileType == kTypeProfiler || m_nFileType == kTypeWaveProfiler) {
        // The wave record's parameters, as far as it keeps them.
        const uint16_t waveMode = conf.GetUserWord(436);
        m_waveData.m_instrumentType = m_nFileType;
        // Bit 0x40 takes precedence over bit 1: 0x41 gives 0, 0x01 gives 2 and 0x00 gives 1.
        m_waveData.m_samplingMode = (waveMode & 0x40) ? 0 : ((waveMode & 1) ? 2 : 1);
        m_waveData.m_expectedSamples = conf.GetUserWord(446);
        // A head that states 200 kHz is calculated with 190 kHz; any other value is used as
        // stated.
        const int kHz = conf.GetHeadWord(6) == 200 ? 190 : conf.GetHeadWord(6);
        m_waveData.m_headFrequency = kHz * 1000.0;
        m_waveData.m_beamAngle = m_dBeamAngle;
        m_waveData.m_analogInput1Kind = kind1;
        m_waveData.m_analogInput2Kind = kind2;
        m_waveData.m_modeWords = waveMode;
        m_waveData.m_slantCorrection = (waveMode >> 4) & 1;
        // The order decides: a second-generation instrument follows user word 32 whatever its wave
        // mode says. Otherwise only a wave profiler with bit 0x10 set has ENU samples, and the
        // rest count as beam data.
        if (m_bSecondGeneration)
            m_waveData.m_coordinateSystem = conf.GetUserWord(32);
        else if (m_nFileType == kTypeWaveProfiler && (waveMode & 0x10))
            m_waveData.m_coordinateSystem = instrument::kCoordENU;
        else
            m_waveData.m_coordinateSystem = instrument::kCoordBEAM;
        m_waveData.m_userWord66 = conf.GetUserWord(66);
        m_waveData.m_userWord440 = conf.GetUserWord(440);
        m_waveData.m_secondGeneration = m_bSecondGeneration ? 1 : 0;
        for (size_t i = 0; i < m_waveData.m_headMatrix.size(); ++i)
            m_waveData.m_headMatrix[i] = static_cast<int16_t>(conf.GetHeadWord(30 + 2 * i));
        m_waveData.m_planWaveCellSize = plan[planning::kWaveT1Dist];
        m_waveData.m_planBlanking = plan[planning::kBlanking];
        m_waveData.m_planCellSize = plan[planning::kCellSize];
        // Samples left from an earlier run on this object must not mix with the first burst of
        // this one.
        m_waveData.m_sampleIndex = 0;
        m_waveData.m_samples.fill({});
    }

    ProfileFormat format;
    // These are starting values. A record head can change the layout during the run, so
    // ConvertProfile hands the current beams and cells to the writer again before it writes.
    format.beams = m_nBeams;
    format.cells = m_nCells;
    format.velocityScale = m_dVelocityScale;
    format.fineVelocity = (conf.GetUserWord(58) & 0x10) != 0;
    format.distanceMode = (conf.GetUserWord(68) & 0x100) || plan[planning::kDistanceMeasurement] != 0;
    format.cellsFromZero = (conf.GetUserWord(68) & 0x8000) != 0;
    format.analogInput2 = (conf.GetUserWord(70) & 0x222) != 0;
    format.rawPressureHead = (conf.GetHeadWord(4) & 0x400) != 0;
    format.blankingCm = plan[planning::kBlanking];
    format.cellSizeM = plan[planning::kCellSize];
    format.beamAngle = m_dBeamAngle;
    format.coordinateSystem = plan[planning::kCoordinates];
    format.salinity = plan[planning::kSalinity];
    format.fixedSoundSpeed = plan[planning::kSoundSpeedFixed] == 1;
    format.soundSpeed = plan[planning::kSoundSpeed];
    format.analogScaling = m_bAnalogScaling;
    format.analog[0] = m_pAnalog[0];
    format.analog[1] = m_pAnalog[1];
    format.production = m_bProduction;
    // The blocks go to their files as they are: a line feed of a separator
    // is made CR LF here, as the files make every other one.
    format.separator = WithCrLf(m_strBlank);
    format.csvSeparator = WithCrLf(m_strDelimiter);
    format.lineEnd = "\r\n";
    m_profileTexts.reset(); // its writers share the old writer's texts
    m_profileWriter = std::make_unique<ProfileWriter>(format);
}

bool CQzFile::ConvertedSpan(double& first, double& last) const
{
    // Times from CheckRecordDate take precedence, and those of CheckRecordTime serve only when it
    // accepted no record. When neither did, the result is false, although both outputs have been
    // assigned.
    if (m_bFirstConvertedSet) {
        first = m_dFirstConverted;
        last = m_dLastConverted;
        return true;
    }
    // Averaged high-resolution records keep their times to the millisecond.
    first = m_firstTime43.GetDate();
    last = m_lastTime43.GetDate();
    return !m_firstTime43.IsEmpty();
}

bool CQzFile::ExemptFromDiscrepancy() const
{
    // For an exempt file the time checks neither refuse a record that steps back in time nor
    // remember its clock. The from and to limits still apply to it.
    return m_nFileType == kTypeVelocimeter || (m_nFileType == kTypeProfiler && m_bHeadVariant) ||
           (m_nFileType == kTypeSinglePoint && conf.GetInstrumentType() == 0 && conf.GetUserWord(12) == 128) ||
           m_bIgnoreTimeDiscrepancies;
}

// Sets status to 0 for a record to convert, -1 for one to skip and 1 for one past the window, at
// which Convert stops reading. A clock that gives no date leaves the status at 0, so the record is
// converted but has no part in the order, the window or the converted span.
double CQzFile::CheckRecordDate(const base::SYSTEMTIME& recordTime, const base::OleDateTime* from,
                                const base::OleDateTime* to, int* status)
{
    *status = 0;
    double date = 0;
    if (!base::SystemTimeToOleDate(recordTime, date) || date == 0)
        return date;
    if (!ExemptFromDiscrepancy()) {
        // A repeated second is refused like a step back: after 12:00:10 another 12:00:10 gets -1,
        // while 12:00:11 passes. A refused record does not replace the previous time, so after a
        // jump ahead records are refused until one is later than the jump.
        if (m_bHavePrevious && (m_dPreviousTime > date || std::fabs(m_dPreviousTime - date) < kHalfSecond)) {
            *status = -1;
            // Only the first discrepancy is kept, and 0 stands for none. OfferTruncation is given
            // this object after the run.
            if (m_nTruncatePosition == 0)
                m_nTruncatePosition = m_nRecordStart;
            return date;
        }
        m_dPreviousTime = date;
        m_bHavePrevious = true;
    }
    // The window counts only when both ends are valid, and both ends belong to it.
    if (from && to && from->valid && to->valid) {
        if (date < from->date)
            *status = -1;
        else if (date > to->date)
            *status = 1;
    }
    if (*status == 0) {
        if (!m_bFirstConvertedSet)
            m_dFirstConverted = date;
        m_bFirstConvertedSet = true;
        m_dLastConverted = date;
    }
    return date;
}

// The counterpart of CheckRecordDate for records with milliseconds, with the same status values
// but its own previous, first and last times. The two do not see each other's clocks.
base::CSystemTime CQzFile::CheckRecordTime(const base::CSystemTime& recordTime, const base::OleDateTime* from,
                                           const base::OleDateTime* to, int* status)
{
    *status = 0;
    if (recordTime.IsEmpty() || recordTime.GetDate() == 0)
        return recordTime;
    if (!ExemptFromDiscrepancy()) {
        // An equal time passes here, whereas CheckRecordDate refuses it. The first discrepancy
        // again fixes the truncation position for the whole run.
        if (!m_previousTime43.IsEmpty() && m_previousTime43.Compare(recordTime) > 0) {
            *status = -1;
            if (m_nTruncatePosition == 0)
                m_nTruncatePosition = m_nRecordStart;
            return recordTime;
        }
        m_previousTime43 = recordTime;
    }
    if (from && to && from->valid && to->valid) {
        // Whole milliseconds, the record's own dropped.
        base::SYSTEMTIME t = recordTime.GetSystemTime();
        // The window is compared in whole seconds: with an end of 12:00:10, a record of
        // 12:00:10.750 still belongs to it. The full time is kept for the converted span.
        t.wMilliseconds = 0;
        double date = 0;
        base::SystemTimeToOleDate(t, date);
        // A day fraction in a double is seldom exact. Comparing whole milliseconds keeps a record
        // that falls right on a limit from being dropped by the last bits.
        const auto ms = [](double d) { return static_cast<long long>(std::llround(d * 86400000.0)); };
        if (ms(date) < ms(from->date))
            *status = -1;
        else if (ms(date) > ms(to->date))
            *status = 1;
    }
    if (*status == 0) {
        if (m_firstTime43.IsEmpty())
            m_firstTime43 = recordTime;
        m_lastTime43 = recordTime;
    }
    return recordTime;
}

void CQzFile::WriteDecodedProfile(ExportFileTypes bits, int burst, int ensemble)
{
    // Writes what the decoders hold at this moment, so the caller has to finish decoding first.
    // The bound of 4 keeps BeamOutput within the four files a kind can have.
    const int beams = std::clamp(static_cast<int>(m_currentData.m_nBeams), 0, 4);
    struct BeamKind {
        ExportFileTypes bit;
        Output first;
        std::string (records::CCurrentData::*line)(int, int, int) const;
    };
    const BeamKind kinds[] = {
        {kExportVelocity, Output::Velocity1, &records::CCurrentData::FormatVelocityLine},
        {kExportAmplitude, Output::Amplitude1, &records::CCurrentData::FormatAmplitudeLine},
        {kExportCorrelation, Output::Correlation1, &records::CCurrentData::FormatCorrelationLine},
    };
    bool* const written[] = {&m_bVelocityFilesWritten, &m_bAmplitudeFilesWritten, &m_bCorrelationFilesWritten};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const BeamKind& k = kinds[i];
        if (!(bits & k.bit))
            continue;
        // One file per beam, counted from the first output of the kind. The member pointer from
        // the table picks the formatter, so another kind needs only a row here and its flag at the
        // same place in `written`.
        for (int b = 0; b < beams; ++b)
            m_outputs.Write(BeamOutput(k.first, b), (m_currentData.*k.line)(b, burst, ensemble));
        *written[i] = true;
    }
    // Scaling needs both analog settings. With just one set, both inputs are written unscaled.
    const bool scaled = m_bAnalogScaling && m_pAnalog[0] && m_pAnalog[1];
    std::string sensors;
    // The line is built once, since the sensor file and the head of the profile block share it.
    if (bits & (kExportSensors | kExportProfile))
        sensors = m_sensorData.FormatSensorLine(m_pAnalog[0], m_pAnalog[1], scaled, burst, ensemble);
    if (bits & kExportSensors) {
        m_outputs.Write(Output::Sensors, sensors);
        m_bSensorWritten = true;
    }
    const auto withoutLineFeed = [](std::string text) {
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    };
    if (bits & kExportProfile) {
        // The block opens with the sensor line, whose line feed is taken off so that the beam and
        // cell counts follow on the same line. The cell lines come after it.
        std::string block = withoutLineFeed(sensors);
        block += ' ';
        text::Int(block, m_currentData.m_nBeams, 1);
        block += ' ';
        text::Int(block, m_currentData.CellCount(), 3);
        block += '\n';
        block += m_currentData.FormatProfileLine(burst, ensemble);
        m_outputs.Write(Output::Data, block);
        m_bVelocityWritten = true;
    }
    if (bits & kExportProfileCsv) {
        m_outputs.Write(Output::Csv,
                        withoutLineFeed(m_sensorData.FormatCsvFields(m_strDelimiter, m_pAnalog[0], m_pAnalog[1])) +
                            m_currentData.FormatSpeedDirectionLine(m_strDelimiter));
        m_bCsvWritten = true;
    }
    // The bit alone is not enough, because the NMEA output may not be open. Building the sentences
    // would then be wasted and the written flag wrong.
    if ((bits & kExportNmea) && m_outputs.IsOpen(Output::Nmea)) {
        m_outputs.Write(Output::Nmea, FormatNmeaInfo() + m_sensorData.FormatNmeaSensors(m_pAnalog[0], m_pAnalog[1]) +
                                          m_currentData.FormatNmeaCells());
        m_bNmeaWritten = true;
    }
}

bool CQzFile::ConvertAveragedProfile(const uint8_t* r, int size, const std::string& prefix,
                                     const base::OleDateTime* from, const base::OleDateTime* to, int* status,
                                     std::string& errorText)
{
    bool csvOpened = false;
    // A false return means only that an output could not be opened, with the reason in errorText.
    // Records refused by their time return true and speak through status.
    if (!m_outputs.OpenFor(43, m_nExportFileTypes, m_nBeams, prefix, m_bEnuOutput, errorText, &csvOpened))
        return false;
    // Written once, when the file has just been opened, so the line stands ahead of the values.
    if (csvOpened)
        m_outputs.Write(Output::Csv, m_currentData.FormatCsvLine(m_strDelimiter));
    base::SYSTEMTIME t{};
    instrument::BcdClockToSystemTime(ReadU16(r + 10), t, r + 4);
    m_nFileType = kTypeProfiler;
    CheckRecordTime(base::CSystemTime(t), from, to, status);
    if (*status != 0)
        return true;

    // An earlier profile may still wait undecoded. It has to reach the decoders before this
    // record, or the older values would overwrite the newer ones when it is decoded later.
    DecodePendingProfile();
    const auto available = static_cast<size_t>(size);
    const int countBefore = m_currentData.m_averageCount;
    const bool decoded = m_currentData.Decode(nullptr, r, available);
    m_sensorData.Decode(nullptr, r, available);
    if (m_currentData.m_hasBurstCounters) {
        m_nBurstCounter = m_currentData.m_burstNumber;
        m_nSampleCounter = m_currentData.m_sampleNumber;
    }
    const bool averaging = m_currentData.m_averaging != 0;
    // Without averaging each decoded record is a finished profile. With it, a count that falls
    // from above zero to zero shows that this record closed the average gathered before it. Hence
    // the count is noted before Decode and the record is decoded a second time after writing.
    const bool finished = decoded && (!averaging || (countBefore > 0 && m_currentData.m_averageCount == 0));
    if (finished) {
        ++m_nMeasurements;
        WriteDecodedProfile(m_nExportFileTypes, m_nBurstCounter, m_nSampleCounter);
        if (averaging) {
            // This record opens the next average.
            m_currentData.Decode(nullptr, r, available);
            m_sensorData.Decode(nullptr, r, available);
        }
    }
    m_nOrientation = r[25] & 1;
    double date = 0;
    base::SystemTimeToOleDate(t, date);
    m_dPreviousProfileTime = date;
    return true;
}

void CQzFile::DecodePendingProfile()
{
    // ConvertProfile writes from the raw bytes and leaves decoding for later, so of a run of
    // profiles only the newest is decoded. The flag is cleared first, so a second call does
    // nothing.
    if (!m_bProfileDecodePending)
        return;
    m_bProfileDecodePending = false;
    m_currentData.Decode(nullptr, m_previousProfile.data(), m_previousProfile.size());
    m_sensorData.Decode(nullptr, m_previousProfile.data(), m_previousProfile.size());
}

void CQzFile::WriteOpenAverage()
{
    // Nothing is open when averaging is off or when no record has been added since the last
    // average was written. This keeps an empty profile out of the files.
    if (!m_currentData.m_averaging || m_currentData.m_averageCount == 0)
        return;
    // The file's last burst has no next burst to close it; labelled as the
    // averages that one closes.
    m_currentData.FinishAverage();
    ++m_nMeasurements;
    WriteDecodedProfile(m_nExportFileTypes, m_nBurstCounter, 1);
}

bool CQzFile::DecodeRecord(const uint8_t* r, size_t available)
{
    if (available < 4)
        return false;
    const int id = r[1];
    // Ids 16, 81 and 54 take their size from the layout or a fixed length instead of from this
    // word. For 81 that makes the size depend on m_nCells, which earlier records keep up to date
    // at the end of this method.
    int words = ReadU16(r + 2);
    if (id == 16)
        words = instrument::GetRecordSize(16, m_nBeams, 1) / 2;
    else if (id == 81)
        words = instrument::GetRecordSize(81, m_nBeams, m_nCells) / 2;
    else if (id == 54)
        words = instrument::GetRecordSize(54, 0, 0) / 2;
    const size_t size = 2u * static_cast<size_t>(words);
    // These limits come before the checksum test, which reads the full size. A size of 0 or 1 word
    // could not even hold the head.
    if (words > 8192 || size > available || words < 2)
        return false;
    // Id 3, and id 7 before firmware 1.06, are accepted without comparing their checksum. Convert
    // makes the same exception for id 7.
    const bool valid = id == 3 || (id == 7 && conf.GetFirmwareVersion() < 1.06) || RecordChecksumMatches(r, size);
    // A wave sample with a bad checksum is still decoded, with its validity passed along, so that
    // the burst keeps its place for it. The method nevertheless returns false for it.
    const bool sample = id == 48 || id == 54 || id == 57;
    if (!valid && !sample)
        return false;
    switch (id) {
    case 1:
    case 32:
    case 33:
    case 36:
    case 40:
    case 41:
    case 42:
    case 43:
    case 64:
    case 80:
    case 112:
        m_currentData.Decode(nullptr, r, size);
        m_sensorData.Decode(nullptr, r, size);
        break;
    case 2:
    case 17:
        m_sensorData.Decode(nullptr, r, size);
        break;
    case 16:
    case 18:
    case 81:
        m_currentData.Decode(nullptr, r, size);
        break;
    case 48:
    case 54:
    case 57:
        m_waveData.Decode(nullptr, r, size, valid);
        break;
    case 49:
        m_waveData.Decode(nullptr, r, size, true);
        break;
    case 113:
        m_insData.Decode(nullptr, r, size);
        break;
    default:
        break;
    }
    // A record may carry another cell count than the configuration. Keeping it lets the next id 81
    // be sized correctly.
    if (m_currentData.m_nCells > 0)
        m_nCells = m_currentData.m_nCells;
    return valid;
}

bool CQzFile::ReadLastRecords()
{
    if (!m_file.IsOpen())
        return false;
    PrepareRecords();
    // These counts serve only to predict record sizes below. They come straight from the user
    // block, bounded so that an empty or garbled word still gives usable sizes.
    const int beams = std::clamp(static_cast<int>(conf.GetUserWord(18)), 1, m_nFileType == kTypeWaveProfiler ? 4 : 3);
    const int cells = std::max(1, static_cast<int>(conf.GetUserWord(34)));
    m_file.Seek(0);
    for (;;) {
        const int64_t p = m_file.Position();
        size_t got = 0;
        const uint8_t* h = m_file.Peek(4, got);
        if (got < 4)
            break;
        const int id = h[1];
        int size = 0;
        if (h[0] == instrument::kSync) {
            if (IsNewestValueId(id)) {
                size = 2 * ReadU16(h + 2);
                // The stated size must equal the one the layout predicts. This sorts out chance
                // sync bytes before a long stretch of data is skipped on their word.
                if (size != instrument::GetRecordSize(static_cast<uint8_t>(id), beams, cells))
                    size = 0;
            } else if (id == 54) {
                size = instrument::GetRecordSize(54, 0, 0);
            }
        }
        if (size == 0) {
            // Anything that is not a wanted record is passed one byte at a time, never by its
            // stated size, which may be wrong.
            m_file.Seek(p + 1);
            continue;
        }
        const uint8_t* r = m_file.Peek(static_cast<size_t>(size), got);
        if (got < static_cast<size_t>(size))
            break;
        // After a failed record the search resumes one byte further on, since a good record may
        // begin inside the damaged one.
        m_file.Seek(DecodeRecord(r, got) ? p + size : p + 1);
    }
    // True means the file was read without an error, not that a record was found.
    return m_file.Error() == 0;
}

bool CQzFile::ConvertProfile(int id, const uint8_t* r, int size, const std::string& base, std::string& prefix,
                             bool burstFiles, bool interpolation, const base::OleDateTime* from,
                             const base::OleDateTime* to, int* status, std::string& errorText)
{
    const ExportFileTypes bits = m_nExportFileTypes;
    const auto samplesPerBurst = static_cast<int>(plan[planning::kSamplesPerBurst]);
    // A new set of files begins with the first id 42 and again once the counter has reached the
    // samples per burst. With 1024 samples, the record after sample 1024 opens the next numbered
    // set, and its CSV file needs a header of its own.
    if (id == 42 && burstFiles && (m_bFirst42 || m_nSampleCounter == samplesPerBurst)) {
        m_outputs.CloseAll(false);
        ++m_nBurstFileCounter;
        prefix = NumberedPrefix(base, m_nBurstFileCounter);
        m_bCsvHeaderWritten = false;
    }
    bool csvOpened = false;
    if (!m_outputs.OpenFor(id, bits, m_nBeams, prefix, m_bEnuOutput, errorText, &csvOpened))
        return false;
    if (csvOpened)
        m_bCsvHeaderWritten = false;

    base::SYSTEMTIME t{};
    instrument::BcdClockToSystemTime(0, t, r + 4);
    // The record decides the type, so the file type may change while a mixed recording is being
    // converted.
    m_nFileType = id == 36 ? kTypeLongRange : (id == 32 ? kTypeWaveProfiler : kTypeProfiler);
    const double date = CheckRecordDate(t, from, to, status);
    if (*status != 0)
        return true;

    // CheckRecordSize may have learnt other beams or cells from this record's head, and the writer
    // would otherwise still format by the old ones.
    m_profileWriter->SetLayout(m_nBeams, m_nCells);

    // Shared by the interpolated profile and the real one, so both take the same path and the CSV
    // header is written with whichever comes first.
    const auto writeLines = [&](const uint8_t* record) {
        const bool nmea = (bits & kExportNmea) && m_outputs.IsOpen(Output::Nmea);
        const bool pooledNmea = nmea && m_profileTexts && m_profileTexts->MakesSentences();
        if (m_profileTexts) {
            const bool dat = (bits & kExportProfile) != 0;
            const bool csv = (bits & kExportProfileCsv) != 0;
            // The pool gets the layout and counters as they stand now, because the members move on
            // with the next record. The header flag is set below as soon as the record is handed
            // over, so the next one does not ask for a header again.
            const ProfileTextPool::Record texts{m_nBeams,
                                                m_nCells,
                                                m_nBurstCounter,
                                                m_nSampleCounter,
                                                csv && !m_bCsvHeaderWritten,
                                                pooledNmea ? SentenceLayoutOf(*this) : SentenceLayout{}};
            m_profileTexts->Add(record, static_cast<size_t>(size), texts,
                                {dat ? &m_outputs[Output::Data] : nullptr, csv ? &m_outputs[Output::Csv] : nullptr,
                                 pooledNmea ? &m_outputs[Output::Nmea] : nullptr});
            m_bVelocityWritten = m_bVelocityWritten || dat;
            m_bCsvHeaderWritten = m_bCsvHeaderWritten || csv;
            m_bCsvWritten = m_bCsvWritten || csv;
            m_bNmeaWritten = m_bNmeaWritten || pooledNmea;
        } else {
            if (bits & kExportProfile) {
                m_line.clear();
                m_profileWriter->ProfileBlock(m_line, record, m_nBurstCounter, m_nSampleCounter);
                m_outputs.WriteAsIs(Output::Data, m_line);
                m_bVelocityWritten = true;
            }
            if (bits & kExportProfileCsv) {
                base::SYSTEMTIME rt{};
                instrument::BcdClockToSystemTime(0, rt, record + 4);
                m_line.clear();
                m_profileWriter->CsvLine(m_line, rt, record, !m_bCsvHeaderWritten);
                m_bCsvHeaderWritten = true;
                m_outputs.WriteAsIs(Output::Csv, m_line);
                m_bCsvWritten = true;
            }
        }
        // Sentences that the pool does not make are written here on the run's own thread.
        if (nmea && !pooledNmea) {
            m_pWriters->WriteProfileNmea(*this, record, m_nBurstCounter, m_nSampleCounter);
            m_bNmeaWritten = true;
        }
    };

    const int interval = plan[planning::kProfileInterval];
    if (interpolation && m_bHavePreviousProfile && m_dPreviousProfileTime != 0 &&
        m_previousProfile.size() == static_cast<size_t>(size)) {
        // One midpoint profile fills a short gap. With an interval of 600 s, a distance of 1200 s
        // gets one, while 600 s is no gap and 1800 s or more is too long. The sizes must match,
        // since the two records are combined cell by cell.
        const double seconds = planning::Round((date - m_dPreviousProfileTime) * 86400.0);
        if (interval < seconds && seconds < 3.0 * interval) {
            // The midpoint is built in place over the previous profile. That buffer is filled with
            // the current record further down, so the previous one must not be needed in between.
            datafiles::MakeMidpointProfile(m_previousProfile.data(), r, m_nBeams, m_nCells);
            m_pWriters->WriteCellFiles(*this, m_previousProfile.data(), bits, 0, 0);
            writeLines(m_previousProfile.data());
        }
    }

    if (id == 42) {
        // A new burst begins when the interval since the burst's start has passed, when more than
        // two seconds separate two profiles, or when the burst is full. At 1024 samples per burst
        // the next one would be 1025, so the burst number goes up and the sample count restarts.
        if (plan[planning::kBurst] == 1) {
            if (!m_bBurstOpen) {
                m_bBurstOpen = true;
                m_dBurstStart = date;
            } else if (std::trunc((date - m_dBurstStart) * 86400.0) >= interval ||
                       (date - m_dPreviousProfileTime) * 86400.0 > 2 || m_nSampleCounter + 1 > samplesPerBurst) {
                ++m_nBurstCounter;
                m_nSampleCounter = 0;
                m_dBurstStart = date;
            }
        }
        const int milliseconds = ReadU16(r + 10);
        // Samples are numbered by elapsed time, so lost ones leave a hole in the numbers. With a
        // divisor of 1, going from 10.750 s to 12.000 s gives 2000 + 0 - 750 = 1250 ms and a step
        // of 1, while 3000 ms gives a step of 3. The step is at least 1, so no number repeats
        // within a burst.
        if (m_bHavePreviousProfile && m_dPreviousProfileTime != 0 && m_nSampleCounter > 0) {
            const long long elapsed =
                static_cast<long long>(planning::Round((date - m_dPreviousProfileTime) * 86400.0)) * 1000 +
                milliseconds - m_nPreviousMilliseconds;
            const int divisor = std::max(1, planning::CConfig::GetRateDivisor(plan[planning::kRateSetting]));
            m_nSampleCounter += static_cast<int>(std::max<long long>(1, (elapsed / divisor) / 1000));
        } else {
            // The first sample of a burst becomes 1, because the count was set to 0 when the burst
            // began.
            ++m_nSampleCounter;
        }
        m_nPreviousMilliseconds = milliseconds;
        m_bFirst42 = false;
        if (m_outputs.IsOpen(Output::Hr2)) {
            m_line.clear();
            m_profileWriter->Hr2Line(m_line, t, r);
            m_outputs.Write(Output::Hr2, m_line);
        }
        if (m_bKeepLayout) {
            // With the layout kept, the distances come from the record itself, stored vertically
            // in thousandths of a metre. They are turned back into distances along the beam, the
            // blanking in centimetres as the plan holds it.
            plan[planning::kCellSize] = instrument::VerticalToBeamFineAt(m_dBeamAngle, ReadU16(r + 48) * 0.001);
            plan[planning::kBlanking] = instrument::VerticalToBeamFineAt(m_dBeamAngle, ReadU16(r + 50) * 0.001) * 100;
        }
    }

    ++m_nMeasurements;
    m_pWriters->WriteCellFiles(*this, r, bits, m_nBurstCounter, m_nSampleCounter);
    writeLines(r);

    // The raw copy serves two later uses: the midpoint with the next profile, and
    // DecodePendingProfile when the decoders have to catch up.
    m_previousProfile.assign(r, r + size);
    m_bProfileDecodePending = true;
    m_dPreviousProfileTime = date;
    m_bHavePreviousProfile = true;
    m_nOrientation = r[25] & 1;
    return true;
}

bool CQzFile::Convert(std::string& outputName, base::OleDateTime* from, base::OleDateTime* to, ExportFileTypes bits,
                      bool burstFiles, bool verifyChecksums, bool includeVelocityTime, bool interpolation,
                      bool ignoreTimeDiscrepancies, bool analogScaling, bool production, const char* delimiter,
                      const ProgressCallback& progress)
{
    // On success, from and to come back holding the span that was converted, so a caller who needs
    // the requested window must keep his own copy.
    if (!m_file.IsOpen() || bits == 0)
        return false;
    m_bIncludeVelocityTime = includeVelocityTime;
    m_bAnalogScaling = analogScaling;
    m_bProduction = production;
    m_bIgnoreTimeDiscrepancies = ignoreTimeDiscrepancies;
    m_nExportFileTypes = bits;
    m_strDelimiter = delimiter ? delimiter : "";
    m_strBlank = " ";

    // A reader can convert the same file more than once. Every counter, flag and previous time of
    // the last run is cleared, because a leftover time would make the first record look like a
    // step back.
    m_nMeasurements = m_nChecksumErrors = m_nSensorChecksumErrors = m_nDataGaps = 0;
    m_bVelocityWritten = m_bCsvWritten = m_bNmeaWritten = m_bSensorWritten = false;
    m_nTruncatePosition = 0;
    m_bHavePrevious = m_bFirstConvertedSet = m_bHavePreviousProfile = m_bBurstOpen = false;
    m_bProfileDecodePending = false;
    m_bFirst42 = true;
    m_bCsvHeaderWritten = false;
    m_dFirstConverted = m_dLastConverted = m_dPreviousTime = m_dPreviousProfileTime = 0;
    m_nBurstCounter = m_nSampleCounter = m_nBurstFileCounter = 0;
    m_nOrientation = 0;
    m_nFileMark = 0;
    m_bDiagnosticsWritten = m_bWaveDataWritten = m_bStageWritten = m_bRangeWritten = m_bProbeCheckWritten = false;
    m_bVelocityFilesWritten = m_bAmplitudeFilesWritten = m_bCorrelationFilesWritten = false;
    m_bQshWritten = m_bWaveHeaderWritten = false;
    m_bFirstProbeCheck = true;
    m_boundaryStart = m_boundaryEnd = BoundaryDistance{};
    m_bHaveLastSystem = m_bHaveLastVelocity = m_bLastVelocityValid = false;
    m_nLastVelocitySize = 0;
    m_nImuCounter = m_nImuWrap = 0;
    m_nLastPointSecond = m_nPointMilliseconds = 0;
    m_bAdvHeaderWritten = false;
    m_bEnuOutput = false;
    m_waveTransform = instrument::CCoordTrans();
    m_dLastSystemTime = 0;
    m_dVelocimeterSoundSpeed = 1500;
    std::fill(std::begin(m_nNoise), std::end(m_nNoise), 45);
    m_nSampleWrap = 0;
    m_bHeaderPending = m_bWaveHeaderSeen = false;
    m_waveSampleTime.Clear();
    m_nWaveSampleIndex = m_nLevelCount = 0;
    // -1 means that no line has been noted which a cut record could take back; 0 would be a real
    // length.
    m_nDatLengthBeforeVelocity = m_nEnuLength = -1;
    m_lastTimed = {};
    m_strLabHeader.clear();
    m_previousProfile.clear();
    m_previousTime43.Clear();
    m_firstTime43.Clear();
    m_lastTime43.Clear();
    m_bCancelled = false;
    // The file's angle on the thread that runs the conversion.
    instrument::BeamAngle = m_dBeamAngle;
    m_outputs.CloseAll(true);

    const std::string base(BaseNameOf(outputName));
    std::string prefix = base;
    std::string errorText;
    bool ok = true;

    // Reports and marks the run as failed but does not leave it. Callers break out of the loop
    // themselves, so the closing steps at the end are still reached.
    const auto fail = [&](const std::string& text) {
        if (!text.empty())
            Ask(text);
        ok = false;
    };

    // The first refusal in this chain decides the outcome. The state log is opened before the
    // other outputs, and a failure there adds no message here.
    if ((bits & kExportStateLog) && !m_pWriters->OpenStateLog(*this, base)) {
        ok = false;
    } else if (!m_outputs.OpenFor(4, bits, m_nBeams, base, false, errorText)) {
        fail(errorText);
    } else if (m_nFileType == kTypeWaveProfiler && !m_bUserFound &&
               (bits & (kExportWaveProcessing | kExportWaveSpectrum))) {
        fail(std::string(FileNameOf(m_strPath)) + "\rThe configuration is required for Ravk processing.");
    } else if (IsHeaderOnly(bits)) {
        // These exports need no walk through the records, so the span comes from the times that
        // Open found.
        m_dFirstConverted = m_dFirstRecordTime;
        m_dLastConverted = m_dLastRecordTime;
        m_bFirstConvertedSet = true;
        m_pWriters->WriteSummaryHeader(*this, base, bits);
    } else {
        // Has to come before the pool is made, because it drops any old pool and builds the writer
        // whose format and times the new one takes.
        PrepareRecords();
        // A negative setting means the default number of workers. With 0 there is no pool and the
        // lines are made on this thread.
        const int workers = m_nProfileWorkers < 0 ? ProfileTextPool::DefaultWorkers() : m_nProfileWorkers;
        // The pool makes the sentences of the run's own writers; other
        // writers make theirs on the run's thread.
        const bool pooledNmea = (bits & kExportNmea) && m_pWriters == m_defaultWriters.get();
        if (((bits & (kExportProfile | kExportProfileCsv)) || pooledNmea) && workers > 0) {
            const SentenceRun sentences = SentenceRunOf(*this);
            m_profileTexts = std::make_unique<ProfileTextPool>(m_profileWriter->Format(), m_profileWriter->Times(),
                                                               pooledNmea ? &sentences : nullptr, workers);
        }
        const auto& hw = conf.Hardware();
        // The serial starts at offset 4 of the hardware block, so this tests its seventh
        // character. Averaging is switched on after PrepareRecords, whose Init would undo it.
        if (m_bSecondGeneration && hw[4 + 6] != 'A') {
            // These instruments record bursts of samples that the converter averages.
            m_currentData.ClearProfiles();
            m_currentData.m_averaging = 1;
            m_sensorData.m_extensionValues.fill(0);
            m_sensorData.m_extensionPresent = 1;
        }
        // The inertial unit's word and its data type 3 (orientation matrix).
        m_bEnuOutput = InertialUnitOn() && plan[planning::kHeadChoice] == 3;
        m_scourData.Clear();
        m_scourData.m_cells = plan[planning::kCells];
        m_scourData.m_beams = plan[planning::kBeams];
        m_bSinglePointVariant = conf.GetInstrumentType() == kTypeSinglePoint && conf.GetUserWord(12) == 128;
        // A rate of 0 or less gives an interval of 0 instead of a division by zero.
        const double rate = plan[planning::kSamplingRate];
        m_dSampleInterval = rate > 0 ? 1.0 / rate : 0;

        // Progress end as a byte position; the whole file when the estimate
        // has nothing to stand on.
        int64_t progressEnd = m_nFileSize;
        // A file of 1,000,000 bytes that covers ten days, with the window ending after four, gives
        // 400,000 as the end of the progress. The result is at least 1, since the percentage
        // divides by it, and at most the file size.
        const double span = m_dLastRecordTime - m_dFirstRecordTime;
        if (to && to->valid && from && from->valid && span > 0 && to->date > m_dFirstRecordTime)
            progressEnd = std::clamp<int64_t>(
                static_cast<int64_t>(static_cast<double>(m_nFileSize) * (to->date - m_dFirstRecordTime) / span), 1,
                m_nFileSize);
        progressEnd = std::max<int64_t>(progressEnd, 1);
        int reported = -1;

        m_file.Seek(0);
        bool gapOpen = false;
        bool lastFailed = false;
        for (;;) {
            // Asked once per step of the walk. A cancelled run counts as failed, leaves from and
            // to alone and offers no truncation.
            if (m_pCancel && m_pCancel->load(std::memory_order_relaxed)) {
                m_bCancelled = true;
                ok = false;
                break;
            }
            const int64_t p = m_file.Position();
            // The time checks take this as the truncation position when the record turns out to be
            // out of order.
            m_nRecordStart = p;
            if (progress) {
                const int percent = static_cast<int>(std::min<int64_t>(p * 100 / progressEnd, 100));
                // The callback hears only rising values, so it is called at most 101 times however
                // many records there are.
                if (percent > reported) {
                    reported = percent;
                    progress(percent);
                }
            }
            size_t got = 0;
            const uint8_t* h = m_file.Peek(4, got);
            if (got < 4)
                break;
            if (h[0] != instrument::kSync) {
                m_file.Seek(p + 1);
                // A run of stray bytes counts as one gap, however long it is. The next head with a
                // valid size closes it.
                if (!gapOpen)
                    ++m_nDataGaps;
                gapOpen = true;
                continue;
            }
            const int id = h[1];
            // These records are sized by the word at offset 12, which has to be in
            // m_nWaveRecordSize before CheckRecordSize passes the layout on. The head is fetched
            // again after the longer Peek, so nothing relies on the first pointer still holding.
            if (id == 98 || id == 99) {
                const uint8_t* w = m_file.Peek(14, got);
                if (got < 14)
                    break;
                m_nWaveRecordSize = ReadU16(w + 12);
                h = m_file.Peek(4, got);
            } else if (id >= 101 && id <= 104) {
                // Sized by the samples of the burst the wave record expects.
                m_nWaveRecordSize = m_waveData.m_expectedSamples;
            }
            int size = 0;
            // No record is longer than the limit: a head claiming more is a
            // stray one, and cut short it would hide the records behind it.
            if (!CheckRecordSize(h, &size) || size < 4 || size > kMaxRecord) {
                m_file.Seek(p + 1);
                ++m_nDataGaps;
                gapOpen = true;
                continue;
            }
            gapOpen = false;
            // Such blocks are stepped over by their size, before their checksum is looked at.
            if (id == 0 || id == 4 || id == 5) {
                m_file.Seek(p + size);
                continue;
            }
            const uint8_t* r = m_file.Peek(static_cast<size_t>(size), got);
            if (got < static_cast<size_t>(size)) {
                // A cut IMU group takes its velocity line with it.
                if (id == 113 && (bits & kExportVelocity)) {
                    // The velocity line was written ahead of the group that is now cut off. The
                    // file goes back to the length noted before that line, unless none was noted.
                    if (m_nDatLengthBeforeVelocity >= 0)
                        m_outputs[Output::Data].Truncate(m_nDatLengthBeforeVelocity);
                    if (m_nEnuLength >= 0)
                        m_outputs[Output::EnuData].Truncate(m_nEnuLength);
                }
                break;
            }
            const bool exempt = id == 7 && conf.GetFirmwareVersion() < 1.06;
            if (verifyChecksums && !exempt && !RecordChecksumMatches(r, static_cast<size_t>(size))) {
                lastFailed = true;
                // The search resumes inside the damaged record, since its size may be wrong too
                // and a good record may lie within it.
                m_file.Seek(p + 1);
                if (id == 17)
                    ++m_nSensorChecksumErrors;
                else
                    ++m_nChecksumErrors;
                int status = 0;
                bool converted = true;
                if (id == 8 || id == 9 || id == 16 || id == 17) {
                    // The last good record of the kind stands in, marked invalid.
                    gapOpen = true;
                    // The gap was marked open first, so that the remaining bytes of this record
                    // are not counted as a data gap on top of the checksum error.
                    const uint8_t* stand = Substitute(id);
                    if (stand)
                        converted = ConvertRecord(stand, id == 17 ? 28 : size, false, base, prefix, burstFiles, from,
                                                  to, &status, errorText);
                    else if (id != 17 && (bits & kExportVelocity) && m_outputs.IsOpen(Output::Data)) {
                        // No good record of the kind has been seen yet, so a line without record
                        // data keeps the sample's place in the file.
                        LineArgs missing{nullptr, 0, {}, m_nBurstCounter, m_nSampleCounter, 0, 0, false};
                        missing.xyz = !InertialUnitOn();
                        m_outputs.Write(Output::Data,
                                        m_pWriters->FormatLine(*this, RecordLine::VelocimeterVelocity, missing));
                    }
                } else if (id == 48 || id == 54 || id == 57) {
                    // The damaged wave sample itself is converted, marked invalid, so the burst
                    // keeps its number of samples.
                    converted = ConvertRecord(r, size, false, base, prefix, burstFiles, from, to, &status, errorText);
                }
                if (!converted) {
                    fail(errorText);
                    break;
                }
                if (status > 0)
                    break;
                continue;
            }
            lastFailed = false;
            // The position moves on before the conversion, so a record that its time check refuses
            // with -1 is simply passed and the walk goes on.
            m_file.Seek(p + size);
            const bool window = from && to && from->valid && to->valid;
            m_pWriters->LogStateEvents(*this, r, window ? from->date : 0, window ? to->date : 0);

            int status = 0;
            // Plain profiles are written from their raw bytes. Id 43 takes the decoding path
            // because it may be averaged, and the remaining kinds go to ConvertRecord.
            if (id == 32 || id == 33 || id == 36 || id == 40 || id == 41 || id == 42) {
                if (!ConvertProfile(id, r, size, base, prefix, burstFiles, interpolation, from, to, &status,
                                    errorText)) {
                    fail(errorText);
                    break;
                }
                if (status > 0)
                    break;
            } else if (id == instrument::kIdFileMark) {
                // The text runs from offset 10 to the checksum, whatever NUL it lacks.
                const std::string_view text(reinterpret_cast<const char*>(r) + std::min(size, 10),
                                            static_cast<size_t>(std::max(size - 12, 0)));
                // A record of 28 bytes has 28 - 12 = 16 bytes of text: ten in front of it and two
                // of checksum behind. The text ends at the first NUL, and "File mark:" is ten
                // characters long, so "File mark:12" sets the mark to 12.
                const std::string_view mark = text.substr(0, text.find('\0'));
                if (mark.find("File mark:") != std::string_view::npos && mark.size() > 10)
                    m_nFileMark = base::NumberFromText<int>(mark.substr(10));
            } else if (id == 43) {
                if (!ConvertAveragedProfile(r, size, prefix, from, to, &status, errorText)) {
                    fail(errorText);
                    break;
                }
                if (status > 0)
                    break;
            } else {
                if (!ConvertRecord(r, size, true, base, prefix, burstFiles, from, to, &status, errorText)) {
                    fail(errorText);
                    break;
                }
                if (status > 0)
                    break;
            }
            // Asked after each converted record, so that a full disk stops the run early. When
            // both kinds of error are present, the message names the output file.
            const int readError = m_file.Error();
            std::string failedPath;
            const int writeError = m_outputs.FirstError(&failedPath);
            if (readError || writeError) {
                fail(std::string(FileNameOf(writeError ? failedPath : m_strPath)) + "\r" +
                     std::strerror(writeError ? writeError : readError));
                break;
            }
        }
        (void)lastFailed; // a failed last record stays counted
        // Brings the decoders up to the last profile before the open average is looked at and the
        // summary is written.
        DecodePendingProfile();
        if (ok)
            WriteOpenAverage();
        if (m_nFileType == kTypeVelocimeter && m_bHeaderPending)
            WriteLine(Output::VelocimeterHeader, RecordLine::VelocimeterHeaderEnd, LineArgs{});
        // The end of such a recording is counted, not read from a clock: 6000 measurements at 100
        // Hz put it 60 seconds after the first record.
        if (m_nFileType == kTypeLabVelocimeter) {
            m_dFirstConverted = m_dFirstRecordTime;
            m_dLastConverted = m_dFirstRecordTime + m_nMeasurements * m_dSampleInterval / 86400.0;
            m_bFirstConvertedSet = true;
        }
        // A read error can also show as a short Peek, which leaves the loop before the test inside
        // it. It must not pass for the normal end of the file.
        if (ok && m_file.Error())
            fail(std::string(FileNameOf(m_strPath)) + "\r" + std::strerror(m_file.Error()));
        // The caller's window is replaced only after a successful run. With no converted time,
        // both ends come back invalid.
        if (ok && from && to) {
            from->date = m_dFirstConverted;
            from->valid = m_bFirstConvertedSet;
            to->date = m_dLastConverted;
            to->valid = m_bFirstConvertedSet;
        }
        if (ok)
            m_pWriters->WriteSummaryHeader(*this, base, bits);
    }

    m_pWriters->CloseStateLog(*this);
    // Offered after failed runs too, but not after a cancelled one, where the user has already
    // chosen to stop.
    if (!m_bIgnoreTimeDiscrepancies && !m_bCancelled)
        m_pWriters->OfferTruncation(*this);
    m_outputs.CloseAll(true);
    m_profileTexts.reset();
    std::string failedPath;
    // Asked again after closing, because data still buffered may reach the disk only then and
    // fail.
    if (ok && m_outputs.FirstError(&failedPath)) {
        fail(std::string(FileNameOf(failedPath)) + "\r" + std::strerror(m_outputs.FirstError()));
    }
    return ok;
}

} // namespace datafiles
