/*
 * Turns binary instrument records into comma-separated text sentences with a checksum.
 * ProfileSentences::Format writes an information sentence, a sensor sentence and one sentence per
 * cell into a buffer it reuses, and returns a view of it that holds until the next call. Between
 * calls it keeps the layout values, the information sentence and tables of number texts, which are
 * renewed when the inputs they depend on change. The wave functions keep no state: they read
 * through RecordView, format with FormatText and close with AppendNmeaChecksum.
 */
#include "datafiles/ConversionTexts.h"

#include "base/Codecs.h"
#include "base/Seawater.h"
#include "base/TextFormat.h"
#include "datafiles/QzFile.h"
#include "datafiles/TextFormat.h"
#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "instrument/DataStructure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace datafiles {
namespace {

using base::FormatText;
using instrument::ReadU16;

constexpr double kMissing = -9.0;

// Reads of a record that stay inside its bytes; outside they read 0.
class RecordView {
public:
    // The bytes are not copied, so the record must outlive the view.
    RecordView(const uint8_t* r, size_t size) : m_r(r), m_size(size) {}
    size_t Size() const { return m_size; }
    int Byte(size_t at) const { return at < m_size ? m_r[at] : 0; }
    uint16_t U16(size_t at) const { return at + 2 <= m_size ? ReadU16(m_r + at) : 0; }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const { return at + 4 <= m_size ? instrument::ReadU32(m_r + at) : 0; }

    // A scaled unsigned word, -9 when it holds the missing mark.
    double Scaled(size_t at, double scale) const { return U16(at) == 0xFFFF ? kMissing : U16(at) * scale; }
    // The two time fields of the record's clock, "MMDDYY,hhmmss"; `p` has
    // room for seven number fields.
    char* TimeTo(char* p) const
    {
        base::SYSTEMTIME t{};
        // The clock starts at byte 4. A record shorter than 10 bytes leaves the time zeroed and
        // prints "000000,000000".
        if (m_size >= 10)
            instrument::BcdClockToSystemTime(0, t, m_r + 4);
        const int fields[] = {t.wMonth, t.wDay, t.wYear % 100, t.wHour, t.wMinute, t.wSecond};
        for (int i = 0; i < 6; ++i) {
            if (i == 3)
                *p++ = ',';
            p = text::IntTo(p, fields[i], 2, 2);
        }
        return p;
    }
    std::string Time() const
    {
        char time[7 * text::kFieldRoom];
        return std::string(time, TimeTo(time));
    }

private:
    const uint8_t* m_r;
    size_t m_size;
};

// "%W.WX": at least `digits` uppercase hexadecimal digits.
char* HexTo(char* p, unsigned value, int digits)
{
    // Eight characters hold the digits of a 32-bit value. They are produced lowest first and then
    // reversed; with two digits asked for, 5 gives "05" and 0x1A3 gives "1A3".
    char b[8];
    int n = 0;
    do {
        b[n++] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value != 0 || n < digits);
    while (n > 0)
        *p++ = b[--n];
    return p;
}

// The XOR of the characters in [from, end), taken eight at a time: the
// bytes of the wide sum fold into one. The last word is read whole and its
// bytes past `end` masked, so up to seven bytes past `end` must be readable.
uint8_t XorOf(const char* from, const char* end)
{
    static_assert(std::endian::native == std::endian::little, "the first bytes of a word are its low ones");
    uint64_t wide = 0;
    const char* c = from;
    for (; c + 8 <= end; c += 8) {
        uint64_t word = 0;
        std::memcpy(&word, c, 8);
        wide ^= word;
    }
    if (c < end) {
        uint64_t word = 0;
        std::memcpy(&word, c, 8);
        // One to seven bytes are left here, so the shift is at most 56 and stays defined. With
        // three left, the mask is 0xFFFFFF.
        wide ^= word & ((uint64_t{1} << (8 * (end - c))) - 1);
    }
    // Each fold XORs the upper half onto the lower: eight bytes become four, then two, then one,
    // and the low byte ends as the XOR of all eight.
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    return static_cast<uint8_t>(wide);
}

// The checksum of a sentence starting with "$" at `start`.
uint8_t ChecksumOf(const char* start, const char* end)
{
    return XorOf(start + 1, end);
}

// "*", the two hex digits of the checksum and CR LF, as the file holds them.
constexpr size_t kSentenceEnd = 5;

char* SentenceEndTo(char* p, uint8_t sum)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    *p++ = '*';
    *p++ = kHex[sum >> 4];
    *p++ = kHex[sum & 15];
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// The checksum is worked out before the "*" is written. XorOf may read up to seven bytes past `p`,
// so the buffer must reach that far.
char* CloseSentenceTo(const char* start, char* p)
{
    return SentenceEndTo(p, ChecksumOf(start, p));
}

// Writes no terminating zero and checks no room; the caller's buffer must have it.
char* CopyTo(char* p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// "%d" of every byte value, written as four bytes of which `length` count.
struct ByteText {
    char text[3];
    uint8_t length;
};

// Built at compile time. Digits are filled from the right: 207 has three, so '7' goes to index 2,
// '0' to 1 and '2' to 0.
constexpr auto kByteTexts = [] {
    std::array<ByteText, 256> texts{};
    for (int v = 0; v < 256; ++v) {
        ByteText& t = texts[static_cast<size_t>(v)];
        const int digits = v >= 100 ? 3 : (v >= 10 ? 2 : 1);
        int rest = v;
        for (int i = digits - 1; i >= 0; --i) {
            t.text[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        t.length = static_cast<uint8_t>(digits);
    }
    return texts;
}();

// Copies all four bytes, a fixed size that needs no loop, but advances by the length alone. The
// next write covers the surplus, so four bytes must be free even for "7".
char* ByteTo(char* p, uint8_t value)
{
    const ByteText& t = kByteTexts[value];
    std::memcpy(p, &t, sizeof t);
    return p + t.length;
}

// The sensor sentence of a record.
char* SensorSentenceTo(char* p, const ProfileFormat* format, const RecordView& r, std::string_view clock)
{
    // Records with id 0x2A keep their first code and analog inputs at other offsets than the rest,
    // hence the choices below.
    const bool highResolution = r.Byte(1) == 0x2A;
    const double temperature = r.S16(28) * 0.01;
    // A 24-bit count in thousandths: byte 24 holds the top eight bits, the word at 26 the rest.
    // With 1 and 34464 it is 65536 + 34464 = 100000, which stands for 100.
    const long long pressure = static_cast<long long>(r.Byte(24)) * 65536 + r.U16(26);
    double soundSpeed = r.U16(16) * 0.1;
    int analog1 = r.U16(highResolution ? 30 : 12);
    int analog2 = highResolution ? r.U16(32) : 0;
    // With this setting the word at 16 holds the second analog input and no sound speed, so the
    // speed comes from the fixed value or is computed from salinity, temperature and pressure.
    // `format` may be null, and the word is then read as sound speed.
    if (!highResolution && format && format->analogInput2) {
        analog2 = r.U16(16);
        soundSpeed = format->fixedSoundSpeed ? format->soundSpeed
                                             : base::SoundSpeed(format->salinity, temperature, pressure * 0.001);
    }
    char* const start = p;
    p = CopyTo(p, "$PVLMS,");
    p = CopyTo(p, clock);
    for (const unsigned code : {unsigned{r.U16(highResolution ? 12 : 10)}, static_cast<unsigned>(r.Byte(25))}) {
        *p++ = ',';
        p = HexTo(p, code, 2);
    }
    const auto scaled = [&](long long count, int decimals) {
        *p++ = ',';
        p = text::ScaledTo(p, count, decimals, 0, decimals);
    };
    scaled(r.U16(14), 1);
    *p++ = ',';
    p = text::FixedTo(p, soundSpeed, 0, 1);
    scaled(r.S16(18), 1);
    scaled(r.S16(20), 1);
    scaled(r.S16(22), 1);
    scaled(pressure, 3);
    scaled(r.S16(28), 2);
    for (const int analog : {analog1, analog2}) {
        *p++ = ',';
        p = text::IntTo(p, analog, 0);
    }
    return CloseSentenceTo(start, p);
}

} // namespace

// `shared` may be null; VelocityTo then works from this object's own table.
ProfileSentences::ProfileSentences(std::shared_ptr<const VelocityTexts> shared) : m_sharedVelocities(std::move(shared))
{
}

ProfileSentences::~ProfileSentences() = default;

// The slots are allocated on first use and start zeroed; length 0 marks a text not made yet. Later
// calls keep the texts already there.
void ProfileSentences::FieldTexts::Prepare()
{
    if (!m_slots)
        m_slots = std::make_unique<Slot[]>(m_size);
}

// Makes the text of slot `i` once and reuses it afterwards. Prepare must have run, as the slots
// are not checked here. An index outside the table, or a text too long for a slot, gives false and
// leaves the slot empty.
template <class Make> bool ProfileSentences::FieldTexts::Fill(size_t i, Make make)
{
    if (i >= m_size)
        return false;
    Slot& slot = m_slots[i];
    if (slot.length == 0) {
        char field[text::kFieldRoom];
        const auto n = static_cast<size_t>(make(field) - field);
        if (n == 0 || n > sizeof slot.text)
            return false;
        std::memcpy(slot.text, field, n);
        slot.length = static_cast<uint8_t>(n);
    }
    return true;
}

// On false `p` has not moved, so the caller can format the value at the same place.
template <class Make> bool ProfileSentences::FieldTexts::To(char*& p, size_t i, Make make)
{
    return Fill(i, make) && Copy(p, i);
}

template <class Make> void ProfileSentences::FieldTexts::MakeAll(Make make)
{
    Prepare();
    for (size_t i = 0; i < m_size; ++i)
        Fill(i, [&](char* field) { return make(field, i); });
}

// Copies the whole slot and advances by the text's length, so the target needs room for a full
// slot. It changes nothing in the table, which lets a filled table be read through a const
// pointer.
bool ProfileSentences::FieldTexts::Copy(char*& p, size_t i) const
{
    if (!m_slots || i >= m_size || m_slots[i].length == 0)
        return false;
    std::memcpy(p, m_slots[i].text, sizeof m_slots[i].text);
    p += m_slots[i].length;
    return true;
}

// Fills the table for every 16-bit count in advance. Slot i stands for count i - 32768: slot 0 is
// -32768, slot 32768 is 0 and slot 32868 is 100.
std::shared_ptr<const ProfileSentences::VelocityTexts> ProfileSentences::MakeVelocityTexts(double scale)
{
    auto made = std::make_shared<VelocityTexts>();
    made->scale = scale;
    made->texts.MakeAll(
        [scale](char* field, size_t i) { return text::FixedTo(field, (static_cast<int>(i) - 32768) * scale, 0, 2); });
    return made;
}

// Takes the text from the shared table when its scale is exactly the same, otherwise from the own
// table, which holds texts of one scale and is filled as counts turn up. Whatever has no slot text
// is formatted directly.
__attribute__((always_inline)) inline char* ProfileSentences::VelocityTo(char* p, int16_t count, double scale)
{
    const auto make = [count, scale](char* field) { return text::FixedTo(field, count * scale, 0, 2); };
    const auto slot = static_cast<size_t>(count + 32768);
    if (m_sharedVelocities && m_sharedVelocities->scale == scale) {
        if (m_sharedVelocities->texts.Copy(p, slot))
            return p;
    } else if (m_velocities.To(p, slot, make)) {
        return p;
    }
    return make(p);
}

// A value that rounds to a count of steps clear of a tie has the text of
// that count alone.
__attribute__((always_inline)) inline char* ProfileSentences::SpeedTo(char* p, double speed)
{
    long long count = 0;
    // `count` is captured by reference because RoundedCount sets it later, before `make` is
    // called. A speed of 1.234 becomes count 123 and the text "1.23".
    const auto make = [&count](char* field) { return text::ScaledDigitsTo(field, count, 2, 0); };
    if (text::RoundedCount(speed, 2, count) && count >= 0 && m_speedTexts.To(p, static_cast<size_t>(count), make))
        return p;
    return text::FixedTo(p, speed, 0, 2);
}

// Works as SpeedTo does, in tenths: 45.27 becomes count 453 and the text "45.3". Negative values,
// counts beyond the table and values RoundedCount turns down go to FixedTo.
__attribute__((always_inline)) inline char* ProfileSentences::DirectionTo(char* p, double direction)
{
    long long count = 0;
    const auto make = [&count](char* field) { return text::ScaledDigitsTo(field, count, 1, 0); };
    if (text::RoundedCount(direction, 1, count) && count >= 0 &&
        m_directionTexts.To(p, static_cast<size_t>(count), make))
        return p;
    return text::FixedTo(p, direction, 0, 1);
}

// The sentence is rebuilt when the layout values or the head serial differ from the last call, or
// when none has been made. The reference points to a member, so the next rebuild changes its text.
const std::string& ProfileSentences::InfoSentence(const Info& info, const std::string& headSerial)
{
    if (!(info == m_info) || headSerial != m_infoHeadSerial || m_infoSentence.empty()) {
        m_info = info;
        m_infoHeadSerial = headSerial;
        m_infoSentence = base::AppendNmeaChecksum(FormatText("$PVLMI,%d,%s,%u,%u,%.2f,%.2f,%d", info.type,
                                                             NmeaHeadSerial(headSerial).c_str(), info.beams, info.cells,
                                                             info.blanking, info.cellSize, info.coordinates));
        // The carriage return goes in front of the last character AppendNmeaChecksum left, after
        // the checksum was taken.
        m_infoSentence.insert(m_infoSentence.size() - 1, 1, '\r');
    }
    return m_infoSentence;
}

namespace {

// The energies and coefficients: spectrum type, first frequency, step and n.
struct SpectrumHead {
    int type;
    float first, step;
    int count;
};

// Both frequencies are stored in thousandths. With values from byte 42, two bytes wide and in one
// array, a 142-byte record has room for (142 - 42) / 2 = 50, so a claimed count of 98 is cut to
// 50.
SpectrumHead ReadSpectrumHead(const RecordView& r, size_t valuesAt, size_t valueWidth, int arrays)
{
    SpectrumHead h{r.Byte(10), r.U16(14) / 1000.0f, r.U16(18) / 1000.0f, r.U16(12)};
    // The values the record really holds, whatever n claims.
    const size_t room = r.Size() > valuesAt ? (r.Size() - valuesAt) / (valueWidth * arrays) : 0;
    h.count = static_cast<int>(std::min<size_t>(static_cast<size_t>(h.count), room));
    return h;
}

} // namespace

std::string NmeaHeadSerial(const instrument::CQzConf& conf)
{
    return NmeaHeadSerial(conf.GetHeadSerial());
}

// Spaces are dropped and reserved or unprintable characters become underscores, so "AB 12*3" gives
// "AB12_3". Where char is signed, bytes above 0x7F are negative and fall under the lower limit.
std::string NmeaHeadSerial(const std::string& headSerial)
{
    std::string serial;
    for (const char c : headSerial) {
        if (c == ' ')
            continue;
        // Characters that would end a field or the sentence, or no text at all.
        const bool reserved = std::string_view("$*,!\\^~").find(c) != std::string_view::npos;
        serial += (c < 0x21 || c > 0x7E || reserved) ? '_' : c;
    }
    return serial;
}

// The tables start empty on every call, so a loop over many records is better served by one
// ProfileSentences kept across them. The text is appended while the object that owns the view's
// buffer still lives.
void FormatProfileNmea(const CQzFile& file, std::string& out, const uint8_t* record, size_t size)
{
    ProfileSentences sentences;
    out += sentences.Format(file, record, size);
}

// The format pointer refers to the file's own profiles and is null without them, so the file must
// outlive the result.
SentenceRun SentenceRunOf(const CQzFile& file)
{
    return {file.conf.GetHeadSerial(), file.m_dVelocityScale, file.Profiles() ? &file.Profiles()->Format() : nullptr,
            file.BeamAngle()};
}

// Carries two pairs of beam and cell counts: the planned ones are printed in the information
// sentence, while the file's own decide how a record is walked.
SentenceLayout SentenceLayoutOf(const CQzFile& file)
{
    const planning::CConfig& plan = file.plan;
    return {static_cast<int>(plan[planning::kInstrumentType]),
            static_cast<unsigned>(plan[planning::kBeams]),
            static_cast<unsigned>(plan[planning::kCells]),
            plan[planning::kBlanking],
            plan[planning::kCellSize],
            plan[planning::kCoordinates],
            file.m_nBeams,
            file.m_nCells};
}

std::string_view ProfileSentences::Format(const CQzFile& file, const uint8_t* record, size_t size)
{
    return Format(SentenceRunOf(file), SentenceLayoutOf(file), record, size);
}

std::string_view ProfileSentences::Format(const SentenceRun& run, const SentenceLayout& plan, const uint8_t* record,
                                          size_t size)
{
    const RecordView r(record, size);
    const int id = r.Byte(1);
    const bool highResolution = id == 0x2A;
    const double blankingCm = plan.blankingCm;
    const double cellSizeM = plan.cellSizeM;
    // The plan's layout seldom changes: its vertical values are worked out once.
    const double angle = run.beamAngle;
    const Layout layout{highResolution, blankingCm, cellSizeM, angle};
    if (!(layout == m_layout) || !m_layoutKnown) {
        m_layout = layout;
        m_layoutKnown = true;
        if (highResolution) {
            // Multiplying by 20 before rounding and dividing after gives steps of 0.05: a vertical
            // blanking of 0.43 becomes 8.6, then 9, then 0.45.
            m_verticalBlanking = planning::Round(instrument::BeamToVerticalAt(angle, blankingCm * 0.01) * 20) / 20;
            m_verticalCellSize = instrument::BeamToVerticalAt(angle, cellSizeM);
        } else {
            m_verticalBlanking = instrument::BeamToVerticalDigitsAt(angle, 3, blankingCm) * 0.01;
            m_verticalCellSize = instrument::BeamToVerticalDigitsAt(angle, 3, cellSizeM);
        }
    }
    const double blanking = m_verticalBlanking;
    const double cellSize = m_verticalCellSize;
    const int coordinates = plan.coordinates;
    const Info info{plan.type, plan.planBeams, plan.planCells, blanking, cellSize, coordinates};
    const std::string& infoSentence = InfoSentence(info, run.headSerial);

    // The limits keep `beams` a valid index into kSpares and the cell count positive for the sizes
    // below.
    const int beams = std::clamp(plan.beams, 1, 4);
    const int cells = std::max(plan.cells, 1);
    // Sixteen fields at most in each sentence.
    constexpr size_t kSentenceRoom = 16 * text::kFieldRoom;
    const size_t room = infoSentence.size() + (static_cast<size_t>(cells) + 1) * kSentenceRoom;
    // The buffer grows and does not shrink. It must reach its full size here, because `first` and
    // `p` point into it from now on.
    if (m_buffer.size() < room)
        m_buffer.resize(room);
    char* const first = m_buffer.data();
    char* p = CopyTo(first, infoSentence);
    char time[7 * text::kFieldRoom];
    const std::string_view clock(time, static_cast<size_t>(r.TimeTo(time) - time));
    p = SensorSentenceTo(p, run.format, r, clock);

    const double scale = run.velocityScale;
    // The own texts were made with the former scale and would be wrong for this one.
    if (scale != m_velocityScale) {
        m_velocities.Clear();
        m_velocityScale = scale;
    }
    // The same condition sends VelocityTo to the own table, so its slots must exist before the
    // cells are written.
    if (!m_sharedVelocities || m_sharedVelocities->scale != scale)
        m_velocities.Prepare();
    m_speedTexts.Prepare();
    m_directionTexts.Prepare();
    m_cellNumbers.Prepare();
    // What every cell sentence starts with (at most 39 characters), and its
    // share of their checksums; its room lets it be copied in steps.
    char head[128]{};
    char* headEnd = CopyTo(head, "$PVLMC,");
    headEnd = CopyTo(headEnd, clock);
    *headEnd++ = ',';
    const std::string_view cellHead(head, static_cast<size_t>(headEnd - head));
    // XOR can be taken in parts, so this sum serves every cell sentence and is combined below with
    // the sum of the rest.
    const uint8_t cellHeadSum = ChecksumOf(head, headEnd);

    // Id 0x29 carries amplitudes only; its velocities read the same bytes.
    const size_t velocities = static_cast<size_t>(ProfileDataStart(id));
    // Velocities take two bytes each and come before the amplitudes: 3 beams of 20 cells put the
    // amplitudes 120 bytes further on.
    const size_t amplitudes = id == 0x29 ? velocities : velocities + 2u * static_cast<size_t>(beams * cells);
    const bool horizontal = coordinates == 0 || coordinates == 1;
    // Empty fields for the beams a record lacks, copied eight bytes at a time.
    static constexpr char kSpares[][8] = {"", ",,,,,", ",,,,", ",,,", ",,,,"};
    static constexpr size_t kSpareLengths[] = {0, 5, 4, 3, 4};
    // Values are stored beam by beam: with 20 cells, b = 1 and c = 2 is value 22, at byte 44 of
    // the velocities. Past the end of the record it reads 0.
    const auto count = [&](int b, int c) { return r.S16(velocities + 2 * static_cast<size_t>(b * cells + c)); };
    // Speeds and directions first: the cells do not wait on each other.
    m_speeds.assign(static_cast<size_t>(cells), 0.0);
    m_directions.assign(static_cast<size_t>(cells), 0.0);
    if (beams > 1 && horizontal) {
        for (int c = 0; c < cells; ++c) {
            const double first = count(0, c) * scale;
            const double second = count(1, c) * scale;
            m_speeds[static_cast<size_t>(c)] = std::sqrt(first * first + second * second);
            m_directions[static_cast<size_t>(c)] = ProfileWriter::Direction(first, second, 1);
        }
    }
    // One sentence per cell, each with the velocities and amplitudes of every
    // beam; one empty field stands for each beam the record lacks. Their
    // checksums follow once all are written, when their bytes have settled.
    m_sentenceStarts.resize(static_cast<size_t>(cells) + 1);
    for (int c = 0; c < cells; ++c) {
        m_sentenceStarts[static_cast<size_t>(c)] = static_cast<size_t>(p - first);
        p = text::CopyPadded(p, cellHead);
        const auto number = [c](char* field) { return text::IntTo(field, c + 1, 0); };
        if (!m_cellNumbers.To(p, static_cast<size_t>(c), number))
            p = number(p);
        for (int b = 0; b < beams; ++b) {
            *p++ = ',';
            p = VelocityTo(p, count(b, c), scale);
        }
        if (beams == 1) {
            // Stands for two absent velocities, speed and direction, so the "C" lands in the same
            // column as with two or three beams.
            p = CopyTo(p, ",,,,,C");
        } else {
            // Two commas are always written, but with more than two beams `p` moves past one and
            // the speed covers the other.
            std::memcpy(p, ",,", 2);
            p += beams == 2 ? 2 : 1;
            p = SpeedTo(p, m_speeds[static_cast<size_t>(c)]);
            *p++ = ',';
            p = DirectionTo(p, m_directions[static_cast<size_t>(c)]);
            p = CopyTo(p, ",C");
        }
        for (int b = 0; b < beams; ++b) {
            *p++ = ',';
            p = ByteTo(p, static_cast<uint8_t>(r.Byte(amplitudes + static_cast<size_t>(b * cells + c))));
        }
        std::memcpy(p, kSpares[beams], 8);
        p += kSpareLengths[beams];
        // Leaves the five bytes of the sentence's end unwritten until the checksum loop fills
        // them.
        p += kSentenceEnd;
    }
    m_sentenceStarts[static_cast<size_t>(cells)] = static_cast<size_t>(p - first);
    for (size_t c = 0; c < static_cast<size_t>(cells); ++c) {
        char* const end = first + m_sentenceStarts[c + 1] - kSentenceEnd;
        // The sum resumes right after the shared head. XorOf may read into the following bytes,
        // but it masks what lies past `end`, so their content does not matter.
        SentenceEndTo(end, cellHeadSum ^ XorOf(first + m_sentenceStarts[c] + cellHead.size(), end));
    }
    return {first, static_cast<size_t>(p - first)};
}

std::string FormatNmeaWaveParameters(const uint8_t* record, size_t size)
{
    const RecordView r(record, size);
    // The pressure is a signed count of thousandths whose missing mark is 0x80000000, so Scaled,
    // which handles unsigned words, does not fit it.
    const uint32_t pressure = r.U32(34);
    return base::AppendNmeaChecksum(
        FormatText("$PVLMW,%s,%d,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d,%.2f,%.2f,%4.4X",
                   r.Time().c_str(), r.Byte(10), r.Byte(11), r.Scaled(12, 0.001), r.Scaled(14, 0.001),
                   r.Scaled(16, 0.001), r.Scaled(18, 0.001), r.Scaled(20, 0.01), r.Scaled(22, 0.01), r.Scaled(24, 0.01),
                   r.Scaled(26, 0.01), r.Scaled(28, 0.01), r.Scaled(30, 0.01), r.Scaled(32, 1.0 / 65535),
                   pressure == 0x80000000u ? kMissing : static_cast<int32_t>(pressure) * 0.001, r.U16(38), r.U16(40),
                   r.Scaled(42, 0.001), r.Scaled(44, 0.01), r.U32(46)));
}

// Words 12 to 16 are in thousandths and 18 to 26 in hundredths; a word holding 0xFFFF prints as
// -9.00.
std::string FormatNmeaWaveBands(const uint8_t* record, size_t size)
{
    const RecordView r(record, size);
    // The spread (offset 26) goes before the mean direction (offset 24).
    return base::AppendNmeaChecksum(
        FormatText("$PVLMB,%s,%d,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%4.4X", r.Time().c_str(), r.Byte(10),
                   r.Byte(11), r.Scaled(12, 0.001), r.Scaled(14, 0.001), r.Scaled(16, 0.001), r.Scaled(18, 0.01),
                   r.Scaled(20, 0.01), r.Scaled(22, 0.01), r.Scaled(26, 0.01), r.Scaled(24, 0.01), r.U32(28)));
}

std::string FormatNmeaEnergySpectrum(const uint8_t* record, size_t size)
{
    const RecordView r(record, size);
    const SpectrumHead h = ReadSpectrumHead(r, 42, 2, 1);
    std::string sentence = FormatText("$PVLME,%s,%d,%.2f,%.2f,%d", r.Time().c_str(), h.type, h.first, h.step, h.count);
    // The stored words are fractions of 65535 of this multiplier. A multiplier word of 20000 gives
    // 2.0, and a value of 13107 is a fifth of full scale, so 0.4000000 is printed.
    const double multiplier = r.U32(38) * 0.0001;
    for (int i = 0; i < h.count; ++i) {
        const uint16_t value = r.U16(42 + 2 * static_cast<size_t>(i));
        sentence += FormatText(",%.7f", value == 0xFFFF ? kMissing : multiplier * value / 65535);
    }
    return base::AppendNmeaChecksum(sentence);
}

std::string FormatNmeaFourierCoefficients(const uint8_t* record, size_t size)
{
    const RecordView r(record, size);
    const SpectrumHead h = ReadSpectrumHead(r, 30, 2, 4);
    // The four arrays lie `n` values apart as the record states it, so the stride uses the stated
    // count and not the limited h.count. With n = 98 the B1 values start at byte 30 + 2 * 98 =
    // 226.
    const size_t n = static_cast<size_t>(r.U16(12));
    std::string text;
    const char* const names[] = {"A1", "B1", "A2", "B2"};
    for (size_t k = 0; k < 4; ++k) {
        std::string sentence =
            FormatText("$PVLMF,%s,%s,%d,%.2f,%.2f,%d", names[k], r.Time().c_str(), h.type, h.first, h.step, h.count);
        for (int i = 0; i < h.count; ++i) {
            const int16_t value = r.S16(30 + 2 * (k * n + static_cast<size_t>(i)));
            // -32768 is the missing mark, so the valid counts run from -32767 to 32767 and map to
            // -1 to 1.
            sentence += FormatText(",%.4f", value == -32768 ? kMissing : value / 32767.0);
        }
        text += base::AppendNmeaChecksum(sentence);
    }
    return text;
}

} // namespace datafiles

namespace datafiles {

std::string CQzFile::FormatNmeaInfo() const
{
    // Five characters from the fifth byte of the hardware block. One particular serial overrides
    // the file's type with 4.
    const std::string hardwareSerial(reinterpret_cast<const char*>(conf.Hardware().data()) + 4, 5);
    const int type = hardwareSerial == "ZT4QM" ? 4 : m_nFileType;
    return base::AppendNmeaChecksum(FormatText("$PVLMI,%d,%s,%u,%u,%.2f,%.2f,%d", type, NmeaHeadSerial(conf).c_str(),
                                               static_cast<unsigned>(m_nBeams), static_cast<unsigned>(m_nCells),
                                               m_dVerticalBlanking, m_dVerticalCellSize,
                                               static_cast<int>(plan[planning::kCoordinates])));
}

} // namespace datafiles
