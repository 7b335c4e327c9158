// The lines of single-point current meters.
#include "datafiles/FamilyLines.h"

#include "base/Seawater.h"
#include "datafiles/LineFields.h"
#include "datafiles/QzFile.h"

#include <algorithm>
#include <cmath>

namespace datafiles {
namespace {

using lines::BinaryText;
using lines::Fields;

// A bit of the record's error word; the one below belongs to user word 68.
constexpr int kConductivityValid = 0x100;
constexpr int kSondeAttached = 0x1000;

// Where the fields of the two record kinds differ.
struct PointLayout {
    // With three beams and 30 here, velocities are at 30, 32 and 34, amplitudes at 36 to 38.
    size_t velocities; // velocity 1, then the other beams and the amplitudes
    bool burst;
};

// A and B have a sound speed of their own, A and C the conductivity form, D neither; the choice
// sets which columns a line has.
enum class Layout { A, B, C, D };

// A head whose velocities were computed with a sound speed of its own.
bool UsesOwnSoundSpeed(const instrument::CQzConf& conf)
{
    const std::string serial = conf.GetHeadSerial();
    if (conf.GetInstrumentType() == 0)
        return serial.size() > 2 && serial[2] == 'L';
    if (conf.GetInstrumentType() == 2)
        return serial.rfind("A3P", 0) == 0 || serial.rfind("A6P", 0) == 0 || serial.rfind("H6P", 0) == 0;
    return false;
}

// Seconds with quarter-second stamps: records inside one second count on
// by 250 ms.
int QuarterMilliseconds(CQzFile& file, int second)
{
    // Gives 0, 250, 500 and 750 for four records in one second, then 0 again. The count lives in
    // `file` and moves on with each call, so one line must call this just once.
    if (second != file.m_nLastPointSecond)
        file.m_nPointMilliseconds = 0;
    const int milliseconds = file.m_nPointMilliseconds;
    file.m_nLastPointSecond = second;
    file.m_nPointMilliseconds = (file.m_nPointMilliseconds + 250) % 1000;
    return milliseconds;
}

// Decodes the values first and appends afterwards, because the conductivity form can still replace
// the temperature and sound speed that later columns and calculations use.
std::string PointLine(CQzFile& file, const LineArgs& args, const PointLayout& at)
{
    const Fields r(args.record, args.size);
    const planning::CConfig& plan = file.plan;
    const std::string& sep = file.m_strBlank;
    // The arrays hold three beams; missing ones stay 0 and still get their columns.
    const int beams = std::clamp(file.m_nBeams, 1, 3);
    const bool sonde = file.conf.GetUserWord(68) & kSondeAttached;
    const double salinity = plan[planning::kSalinity];
    const bool fixedSoundSpeed = plan[planning::kSoundSpeedFixed] == 1;

    // Velocities (always 0.001 m/s) and amplitudes by the beam count.
    double velocity[3] = {0, 0, 0};
    double amplitude[3] = {0, 0, 0};
    for (int b = 0; b < beams; ++b) {
        velocity[b] = r.S16(at.velocities + 2 * static_cast<size_t>(b)) * 0.001;
        amplitude[b] = r.U8(at.velocities + 2 * static_cast<size_t>(beams) + static_cast<size_t>(b));
    }
    const double pressure = (r.U8(24) * 65536 + r.U16(26)) * 0.001;
    double temperature = r.S16(28) * 0.01;

    double soundSpeed = 0;
    double analog2 = 0;
    // The word at 16 has several uses. A burst record has its sound speed at 30 and an analog
    // count at 16; a point record has the count there when user word 70 has a bit of 0x222, and
    // then takes the sound speed from the plan or computes it; otherwise the word is the sound
    // speed in tenths.
    if (at.burst) {
        soundSpeed = r.U16(30) * 0.1;
        analog2 = r.U16(16);
    } else if (file.conf.GetUserWord(70) & 0x222) {
        soundSpeed = fixedSoundSpeed ? static_cast<double>(plan[planning::kSoundSpeed])
                                     : base::SoundSpeed(salinity, temperature, pressure);
        analog2 = r.U16(16);
    } else {
        soundSpeed = r.U16(16) * 0.1;
    }

    const double errorWord = r.U16(10);
    const bool conductivityForm = (file.conf.GetUserWord(58) & 0x200) && (at.burst || r.U8(1) == 1);
    double conductivity = 0;
    // The finite test guards the cast, which is undefined for NaN. When the bit is set, words are
    // read anew: 25000 at 28 becomes 15.0 and 35000 at 16 becomes 3.5. Sound speed follows last,
    // as it needs the new temperature. When the bit is clear, the form stays and conductivity
    // prints as 0.
    if (conductivityForm && std::isfinite(errorWord) && (static_cast<int>(errorWord) & kConductivityValid)) {
        temperature = (r.U16(28) - 10000) * 0.001;
        conductivity = r.U16(16) * 0.0001;
        soundSpeed = base::SoundSpeed(salinity, temperature, pressure);
    }

    const bool ownSoundSpeed = UsesOwnSoundSpeed(file.conf);
    double usedSoundSpeed = 0;
    double factor = 1;
    if (ownSoundSpeed) {
        if (fixedSoundSpeed) {
            usedSoundSpeed = plan[planning::kSoundSpeed];
        } else {
            usedSoundSpeed = base::SoundSpeed(file.conf.GetUserWord(74) * 0.1, temperature, pressure);
            // Velocity scales with sound speed: 1500 in the record and 1515 computed give 1.01. A
            // fixed speed leaves the factor at 1, and the test above prevents a division by zero.
            if (usedSoundSpeed > 0 && soundSpeed > 0)
                factor = usedSoundSpeed / soundSpeed;
        }
    }
    const Layout layout =
        ownSoundSpeed ? (conductivityForm ? Layout::A : Layout::B) : (conductivityForm ? Layout::C : Layout::D);
    const bool withConductivity = layout == Layout::A || layout == Layout::C;

    double speed = 0;
    double direction = 0;
    // Uses the unscaled velocities; a common factor leaves the direction alone and is applied to
    // the speed when it is printed.
    ProfileWriter::SpeedDirection(plan[planning::kCoordinates], velocity[0], velocity[1], speed, direction);

    std::string line = lines::NewLine();
    const base::SYSTEMTIME& t = args.time;
    if (file.m_bSinglePointVariant)
        lines::DateWithMilliseconds(line, t, QuarterMilliseconds(file, t.wSecond), sep);
    else
        lines::Date(line, t, sep);
    if (at.burst) {
        lines::Int(line, sep, args.burst, 5);
        lines::Int(line, sep, args.sample, 5);
    }

    line += sep;
    line += BinaryText(errorWord);
    line += sep;
    const double high = std::isfinite(errorWord) ? static_cast<int>(errorWord) >> 8 : 0;
    // Joins the high byte of the error word with the byte at 25 and drops the first five
    // characters.
    if (withConductivity)
        line += (BinaryText(high) + BinaryText(r.U8(25))).substr(5);
    else if (layout == Layout::D && sonde)
        line += BinaryText(high) + BinaryText(r.U8(25));
    else
        line += BinaryText(r.U8(25));

    for (double v : velocity)
        lines::Fixed(line, sep, v * factor, 8, 3);
    for (double a : amplitude)
        lines::Int(line, sep, a, 5);
    lines::Fixed(line, sep, r.U16(14) * 0.1, 5, 1);
    lines::Fixed(line, sep, soundSpeed, 6, 1);
    if (ownSoundSpeed)
        lines::Fixed(line, sep, usedSoundSpeed, 6, 1);
    for (size_t offset : {18, 20, 22})
        lines::Fixed(line, sep, r.S16(offset) * 0.1, 5, 1);
    lines::Fixed(line, sep, pressure, 7, 3);
    if (ownSoundSpeed)
        lines::Fixed(line, sep, base::DepthFromPressure(pressure, 0), 7, 3);
    if (layout == Layout::C)
        lines::Fixed(line, sep, temperature, 7, 3);
    else
        lines::Fixed(line, sep, temperature, 6, 2);

    const auto analog = [&](double count, int input) {
        const records::CAnalogInput* scaled = file.m_pAnalog[input];
        // Without conductivity two analog columns are printed, and scaling needs both inputs set
        // up, or both stay raw counts; with it only input 0 is printed.
        const bool haveScaling = file.m_bAnalogScaling && file.m_pAnalog[0] && (withConductivity || file.m_pAnalog[1]);
        if (haveScaling && scaled && std::isfinite(count))
            lines::Fixed(line, sep, scaled->Convert(count, temperature, salinity), 5, 1);
        else
            lines::Int(line, sep, count, 5);
    };
    analog(r.U16(12), 0);
    if (withConductivity) {
        lines::Fixed(line, sep, conductivity, 8, 4);
        lines::Fixed(line, sep, base::Salinity(conductivity * 10, temperature, pressure), 8, 3);
    } else {
        analog(analog2, 1);
    }
    lines::Fixed(line, sep, speed * factor, 8, 3);
    lines::Fixed(line, sep, direction, 8, 2);
    if (at.burst)
        for (size_t offset : {34, 36, 38})
            lines::Int(line, sep, r.S16(offset), 5);

    if (layout == Layout::D && sonde) {
        // A burst record keeps velocities where a point record keeps the sonde.
        const auto sondeValue = [&](size_t offset) { return at.burst ? lines::kNone : r.F32(offset); };
        lines::Fixed(line, sep, sondeValue(42), 6, 2);
        lines::Fixed(line, sep, sondeValue(48), 5, 2);
        lines::Fixed(line, sep, sondeValue(54), 6, 1);
        lines::Fixed(line, sep, sondeValue(60), 8, 4);
    }
    line += '\n';
    return line;
}

} // namespace

std::string FormatPointLine(CQzFile& file, const LineArgs& args)
{
    return PointLine(file, args, {30, false});
}

std::string FormatBurstPointLine(CQzFile& file, const LineArgs& args)
{
    return PointLine(file, args, {40, true});
}

} // namespace datafiles
