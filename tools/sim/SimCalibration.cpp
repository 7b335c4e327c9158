// The sensors the calibrations read, and "OS", the separate pressure offset.
#include "tools/sim/SimCore.h"

#include "instrument/DataStructure.h"

#include <algorithm>
#include <cmath>

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

namespace {

constexpr size_t kSensorRecordSize = 32;
constexpr double kAtmosphere = 10.0; // dbar, which the separate offset takes away
constexpr uint16_t kFactoryOffsetWord = 0x3333;
constexpr int64_t kLargestPressure = 0xFFFFFF; // three bytes of thousandths

// The shift binds tighter than the `&`, so this is bit 10 of the word: 0x0400 gives true. The same
// bit tells "HC" that an extended head block follows.
bool HasSeparateOffset(const CQzConf& image)
{
    return image.GetHeadWord(4) >> 10 & 1;
}

// A multiplier of 0 counts as 1: scale 500 gives 500 with multiplier 0 and 2000 with multiplier 4.
double PressureScale(const CQzConf& image)
{
    const double multiplier = image.GetHeadWord(120);
    const double scale = image.GetHeadWord(122);
    return multiplier == 0 ? scale : scale * multiplier;
}

// Splits a 24-bit value: 70000 is 0x011170, so the high byte is 1 and the low word 0x1170. Values
// must lie in 0 to `kLargestPressure`, as `PressureReading` ensures, or the upper bits are lost.
void PutPressure(std::vector<uint8_t>& r, size_t highAt, size_t lowAt, int64_t thousandths)
{
    r[highAt] = static_cast<uint8_t>(thousandths >> 16);
    WriteU16(&r[lowAt], static_cast<uint16_t>(thousandths));
}

// The checksum fills the last word and covers the words before it, 15 of them in a 32-byte record.
// It must come after the last change to the record.
void Seal(std::vector<uint8_t>& r)
{
    WriteU16(&r[r.size() - 2], CalcChecksum(r.data(), r.size() / 2 - 1));
}

// The length field counts 16-bit words, 16 for 32 bytes, so `size` must be even. Fields not filled
// in later read zero.
std::vector<uint8_t> Record(uint8_t id, size_t size)
{
    std::vector<uint8_t> r(size, 0);
    r[0] = kSync;
    r[1] = id;
    WriteU16(&r[2], static_cast<uint16_t>(size / 2));
    return r;
}

} // namespace

int64_t PressureReading(const CSimCore& core)
{
    const CQzConf& image = core.image;
    const CSimCore::Sensors& s = core.sensors;
    double thousandths = 0;
    if (HasSeparateOffset(image)) {
        // At a depth of 5 without error, an offset of -10000 takes the atmosphere away: 15000 -
        // 10000 = 5000 thousandths.
        thousandths = (s.depth + kAtmosphere + s.pressureError) * 1000.0 + core.pressOffset;
    } else {
        // a lower offset word reads higher: S / 4096 thousandths a count
        const double shift = (double(kFactoryOffsetWord) - image.GetHeadWord(124)) * PressureScale(image) / 4096.0;
        // At the factory word the shift is 0. A word 100 counts lower with a scale of 4096 adds
        // 100 thousandths, so a depth of 5 reads 5100.
        thousandths = (s.depth + s.pressureError) * 1000.0 + shift;
    }
    // the sensor gives no negative values
    return std::clamp<int64_t>(std::llround(thousandths), 0, kLargestPressure);
}

int32_t TemperatureReading(const CSimCore& core)
{
    // The offset word is signed, the scale is not. 20 degrees with offset 100 and scale 32768 read
    // 2000 + 50 = 2050; the clamp keeps the result within the two bytes the records have for it.
    const auto offset = static_cast<int16_t>(core.image.GetHeadWord(132));
    const double scale = core.image.GetHeadWord(196);
    const double hundredths =
        (core.sensors.temperature + core.sensors.temperatureError) * 100.0 + offset * scale / 65536.0;
    return static_cast<int32_t>(std::clamp<long>(std::lround(hundredths), -32768, 32767));
}

std::vector<std::vector<uint8_t>> SensorStream(const CSimCore& core, uint32_t k)
{
    const int64_t pressure = PressureReading(core);
    auto sensor = Record(kIdSensor, kSensorRecordSize);
    WriteU16(&sensor[4], static_cast<uint16_t>(core.battery / 100)); // tenths of a volt
    // This assigns the whole high byte, so it must come before the status is merged into it.
    PutPressure(sensor, 12, 14, pressure);
    // the status shares its byte with the pressure's high byte
    sensor[12] |= core.sensors.status;
    WriteU16(&sensor[6], static_cast<uint16_t>(std::lround(core.sensors.heading * 10)));
    // Tenths of a degree; a negative angle is stored as two's complement, -1.5 becoming 0xFFF1.
    WriteU16(&sensor[8], static_cast<uint16_t>(std::lround(core.sensors.pitch * 10)));
    WriteU16(&sensor[10], static_cast<uint16_t>(std::lround(core.sensors.roll * 10)));
    WriteU16(&sensor[16], static_cast<uint16_t>(TemperatureReading(core)));
    const auto& mag = core.sensors.magnetometer;
    // The readings are used in turn: with 80 of them, k = 85 sends number 5. With none, the three
    // words keep the zeros from `Record`.
    if (!mag.empty())
        for (size_t i = 0; i < 3; ++i)
            WriteU16(&sensor[18 + 2 * i], static_cast<uint16_t>(mag[k % mag.size()][i]));
    Seal(sensor);

    // a profile of the configuration, as the link reads it, carries the same sensors in its header
    auto profile = WholeProfile(core, k);
    PutPressure(profile, 24, 26, pressure);
    WriteU16(&profile[28], static_cast<uint16_t>(TemperatureReading(core)));
    // Here the status has a byte of its own, between the pressure's high byte and its low word, so
    // it is assigned and not merged. The profile is sealed again since its header has changed.
    profile[25] = core.sensors.status;
    Seal(profile);
    return {sensor, profile};
}

void RegisterCalibrationCommands(SimCommandTable& table)
{
    table[Word("OS")].payload = 2;
    table[Word("OS")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        // Kept before the state is tested, so a refused write shows in `lastWrite` too.
        core.lastWrite = p;
        if (core.state != kStateCommand)
            return core.Nak();
        // The offset is signed: 0xD8F0 is -10000. `PressureReading` uses it from the next reading
        // on, but only if the head has a separate offset; "OG" reports it either way.
        core.pressOffset = static_cast<int16_t>(ReadU16(p.data()));
        core.Ack();
    };
}

} // namespace sim
