/*
 * Turns binary profile records into text: a block of one sensor line and its cell lines, a CSV
 * line, and a short line of three velocities and six byte values. ProfileBlock and CsvLine check
 * that the record is long enough for its cells, then let LoadCells prepare speeds and directions
 * as text, which the second of them reuses for the same record. Cell columns, dates and times are
 * cached as well. Characters go through a raw pointer without bounds checks, so the room computed
 * beforehand must cover whatever is written.
 */
#include "datafiles/ProfileOutputs.h"

#include "base/Codecs.h"
#include "base/Seawater.h"
#include "base/TextFormat.h"
#include "datafiles/TextFormat.h"
#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "instrument/DataStructure.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

using instrument::ReadU16;

namespace datafiles {
namespace {

constexpr int kHighResolutionId = 0x2A;
constexpr int kAmplitudeOnlyId = 0x29;
constexpr size_t kAmplitudeWidth = 5;

int16_t S16(const uint8_t* r, int off)
{
    // The cast reads the word as two's complement: 0xFFFF becomes -1.
    return static_cast<int16_t>(ReadU16(r + off));
}

int RecordBytes(const uint8_t* r)
{
    // The length at offset 2 counts 16-bit words, so 60 there means 120 bytes.
    return 2 * ReadU16(r + 2);
}

// Writes month, day, year, hour, minute and second with a separator between them but none at the
// end, so that a caller can add a fraction of a second.
char* DateTo(char* p, const base::SYSTEMTIME& t, const std::string& sep)
{
    const auto separator = [&] { p = text::SeparatorTo(p, sep); };
    p = text::IntTo(p, t.wMonth, 2, 2);
    separator();
    p = text::IntTo(p, t.wDay, 2, 2);
    separator();
    p = text::IntTo(p, t.wYear, 4, 4);
    separator();
    p = text::IntTo(p, t.wHour, 2, 2);
    separator();
    p = text::IntTo(p, t.wMinute, 2, 2);
    separator();
    return text::IntTo(p, t.wSecond, 2, 2);
}

// Heading, pitch and roll, each followed by the separator.
char* AttitudeTo(char* p, const uint8_t* r, bool unsignedHeading, std::string_view sep)
{
    // The counts are tenths: 1234 prints as 123.4. Signed and unsigned heading differ from 32768
    // up, where the signed reading turns negative.
    p = text::FieldTo<1, 5>(p, unsignedHeading ? ReadU16(r + 18) : S16(r, 18));
    p = text::SeparatorTo(p, sep);
    p = text::FieldTo<1, 5>(p, S16(r, 20));
    p = text::SeparatorTo(p, sep);
    p = text::FieldTo<1, 5>(p, S16(r, 22));
    return text::SeparatorTo(p, sep);
}

// Eight '0'/'1' characters, the most significant bit first.
char* BinaryTo(char* p, unsigned value)
{
    // Bits above the eighth are ignored and no terminator is written: 5 gives "00000101".
    for (int bit = 7; bit >= 0; --bit)
        *p++ = (value >> bit) & 1 ? '1' : '0';
    return p;
}

// "%5.1f" of every amplitude count, made once; read eight characters at a time.
using AmplitudeTexts = std::array<std::array<char, 8>, 256>;
AmplitudeTexts MakeAmplitudeTexts()
{
    AmplitudeTexts t{};
    for (int a = 0; a < 256; ++a) {
        char field[text::kFieldRoom];
        // A count of 7 is passed as 70 tenths and becomes "  7.0"; 255 gives "255.0", which just
        // fills the width. The three bytes left in each entry stay zero.
        text::ScaledDigitsTo(field, a * 10LL, 1, static_cast<int>(kAmplitudeWidth));
        std::memcpy(t[static_cast<size_t>(a)].data(), field, kAmplitudeWidth);
    }
    return t;
}
const AmplitudeTexts kAmplitudeTexts = MakeAmplitudeTexts();

double RoundHalfAway(double v)
{
    // Adding 0.5 and taking the floor would move -2.5 to -2; mirroring negative values gives -3,
    // as far from zero as 2.5 goes.
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// The velocity count of value i of the record; these records carry
// amplitudes only, so no velocity to show.
int VelocityCount(const uint8_t* r, int id, int data, int i)
{
    // Values are stored beam after beam, two bytes each, so the callers pass i as beam * cells +
    // cell.
    return id == kAmplitudeOnlyId ? 0 : S16(r, data + 2 * i);
}

// "%7.3f" or "%7.4f" of a velocity count: the count's own digits when the
// precision is the scale's.
char* VelocityTo(char* p, int count, int decimals, int precision)
{
    // With unequal digits the number must be scaled to the asked precision: 12346 at four decimals
    // stands for 1.2346 but may be wanted with three.
    if (precision != decimals)
        return text::ScaledTo(p, count, decimals, 7, precision);
    if (decimals == 4)
        return text::CountTo<4>(p, count, 7);
    return text::FieldTo<3, 7>(p, count);
}

// The separators between the columns of a cell line.
struct OneCharSeparator {
    // Both separator types offer the same To, so CellLinesTo is compiled once for a plain
    // character store and once for text of any length.
    char c;
    char* To(char* p) const
    {
        *p = c;
        return p + 1;
    }
};
struct TextSeparator {
    std::string_view text;
    char* To(char* p) const { return text::SeparatorTo(p, text); }
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kAtanSteps = 32;

// atan2 within a few units in the last place of the C library's, with its
// sign: atan(t) = atan(k / 32) + atan(u), where |u| <= 1/64 keeps the series
// short.
double NearAtan2(double y, double x)
{
    // Filled on the first call and kept; the 33rd entry is atan(1), needed when both arguments are
    // equally large.
    static const auto atanOfSteps = [] {
        std::array<double, kAtanSteps + 1> a{};
        for (int k = 0; k <= kAtanSteps; ++k)
            a[static_cast<size_t>(k)] = std::atan(static_cast<double>(k) / kAtanSteps);
        return a;
    }();
    // The signs of random velocities would defeat branches: selects only.
    const double ay = std::fabs(y);
    const double ax = std::fabs(x);
    // Dividing the smaller by the larger keeps the quotient in 0-1, the range of the table; the
    // swap is undone below.
    const bool steep = ay > ax;
    const double low = std::min(ax, ay);
    const double high = std::max(ax, ay);
    // Any step near low / high will do; the float quotient is quicker. Kept
    // in 0-1 for 0 / 0 and for values that are no number.
    const float ratio = static_cast<float>(low) / std::max(static_cast<float>(high), FLT_MIN);
    // The order of arguments in max matters: for a quotient that is no number it returns its first
    // one, 0, so the index stays inside the table. For 1 / 3 the product is 10.67 and k becomes
    // 11.
    const int k = static_cast<int>(std::min(std::max(0.0f, ratio), 1.0f) * kAtanSteps + 0.5f);
    const double c = static_cast<double>(k) / kAtanSteps;
    // atan((t - c) / (1 + t c)) with t = low / high, in one division.
    const double u = (low - c * high) / (high + c * low);
    const double u2 = u * u;
    // The alternating series of atan up to u^9 / 9; for |u| <= 1/64 the next term is below 2^-69,
    // too small to show in a double.
    double a = atanOfSteps[static_cast<size_t>(k)] +
               u * (1 - u2 * (1.0 / 3 - u2 * (1.0 / 5 - u2 * (1.0 / 7 - u2 * (1.0 / 9)))));
    // Undoes the swap with atan(t) = pi/2 - atan(1/t). A negative x then mirrors the angle to pi -
    // a, and the sign of y comes last: for y = x = -1 the steps give pi/4, 3 pi/4 and -3 pi/4.
    const double steepSide = kPi / 2 - a;
    a = steep ? steepSide : a;
    const double backSide = kPi - a;
    a = x < 0 ? backSide : a;
    return std::copysign(a, y);
}

// True when "%.Nf" of `degrees` and of any value a rounding error of
// NearAtan2 away print alike: far enough from a tie of the last digit.
bool ClearOfTie(double degrees, int decimals)
{
    // With two decimals 45.125 scales to 4512.5, a tie, and gives false; 45.127 scales to 4512.7,
    // which is 0.2 away, and gives true.
    const double scaled = std::fabs(degrees) * text::kPower[decimals];
    const double whole = static_cast<double>(static_cast<long long>(scaled));
    return std::fabs(scaled - whole - 0.5) > text::kNearTie + 1e-9;
}

} // namespace

// Byte offset of the first velocity value, or of the first amplitude for kAmplitudeOnlyId, which
// falls to the default. The length checks and the readers of the cells share it, so they cannot
// disagree about the layout.
int ProfileDataStart(int id)
{
    switch (id) {
    case 0x21:
    case 0x28:
        return 30;
    case 0x2A:
    case 0x2B:
        return 54;
    default:
        return 118;
    }
}

double ProfileWriter::Blanking(int id) const
{
    const double angle = m_format.beamAngle;
    if (id == kHighResolutionId)
        return instrument::BeamToVerticalDigitsAt(angle, 3, m_format.blankingCm) * 0.01;
    // Rounds to steps of 0.05 m: 0.43 becomes 8.6 twentieths, then 9, then 0.45. The
    // high-resolution id above keeps its finer value.
    return RoundHalfAway(instrument::BeamToVerticalAt(angle, m_format.blankingCm * 0.01) * 20) / 20;
}

double ProfileWriter::CellSize(int id) const
{
    const double angle = m_format.beamAngle;
    return id == kHighResolutionId ? instrument::BeamToVerticalDigitsAt(angle, 3, m_format.cellSizeM)
                                   : instrument::BeamToVerticalAt(angle, m_format.cellSizeM);
}

// Distance of cell i along the vertical: cell number times cell size, plus the blanking unless
// cells are counted from zero. With size 0.5 and blanking 0.45, number 2 lies at 1.45.
double ProfileWriter::CellPosition(int id, int i) const
{
    const int n = CellNumber(i);
    return m_format.cellsFromZero ? n * CellSize(id) : n * CellSize(id) + Blanking(id);
}

namespace {
constexpr int kSecondsPerDay = 86400;
}

// One entry per second of the day. At 16 bytes the table takes 86400 * 16 = 1382400 bytes, and the
// assertion in the constructor guards that size.
struct LocaleTimes::Slot {
    uint8_t state; // kEmpty, kMaking or kMade, read and written atomically
    uint8_t length;
    char text[14]; // longer texts are made each time
};

namespace {
// kEmpty must stay 0: make_unique clears the slots, and that alone marks them as unused.
enum SlotState : uint8_t { kEmpty, kMaking, kMade };
}

LocaleTimes::LocaleTimes() : m_slots(std::make_unique<Slot[]>(kSecondsPerDay))
{
    static_assert(sizeof(Slot) == 16);
}

// Defined here, where Slot is a complete type, because freeing the array needs it.
LocaleTimes::~LocaleTimes() = default;

// Gives the locale's text for a time of day from a table that threads can share. The result points
// either into the table or into spare, so it must be used before spare changes again.
std::string_view LocaleTimes::Text(const base::SYSTEMTIME& t, std::string& spare)
{
    const base::CLocaleFormat& locale = base::GetLocaleFormat();
    // Values outside the clock would index past the table, so their text is made afresh. The last
    // valid time, 23:59:59, has index 86399.
    if (t.wHour >= 24 || t.wMinute >= 60 || t.wSecond >= 60) {
        spare = locale.Time(t);
        return spare;
    }
    Slot& slot = m_slots[(t.wHour * 60 + t.wMinute) * 60 + t.wSecond];
    std::atomic_ref<uint8_t> state(slot.state);
    // Acquire pairs with the release store below: whoever sees kMade also sees the finished text
    // and length.
    if (state.load(std::memory_order_acquire) == kMade)
        return {slot.text, slot.length};
    spare = locale.Time(t);
    uint8_t expected = kEmpty;
    // One thread wins the step from kEmpty to kMaking and fills the slot; others do not wait but
    // return their own spare. An empty or overlong text leaves the slot empty and is made again
    // next time.
    if (!spare.empty() && spare.size() <= sizeof slot.text &&
        state.compare_exchange_strong(expected, kMaking, std::memory_order_acquire)) {
        std::memcpy(slot.text, spare.data(), spare.size());
        slot.length = static_cast<uint8_t>(spare.size());
        state.store(kMade, std::memory_order_release);
    }
    return spare;
}

// Uses the caller's table if there is one, which must then outlive this writer; otherwise it makes
// its own. m_ownTimes has to be initialised before m_times, which takes its pointer.
ProfileWriter::ProfileWriter(const ProfileFormat& format, LocaleTimes* times)
    : m_format(format), m_ownTimes(times ? nullptr : std::make_unique<LocaleTimes>()),
      m_times(times ? times : m_ownTimes.get())
{
}

ProfileWriter::~ProfileWriter() = default;

void ProfileWriter::SetLayout(int beams, int cells)
{
    // Nothing cached is cleared here: GeometryFor compares the number of cells on its next call,
    // and LoadCells both numbers.
    m_format.beams = beams;
    m_format.cells = cells;
}

void ProfileWriter::SpeedDirection(int coordinateSystem, double first, double second, double& speed, double& direction)
{
    speed = 0;
    direction = 0;
    // In other coordinate systems the two components give no horizontal direction, so both results
    // stay 0.
    if (coordinateSystem != 0 && coordinateSystem != 1)
        return;
    speed = std::sqrt(first * first + second * second);
    if (first == 0 && second == 0)
        return;
    // With first as the sine side the angle runs from the second axis towards the first: (0, 1)
    // gives 0, (1, 0) gives 90, and (-1, 0) gives -90, turned to 270 below.
    direction = std::atan2(first, second) * 57.29577951308232;
    if (direction < 0)
        direction += 360;
}

// Keeps the number and position columns that open each cell line, as they are the same for record
// after record. They are rebuilt when the id or the number of cells changes; the returned
// reference is to the cached member itself.
const ProfileWriter::Geometry& ProfileWriter::GeometryFor(int id)
{
    if (m_geometry.id == id && m_geometry.cells == m_format.cells)
        return m_geometry;
    m_geometry.id = id;
    m_geometry.cells = m_format.cells;
    Texts& columns = m_geometry.columns;
    columns.buffer.clear();
    // One more start than cells: the text of cell i runs from start[i] to start[i + 1], without a
    // terminator.
    columns.start.assign(1, 0);
    m_geometry.widest = 0;
    for (int i = 0; i < m_format.cells; ++i) {
        std::string column;
        text::Int(column, CellNumber(i), 3);
        column += m_format.separator;
        text::Fixed(column, CellPosition(id, i), id == kHighResolutionId ? 7 : 6, id == kHighResolutionId ? 3 : 2);
        m_geometry.widest = std::max(m_geometry.widest, column.size());
        columns.buffer.insert(columns.buffer.end(), column.begin(), column.end());
        columns.start.push_back(static_cast<uint32_t>(columns.buffer.size()));
    }
    // Room behind the last column for CopyPadded; these bytes belong to no cell.
    columns.buffer.resize(columns.buffer.size() + text::kCopyStep);
    return m_geometry;
}

char* ProfileWriter::AnalogValueTo(char* p, int raw, double temperature, int input) const
{
    // Scaling needs both converters, even for one input; otherwise the raw count is printed in the
    // same width.
    if (m_format.analogScaling && m_format.analog[0] && m_format.analog[1])
        return text::FixedTo(p, m_format.analog[input]->Convert(raw, temperature, m_format.salinity), 5, 1);
    return text::FieldTo<0, 5>(p, raw);
}

size_t ProfileWriter::SensorRoom() const
{
    // Fewer than 40 fields and separators, each at most this long.
    return 40 * (text::kFieldRoom + std::max(m_format.separator.size(), m_format.csvSeparator.size()));
}

// Appends the sensor fields without a line end. It works in the member m_sensorBuffer although it
// is const, so two threads must not share one writer.
void ProfileWriter::SensorLine(std::string& out, const base::SYSTEMTIME& t, const uint8_t* r, int burst,
                               int ensemble) const
{
    m_sensorBuffer.resize(SensorRoom());
    const char* end = SensorLineTo(m_sensorBuffer.data(), t, r, burst, ensemble);
    out.append(m_sensorBuffer.data(), static_cast<size_t>(end - m_sensorBuffer.data()));
}

// Writes the sensor fields at p and returns the end, with no separator after the last field. The
// caller provides SensorRoom() bytes. The high-resolution id has its own field offsets and returns
// early; the rest of the method serves the other ids.
char* ProfileWriter::SensorLineTo(char* p, const base::SYSTEMTIME& t, const uint8_t* r, int burst, int ensemble) const
{
    const std::string& sep = m_format.separator;
    const auto separator = [&] { p = text::SeparatorTo(p, sep); };
    const int id = r[1];
    const double temperature = S16(r, 28) * 0.01;
    const auto attitude = [&](bool unsignedHeading) { p = AttitudeTo(p, r, unsignedHeading, sep); };
    // Error and status codes, then the battery.
    const auto codes = [&](int errorOffset) {
        p = BinaryTo(p, ReadU16(r + errorOffset) & 0xFF);
        separator();
        p = BinaryTo(p, r[25]);
        separator();
        p = text::FieldTo<1, 5>(p, ReadU16(r + 14));
        separator();
    };
    p = DateTo(p, t, sep);

    if (id == kHighResolutionId) {
        *p++ = '.';
        // Milliseconds join the seconds as three digits, so 50 is written as ".050". They occupy
        // offset 10, which is why the error code is read from 12 for this id and from 10 for the
        // others.
        p = text::IntTo(p, ReadU16(r + 10), 3, 3);
        separator();
        // The burst number is counted from 0 by the caller and printed from 1.
        p = text::FieldTo<0, 5>(p, burst + 1LL);
        separator();
        p = text::FieldTo<0, 5>(p, ensemble);
        separator();
        codes(12);
        p = text::FieldTo<1, 6>(p, ReadU16(r + 16));
        separator();
        attitude(true);
        // Pressure is a 24-bit count with its high byte apart: 1 at offset 24 and 34464 at 26 make
        // 100000, printed as 100.000.
        p = text::FieldTo<3, 7>(p, static_cast<long long>(r[24]) * 65536 + ReadU16(r + 26));
        separator();
        p = text::FieldTo<2, 6>(p, S16(r, 28));
        separator();
        p = AnalogValueTo(p, ReadU16(r + 30), temperature, 0);
        separator();
        return AnalogValueTo(p, ReadU16(r + 32), temperature, 1);
    }

    separator();
    codes(10);
    long long fullPressure = static_cast<long long>(r[24]) * 65536 + ReadU16(r + 26);
    // In distance mode these bytes hold no pressure, so a computed sound speed must not depend on
    // them; they are printed as two separate fields further down.
    if (m_format.distanceMode)
        fullPressure = 0;
    int analog2 = 0;
    // The word at 16 is either the second analog input or the sound speed. When it is the input,
    // the speed comes from the setting or is computed from salinity, temperature and pressure;
    // otherwise the second input prints as 0.
    if (m_format.analogInput2) {
        analog2 = ReadU16(r + 16);
        const double speed = m_format.fixedSoundSpeed
                                 ? m_format.soundSpeed
                                 : base::SoundSpeed(m_format.salinity, temperature, fullPressure * 0.001);
        p = text::FixedTo(p, speed, 6, 1);
    } else {
        p = text::FieldTo<1, 6>(p, ReadU16(r + 16));
    }
    separator();
    attitude(false);
    if (m_format.distanceMode) {
        p = text::FieldTo<3, 7>(p, ReadU16(r + 26));
        separator();
        p = text::FieldTo<0, 5>(p, r[24]);
    } else {
        p = text::FieldTo<3, 7>(p, fullPressure);
    }
    separator();
    p = text::FieldTo<2, 6>(p, S16(r, 28));
    separator();
    p = AnalogValueTo(p, ReadU16(r + 12), temperature, 0);
    separator();
    p = AnalogValueTo(p, analog2, temperature, 1);

    // The fields below reach up to byte 117, which the length test covers before anything there is
    // read.
    if (id == 0x20 && RecordBytes(r) >= 120) {
        if (ReadU16(r + 30) == 1) {
            *p++ = ' ';
            p = text::IntTo(p, static_cast<int32_t>(instrument::ReadU32(r + 32)), 8);
            separator();
            *p++ = ' ';
            p = text::IntTo(p, static_cast<int32_t>(instrument::ReadU32(r + 36)), 8);
            separator();
            // This value is whole and gets a decimal for show, so 12 prints as 12.0; in the loop
            // that follows 12 is tenths and prints as 1.2.
            p = text::FixedTo(p, S16(r, 40), 6, 1);
            for (int off : {42, 44, 46, 48}) {
                separator();
                p = text::ScaledTo(p, S16(r, off), 1, 6, 1);
            }
            separator();
            p = text::ScaledTo(p, S16(r, 50), 2, 6, 2);
        }
        if (m_format.production && m_format.rawPressureHead) {
            for (int off : {110, 112, 114}) {
                *p++ = ' ';
                p = text::IntTo(p, ReadU16(r + off), 8);
                separator();
            }
            *p++ = ' ';
            p = text::ScaledTo(p, S16(r, 116), 2, 8, 2);
        }
    }
    return p;
}

namespace {

// The direction of NearAtan2 in 0-360 degrees, without a branch: a random
// sign would cost more than the whole sum. Not a number for 0, 0.
double NearDirection(double first, double second)
{
    const double direction = NearAtan2(first, second) * kDegreesPerRadian;
    // Worked out whether needed or not and then selected: -90 becomes 270 without a jump that
    // depends on the sign.
    const double turned = direction + 360;
    return direction < 0 ? turned : direction;
}

// The C library's direction where NearDirection's last digit is a near thing.
double CheckedDirection(double near, double first, double second, int decimals)
{
    // Must come first: near is not a number here, and ClearOfTie would convert it to an integer.
    if (first == 0 && second == 0)
        return 0;
    // The range keeps the index into text::kPower valid; other precisions take the slower exact
    // way.
    if (decimals >= 0 && decimals <= 4 && ClearOfTie(near, decimals))
        return near;
    double speed = 0;
    double direction = 0;
    // Coordinate system 0 is passed because SpeedDirection leaves the direction at 0 for systems
    // other than 0 and 1.
    ProfileWriter::SpeedDirection(0, first, second, speed, direction);
    return direction;
}

} // namespace

// Takes the same two steps as LoadCells, so with two decimals a direction asked for here prints
// like the one in the cell lines.
double ProfileWriter::Direction(double first, double second, int decimals)
{
    return CheckedDirection(NearDirection(first, second), first, second, decimals);
}

// Prepares the speed and direction texts of a record's cells for CellLinesTo and CsvLine. The
// caller must have checked that the record holds them, since nothing is checked here.
void ProfileWriter::LoadCells(const uint8_t* r)
{
    const size_t size = static_cast<size_t>(RecordBytes(r));
    // The whole record is compared, not its address, since a caller may reuse one buffer for the
    // next record. The sizes are compared first because memcmp reads size bytes from both sides.
    if (m_loadedBeams == m_format.beams && m_loadedCells == m_format.cells && m_loaded.size() == size &&
        std::memcmp(m_loaded.data(), r, size) == 0)
        return;
    m_loaded.assign(r, r + size);
    m_loadedBeams = m_format.beams;
    m_loadedCells = m_format.cells;

    const int id = r[1];
    const int beams = m_format.beams;
    const int cells = m_format.cells;
    const bool fine = id == kHighResolutionId && m_format.fineVelocity;
    const bool horizontal = m_format.coordinateSystem == 0 || m_format.coordinateSystem == 1;
    const int data = ProfileDataStart(id);
    // With 20 cells, beam 1 and cell 3 give value 23, which lies 46 bytes after the start of the
    // data.
    const auto count = [&](int b, int c) { return VelocityCount(r, id, data, b * cells + c); };
    const auto n = static_cast<size_t>(cells);

    // Speeds and directions first: the cells do not wait on each other.
    m_speedValues.assign(n, 0.0);
    // These zeros are what gets printed when the coordinate system has no horizontal components.
    m_directionValues.assign(n, 0.0);
    if (horizontal && beams >= 1) {
        const double scale = m_format.velocityScale;
        const auto components = [&](int c) {
            // With a single beam the second component counts as 0.
            return std::pair{count(0, c) * scale, beams >= 2 ? count(1, c) * scale : 0.0};
        };
        // The near directions of all cells first, each free of the others,
        // then the few near a rounding tie checked.
        for (int c = 0; c < cells; ++c) {
            const auto [first, second] = components(c);
            m_speedValues[static_cast<size_t>(c)] = std::sqrt(first * first + second * second);
            // Two zero components leave a value here that is not a number; the second loop
            // replaces it with 0.
            m_directionValues[static_cast<size_t>(c)] = NearDirection(first, second);
        }
        for (int c = 0; c < cells; ++c) {
            const auto [first, second] = components(c);
            double& direction = m_directionValues[static_cast<size_t>(c)];
            // The 2 must match the decimals of the direction text written below, or the check
            // would look at the wrong digit.
            direction = CheckedDirection(direction, first, second, 2);
        }
    }

    // Every field is written in place; the buffers only ever grow.
    const auto prepare = [n](Texts& t, size_t perCell) -> char* {
        // A full kFieldRoom per cell means that the unchecked writes below cannot outrun the
        // buffer, however long a field gets within that limit.
        const size_t room = n * perCell + text::kFieldRoom + text::kCopyStep;
        if (t.buffer.size() < room)
            t.buffer.resize(room);
        t.start.resize(n + 1);
        t.start[0] = 0;
        return t.buffer.data();
    };
    char* const speedStart = prepare(m_speeds, text::kFieldRoom);
    // Resizing the directions does not move the speeds, as they are separate buffers; speedStart
    // stays valid.
    char* const directionStart = prepare(m_directions, text::kFieldRoom);
    char* s = speedStart;
    char* d = directionStart;
    for (int c = 0; c < cells; ++c) {
        const auto cell = static_cast<size_t>(c);
        s = fine ? text::FixedTo<4, 7>(s, m_speedValues[cell]) : text::FixedTo<3, 7>(s, m_speedValues[cell]);
        d = text::FixedTo<2, 7>(d, m_directionValues[cell]);
        // The end of one text is the start of the next, so the offsets have to be set in cell
        // order.
        m_speeds.start[cell + 1] = static_cast<uint32_t>(s - speedStart);
        m_directions.start[cell + 1] = static_cast<uint32_t>(d - directionStart);
    }
}

// The view may point into m_timeText, which the next call can overwrite.
std::string_view ProfileWriter::LocaleTime(const base::SYSTEMTIME& t)
{
    // A time's text depends on nothing else: each second of the day is made once.
    return m_times->Text(t, m_timeText);
}

std::string_view ProfileWriter::LocaleDate(const base::SYSTEMTIME& t)
{
    // Month stays below 13 and day below 32, so two dates cannot share a key: 17 May 2024 gives
    // (2024 * 13 + 5) * 32 + 17 = 842161. Records mostly follow each other within a day, so one
    // remembered text is enough.
    const int dateKey = (t.wYear * 13 + t.wMonth) * 32 + t.wDay;
    if (dateKey != m_dateKey) {
        m_dateKey = dateKey;
        m_dateText = base::GetLocaleFormat().ShortDate(t);
    }
    return m_dateText;
}

// Appends one sensor line, extended by the numbers of beams and cells, and then a line per cell.
// GeometryFor and LoadCells run before CellLinesTo, which reads their results.
void ProfileWriter::ProfileBlock(std::string& out, const uint8_t* r, int burst, int ensemble)
{
    base::SYSTEMTIME t{};
    instrument::BcdClockToSystemTime(0, t, r + 4);
    const std::string& sep = m_format.separator;
    const std::string& lineEnd = m_format.lineEnd;
    const int id = r[1];
    const int beams = m_format.beams;
    const int cells = m_format.cells;
    const int n = beams * cells;
    // A record shorter than its layout writes no cell lines rather than read
    // past its end.
    const int arrays = id == kAmplitudeOnlyId ? 1 : (id == kHighResolutionId ? 4 : 3);
    // A value takes two bytes of velocity, one of amplitude and, for the high-resolution id, one
    // of correlation; two more bytes follow the arrays. Three beams of 20 cells at that id need 54
    // + 4 * 60 + 2 = 296 bytes.
    const bool fits = ProfileDataStart(id) + arrays * n + 2 <= RecordBytes(r);
    const Geometry* g = fits ? &GeometryFor(id) : nullptr;
    if (fits)
        LoadCells(r);

    // The whole block is written in place, then appended at once.
    const size_t widestVelocities = static_cast<size_t>(beams) * (sep.size() + text::kFieldRoom);
    // The 2 * beams fields are amplitudes and correlations; the 8 are the speed, the direction and
    // six zero columns. Eight bytes per field also cover the full copy of an amplitude text. A new
    // column in CellLinesTo needs its room added here.
    const size_t perLine = (g ? g->widest : 0) + widestVelocities +
                           static_cast<size_t>(2 * beams + 8) * (sep.size() + 8) + 2 * text::kFieldRoom +
                           lineEnd.size() + text::kCopyStep;
    const size_t room = SensorRoom() + 3 * text::kFieldRoom + (fits ? static_cast<size_t>(cells) * perLine : 0);
    if (m_lineBuffer.size() < room)
        m_lineBuffer.resize(room);
    // Taken after the resize, which may move the buffer.
    char* const first = m_lineBuffer.data();
    char* p = SensorLineTo(first, t, r, burst, ensemble);
    p = text::SeparatorTo(p, sep);
    p = text::IntTo(p, beams, 1);
    p = text::SeparatorTo(p, sep);
    p = text::IntTo(p, cells, 3);
    p = text::SeparatorTo(p, lineEnd);
    if (fits) {
        // The usual one-character separator and millimetre velocities get
        // a loop of their own: the cell lines are most of the run's work.
        const bool oneChar = sep.size() == 1;
        // The amplitude-only id is kept out because the quick loop reads velocities straight from
        // the record, and such a record has none.
        const bool millimetres = VelocityDecimals() == 3 && VelocityPrecision(id) == 3 && id != kAmplitudeOnlyId;
        if (oneChar && millimetres)
            p = CellLinesTo<true>(p, r, *g, OneCharSeparator{sep[0]});
        else if (oneChar)
            p = CellLinesTo<false>(p, r, *g, OneCharSeparator{sep[0]});
        else
            p = CellLinesTo<false>(p, r, *g, TextSeparator{sep});
    }
    out.append(first, static_cast<size_t>(p - first));
}

int ProfileWriter::VelocityDecimals() const
{
    // Tells a scale of 0.0001 from one of 0.001 by a limit between them, since comparing decimal
    // fractions for equality would be unreliable.
    return m_format.velocityScale < 0.0005 ? 4 : 3;
}

int ProfileWriter::VelocityPrecision(int id) const
{
    // Digits to print, which may differ from the digits the count carries; VelocityTo deals with
    // the difference.
    return id == kHighResolutionId && m_format.fineVelocity ? 4 : 3;
}

// Writes the cell lines from the record and the texts prepared by GeometryFor and LoadCells, which
// must belong to this same record. The template arguments take the choice of number format and
// separator out of the inner loops.
template <bool Millimetres, class Separator>
char* ProfileWriter::CellLinesTo(char* p, const uint8_t* r, const Geometry& g, const Separator& sep) const
{
    const std::string_view lineEnd = m_format.lineEnd;
    const int id = r[1];
    const int beams = m_format.beams;
    const int cells = m_format.cells;
    const int n = beams * cells;
    const bool hr = id == kHighResolutionId;
    const int data = ProfileDataStart(id);
    const int decimals = VelocityDecimals();
    const int precision = VelocityPrecision(id);
    // Amplitudes follow the velocities: for data at 118 and three beams of 20 cells they begin at
    // 118 + 120 = 238.
    const int amplitudes = data + (id == kAmplitudeOnlyId ? 0 : 2 * n);
    const auto amplitude = [&](uint8_t value) {
        p = sep.To(p);
        // Eight bytes are copied as one fixed-size move, but p advances by five; the next field
        // overwrites the three zero bytes.
        std::memcpy(p, kAmplitudeTexts[value].data(), 8);
        p += kAmplitudeWidth;
    };
    for (int c = 0; c < cells; ++c) {
        const auto cell = static_cast<size_t>(c);
        p = text::CopyPadded(p, g.columns[cell]);
        for (int b = 0; b < beams; ++b) {
            p = sep.To(p);
            if constexpr (Millimetres)
                p = text::FieldTo<3, 7>(p, S16(r, data + 2 * (b * cells + c)));
            else
                p = VelocityTo(p, VelocityCount(r, id, data, b * cells + c), decimals, precision);
        }
        for (int b = 0; b < beams; ++b)
            amplitude(r[amplitudes + b * cells + c]);
        // Correlations are a further array of n bytes behind the amplitudes and are printed in the
        // same form.
        if (hr) {
            for (int b = 0; b < beams; ++b)
                amplitude(r[amplitudes + n + b * cells + c]);
        }
        p = sep.To(p);
        p = text::CopyPadded(p, m_speeds[cell]);
        p = sep.To(p);
        p = text::CopyPadded(p, m_directions[cell]);
        if (hr) {
            // Lines of this id carry six more columns, filled with a plain 0.
            for (int k = 0; k < 6; ++k) {
                p = sep.To(p);
                *p++ = '0';
            }
        }
        p = text::SeparatorTo(p, lineEnd);
    }
    return p;
}

// Appends one comma-style line for a record, preceded on request by the column names. A record too
// short for its cells still gets its date and sensor columns.
void ProfileWriter::CsvLine(std::string& out, const base::SYSTEMTIME& t, const uint8_t* r, bool withHeader)
{
    const std::string& sep = m_format.csvSeparator;
    const int id = r[1];
    const bool hr = id == kHighResolutionId;
    // Each item is followed by the separator; the last one is taken off again.
    const auto endLine = [&] {
        // The comparison makes sure that it is really a separator that is cut off, not the end of
        // an item.
        if (out.size() >= sep.size() && out.compare(out.size() - sep.size(), sep.size(), sep) == 0)
            out.resize(out.size() - sep.size());
        out += m_format.lineEnd;
    };
    if (withHeader) {
        for (const char* item :
             {"DateTime", "Battery", "Heading", "Pitch", "Roll", "Pressure", "Temperature", "AnalogIn1", "AnalogIn2"}) {
            out += item;
            out += sep;
        }
        char item[64];
        for (int i = 0; i < m_format.cells; ++i) {
            const double position = CellPosition(id, i);
            // Columns are numbered from 1 whatever CellNumber says; a first cell at 1.45 m is
            // named "Speed#1(1.45m)". snprintf cuts an overlong name instead of overrunning item.
            std::snprintf(item, sizeof item, hr ? "Speed#%d(%.3fm)" : "Speed#%d(%.2fm)", i + 1, position);
            out += item;
            out += sep;
            std::snprintf(item, sizeof item, hr ? "Dir#%d(%.3fm)" : "Dir#%d(%.2fm)", i + 1, position);
            out += item;
            out += sep;
        }
        endLine();
    }

    const int n = m_format.beams * m_format.cells;
    const int arrays = id == kAmplitudeOnlyId ? 1 : (hr ? 4 : 3);
    const bool fits = ProfileDataStart(id) + arrays * n + 2 <= RecordBytes(r);
    // Costs only a comparison when ProfileBlock has just handled the same record.
    if (fits)
        LoadCells(r);
    const std::string_view date = LocaleDate(t);
    const std::string_view time = LocaleTime(t);
    const size_t perCell = 2 * (text::kFieldRoom + sep.size());
    const size_t room = date.size() + time.size() + SensorRoom() +
                        (fits ? static_cast<size_t>(m_format.cells) * perCell : 0) + text::kCopyStep;
    if (m_lineBuffer.size() < room)
        m_lineBuffer.resize(room);
    char* const first = m_lineBuffer.data();
    char* p = std::copy(date.begin(), date.end(), first);
    *p++ = ' ';
    // Date and time are joined by a blank, not the separator, because they share the DateTime
    // column.
    p = std::copy(time.begin(), time.end(), p);
    const auto separator = [&] { p = text::SeparatorTo(p, sep); };
    separator();
    const double temperature = S16(r, 28) * 0.01;
    p = text::FieldTo<1, 5>(p, ReadU16(r + 14));
    separator();
    // AttitudeTo ends with a separator of its own, so none is added here.
    p = AttitudeTo(p, r, hr, sep);
    // In distance mode the byte at 24 is a value of its own and must not be added in as the high
    // part of a pressure.
    if (m_format.distanceMode && !hr)
        p = text::FieldTo<3, 7>(p, ReadU16(r + 26));
    else
        p = text::FieldTo<3, 7>(p, static_cast<long long>(r[24]) * 65536 + ReadU16(r + 26));
    separator();
    p = text::FieldTo<2, 6>(p, S16(r, 28));
    separator();
    p = AnalogValueTo(p, ReadU16(r + (hr ? 30 : 12)), temperature, 0);
    separator();
    // Without a second analog input the word at 16 is the sound speed, so 0 is printed in its
    // place.
    p = AnalogValueTo(p, hr ? ReadU16(r + 32) : (m_format.analogInput2 ? ReadU16(r + 16) : 0), temperature, 1);
    separator();
    if (fits) {
        for (int c = 0; c < m_format.cells; ++c) {
            const auto cell = static_cast<size_t>(c);
            p = text::CopyPadded(p, m_speeds[cell]);
            separator();
            p = text::CopyPadded(p, m_directions[cell]);
            separator();
        }
    }
    // The last separator gives way to the line end.
    if (static_cast<size_t>(p - first) >= sep.size())
        p -= sep.size();
    out.append(first, static_cast<size_t>(p - first));
    out += m_format.lineEnd;
}

// Appends the date with milliseconds, three signed velocities from offsets 36 to 40 and six byte
// values from 42 to 47. The caller must make sure that the record has at least 48 bytes.
void ProfileWriter::Hr2Line(std::string& out, const base::SYSTEMTIME& t, const uint8_t* r) const
{
    const std::string& sep = m_format.separator;
    const bool fine = m_format.fineVelocity;
    const int decimals = VelocityDecimals();
    char date[8 * text::kFieldRoom];
    out.append(date, static_cast<size_t>(DateTo(date, t, sep) - date));
    out += '.';
    text::Int(out, ReadU16(r + 10), 3, 3);
    for (int off : {36, 38, 40}) {
        out += sep;
        text::Scaled(out, S16(r, off), decimals, 8, fine ? 4 : 3);
    }
    for (int off = 42; off <= 47; ++off) {
        out += sep;
        text::Int(out, r[off], 5);
    }
    // A bare line feed, unlike the m_format.lineEnd used by ProfileBlock and CsvLine;
    // OutputFile::Write expands it in text mode, WriteAsIs does not.
    out += '\n';
}

} // namespace datafiles
