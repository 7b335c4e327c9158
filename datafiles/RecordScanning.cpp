/*
 * Tests record heads, finds the next valid profile in a file and averages two profiles into one.
 * CheckRecordSize can learn beams and cells into the layout it is given, so without a user block
 * its result depends on the heads seen before; FindNextProfile only reads a layout, to step over
 * other records. Where a head does not hold up, the search moves on by one byte. The size word of
 * a head counts 16-bit words, hence the doubling where it is read.
 */
#include "datafiles/RecordScanning.h"

#include "datafiles/RecordReader.h"
#include "instrument/BcdClock.h"
#include "instrument/DataStructure.h"

#include <algorithm>
#include <cmath>

using instrument::GetRecordSize;
using instrument::ReadU16;
using instrument::WriteU16;

namespace datafiles {
namespace {

bool HasNoSizeWord(int id)
{
    return id == 8 || id == 9 || id == 16 || id == 54 || id == 81;
}

// OLE dates run backwards within a day before 1899-12-30; this scale does not.
double ToContinuous(double date)
{
    // Truncation goes toward zero: -1.25 has day -1 and time 0.25, which gives -0.75, a quarter
    // day after -1.
    if (date >= 0)
        return date;
    const double day = std::trunc(date);
    return day + (day - date);
}

double FromContinuous(double value)
{
    if (value >= 0)
        return value;
    const double day = std::floor(value);
    return day - (value - day);
}

// Byte offset of the first velocity, or of the first amplitude for id 41.
int DataStart(int id)
{
    switch (id) {
    case 33:
    case 40:
        return 30;
    case 42:
    case 43:
        return 54;
    default:
        return 118;
    }
}

} // namespace

bool RecordChecksumMatches(const uint8_t* record, size_t size)
{
    // At least two words are needed, one to sum and one to compare. For 24 bytes, words 0 to 10
    // are summed and compared with the word at byte 22.
    const size_t words = size / 2;
    return words >= 2 && instrument::CalcChecksum(record, words - 1) == ReadU16(record + (words - 1) * 2);
}

// With userFound set, profile sizes are compared with the known layout; without it, a size is
// solved for beams and cells, which later heads then rely on. `size` is filled even when the
// result is false, so it alone proves nothing.
bool CheckRecordSize(const uint8_t head[4], int* size, RecordLayout& layout)
{
    const int id = head[1];
    int s = HasNoSizeWord(id) ? GetRecordSize(static_cast<uint8_t>(id), layout.beams, 1) : 2 * ReadU16(head + 2);
    // Without the user block a laboratory velocimeter's samples still carry
    // their own beams and cells in the size byte.
    if (id == 81 && !layout.userFound)
        s = static_cast<int>(instrument::RecordLength(head, layout.beams));
    *size = s;
    // A head longer than any record is a stray one: it must not teach the
    // layout that sizes the records behind it.
    if (s == 0 || s > kLongestRecord)
        return false;
    const auto expected = [&](int beams, int cells) { return GetRecordSize(static_cast<uint8_t>(id), beams, cells); };
    // A size that implies no beams teaches nothing; one that implies more
    // beams than an instrument has is no record.
    const auto learnBeams = [&] {
        const int beams = instrument::BeamsFromRecordSize(static_cast<uint8_t>(id), s);
        if (beams > kMostBeams)
            return false;
        if (beams > 0)
            layout.beams = beams;
        return true;
    };

    switch (id) {
    case 0:
        return s == 512;
    case 1:
    case 112:
    case 128:
    case 129:
        if (layout.userFound)
            return s == expected(layout.beams, layout.cells);
        return learnBeams();
    case 2:
        return s == 16 || s == 32;
    case 4:
        return s == 224;
    case 5:
        return s == 48;
    case 6:
        return s == 36;
    case 7:
    case 15:
        return true;
    case 8:
    case 9:
    case 16:
    case 81:
        if (!layout.userFound) {
            if (id == 81)
                layout.beams = (head[2] & 0x03) + 1;
            else
                return learnBeams();
        }
        return true;
    case 17:
        return s == 28;
    case 18:
    case 80:
        return s == 42;
    case 32:
        if (layout.userFound)
            return s == expected(layout.beams, layout.cells);
        layout.beams = 3;
        layout.cells = instrument::CellsFromRecordSize(32, s, 3);
        return true;
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 40:
    case 41:
    case 42:
    case 43:
    case 64: {
        if (layout.userFound)
            return s == expected(layout.beams, layout.cells);
        // Beams come first because the cells are worked out from them; a size that yields none is
        // refused here, while learnBeams lets it pass.
        const int beams = instrument::BeamsFromRecordSize(static_cast<uint8_t>(id), s);
        if (beams <= 0 || beams > kMostBeams)
            return false;
        layout.beams = beams;
        layout.cells = instrument::CellsFromRecordSize(static_cast<uint8_t>(id), s, beams);
        return true;
    }
    case 48:
    case 54:
        return s == 24;
    case 49:
        return s == 60;
    case 53:
    case 96:
    case 97:
    case 98:
    case 99:
    case 101:
    case 102:
    case 103:
    case 104:
        return s == expected(0, layout.waveRecordSize);
    case 57:
        return s == int64_t{layout.beams} * layout.cells * 4 + 40;
    case 65:
        return s <= expected(layout.beams, 128);
    case 66:
        return s <= expected(layout.beams, 2048);
    case 113:
        return s == 86 || s == 50 || s == 72;
    default:
        return false;
    }
}

void MakeMidpointProfile(uint8_t* p, const uint8_t* c, int beams, int cells)
{
    // Below 32 bytes the fields up to byte 29 would run into the checksum word. Both sizes must
    // agree, since the same offsets are applied to both records; otherwise `p` stays as it is.
    const int size = 2 * ReadU16(p + 2);
    if (size < 32 || size != 2 * ReadU16(c + 2))
        return;

    // Half the difference is added on the continuous scale, and both clocks are read before the
    // one in `p` is overwritten.
    const double mid = FromContinuous(
        ToContinuous(instrument::BcdClockToDate(p + 4)) +
        (ToContinuous(instrument::BcdClockToDate(c + 4)) - ToContinuous(instrument::BcdClockToDate(p + 4))) / 2);
    instrument::DateToBcdClock(p + 4, mid, false);

    // The value is 24 bits wide, with its high byte at 24 and its low word at 26. 0x010000 and
    // 0x020000 sum to 0x030000 and halve to 0x018000, stored as 0x01 and 0x8000.
    const uint32_t pressure =
        ((p[24] << 16 | ReadU16(p + 26)) + static_cast<uint32_t>(c[24] << 16 | ReadU16(c + 26))) >> 1;
    p[24] = static_cast<uint8_t>(pressure >> 16);
    WriteU16(p + 26, static_cast<uint16_t>(pressure));
    for (int off : {12, 14, 16})
        WriteU16(p + off, static_cast<uint16_t>((ReadU16(p + off) + ReadU16(c + off)) >> 1));

    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double hp = ReadU16(p + 18) * 0.1 * kRad;
    const double hc = ReadU16(c + 18) * 0.1 * kRad;
    // Averages the unit vectors, because angles wrap: 350 and 20 degrees give 5, where a plain
    // mean gives 185.
    const double s = (std::sin(hp) + std::sin(hc)) / 2;
    const double co = (std::cos(hp) + std::cos(hc)) / 2;
    double h = (s == 0 && co == 0) ? 0 : std::atan2(s, co) / kRad;
    if (h < 0)
        h += 360;
    // A mean a rounding step below 360 would read 360.0: that is north.
    WriteU16(p + 18, static_cast<uint16_t>(static_cast<int>(h * 10) % 3600));

    const auto meanSigned = [&](int off) {
        const int sum = static_cast<int16_t>(ReadU16(p + off)) + static_cast<int16_t>(ReadU16(c + off));
        WriteU16(p + off, static_cast<uint16_t>(static_cast<int16_t>(sum / 2)));
    };
    for (int off : {20, 22, 28})
        meanSigned(off);

    const int id = p[1];
    const int n = beams * cells;
    const int end = size - 2; // the checksum word stays out of reach
    // Amplitudes are one byte each and follow the n two-byte velocities: with 3 beams and 10 cells
    // from byte 118, velocities fill 118 to 177 and amplitudes start at 178.
    int amplitudes = DataStart(id);
    if (id != 41) { // records of this id carry amplitudes only
        for (int i = 0; i < n && DataStart(id) + 2 * i + 2 <= end; ++i)
            meanSigned(DataStart(id) + 2 * i);
        amplitudes += 2 * n;
    }
    for (int i = 0; i < n && amplitudes + i < end; ++i)
        p[amplitudes + i] = static_cast<uint8_t>((p[amplitudes + i] + c[amplitudes + i]) >> 1);

    // Comes last, as the checksum covers the words changed above.
    WriteU16(p + end, instrument::CalcChecksum(p, static_cast<size_t>(end / 2)));
}

int64_t FindNextProfile(RecordReader& reader, const RecordLayout& layout, int64_t* position, double* time,
                        bool* nextIsWaveHeader)
{
    constexpr int kLongestProfile = 1656;
    reader.Seek(*position);
    *nextIsWaveHeader = false;
    int64_t foundEnd = 0;
    for (;;) {
        const int64_t p = reader.Position();
        size_t got = 0;
        const uint8_t* h = reader.Peek(4, got);
        if (got < 4 || reader.Error())
            return foundEnd;
        // A found profile takes one more turn of the loop, to look at the id behind it. At the
        // file's end the return above gives the same position with no wave header.
        if (foundEnd) {
            *nextIsWaveHeader = h[1] == 49;
            return foundEnd;
        }
        if (h[0] != instrument::kSync) {
            reader.Seek(p + 1);
            continue;
        }
        const int id = h[1];
        // Id and size are copied here because a later Peek may move the bytes `h` points to.
        const int sizeWord = 2 * ReadU16(h + 2);
        switch (id) {
        case 0:
        case 1:
        case 4:
        case 5:
        case 6:
        case 7:
        case 17:
        case 64:
        case 65:
        case 112:
            reader.Seek(sizeWord == GetRecordSize(static_cast<uint8_t>(id), layout.beams, layout.cells) && sizeWord > 0
                            ? p + sizeWord
                            : p + 1);
            break;
        case 16:
            reader.Seek(p + GetRecordSize(16, layout.beams, 1));
            break;
        case 81:
            // Goes at least one byte forward, or a zero length would loop forever.
            reader.Seek(p + std::max(1, GetRecordSize(81, layout.beams, layout.cells)));
            break;
        case 18:
        case 80:
            reader.Seek(p + std::max(1, sizeWord));
            break;
        case 48:
        case 54:
        case 49: {
            const int len = id == 49 ? 60 : 24;
            const uint8_t* r = reader.Peek(static_cast<size_t>(len), got);
            bool ok = got == static_cast<size_t>(len);
            if (ok && id == 49)
                ok = RecordChecksumMatches(r, static_cast<size_t>(len));
            else if (ok)
                ok = instrument::CalcChecksum(r, 11) == ReadU16(r + 22);
            reader.Seek(ok ? p + len : p + 1);
            break;
        }
        case 32:
        case 33:
        case 36:
        case 40:
        case 41:
        case 42:
        case 43: {
            // The cap makes an overlong record fail the length test: a size of 2000 gets 1656
            // bytes at most. Twelve bytes are the least that hold head, clock and checksum.
            const uint8_t* r = reader.Peek(static_cast<size_t>(std::min(sizeWord, kLongestProfile)), got);
            if (sizeWord >= 12 && got == static_cast<size_t>(sizeWord) &&
                RecordChecksumMatches(r, static_cast<size_t>(sizeWord))) {
                *position = p;
                *time = instrument::BcdClockToDate(r + 4);
                foundEnd = p + sizeWord;
                reader.Seek(foundEnd);
            } else {
                reader.Seek(p + 1);
            }
            break;
        }
        default:
            reader.Seek(p + 1);
            break;
        }
    }
}

} // namespace datafiles
