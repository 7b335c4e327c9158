// Whole profiles of the instrument's configuration, with the sensor values of
// an instrument moored a few metres down, and deployments recorded of them.
#include "tools/sim/SimCore.h"

#include "base/SystemTime.h"
#include "instrument/BcdClock.h"
#include "instrument/DataStructure.h"

#include <algorithm>
#include <cmath>

namespace sim {

using namespace instrument;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kProfileId = 0x20;
constexpr size_t kProfileHeader = 118;
constexpr int kMaxBeams = 4;
constexpr int kMaxCells = 128;
constexpr size_t kUserBeams = 18;
constexpr size_t kUserCells = 34;
constexpr double kTidePeriodS = 12.42 * 3600;
constexpr double kDepth = 5.0; // dbar

int Beams(const CQzConf& image)
{
    const int beams = image.GetUserWord(kUserBeams) ? image.GetUserWord(kUserBeams) : image.GetNumberOfBeams();
    return std::clamp(beams, 1, kMaxBeams);
}

int Cells(const CQzConf& image)
{
    return std::clamp(static_cast<int>(image.GetUserWord(kUserCells)), 1, kMaxCells);
}

void Put16(std::vector<uint8_t>& r, size_t at, long value)
{
    WriteU16(&r[at], static_cast<uint16_t>(static_cast<int16_t>(std::clamp(value, -32768L, 32767L))));
}

} // namespace

std::vector<uint8_t> WholeProfile(const CSimCore& core, uint32_t k)
{
    const int beams = Beams(core.image);
    const int cells = Cells(core.image);
    const size_t bc = static_cast<size_t>(beams) * static_cast<size_t>(cells);
    std::vector<uint8_t> r(kProfileHeader + 3 * bc + 2 + bc % 2, 0);
    r[0] = kSync;
    r[1] = kProfileId;
    WriteU16(&r[2], static_cast<uint16_t>(r.size() / 2));

    // the record's time: the start's clock and the intervals since, in the instrument's own time
    const double interval = MeasuringIntervalMs(core) * std::max(core.measuring.compression, 1e-6) / 1000.0;
    const double seconds = interval * (k + 1);
    const double date = base::CSystemTime(core.measuring.startClock).GetDate() + seconds / 86400.0;
    DateToBcdClock(&r[4], date, date <= 0);

    const double tide = std::sin(2 * kPi * seconds / kTidePeriodS);
    WriteU16(&r[14], static_cast<uint16_t>(core.battery / 100));       // tenths of a volt
    WriteU16(&r[16], 15000);                                           // sound speed, tenths of m/s
    Put16(r, 18, std::lround(std::fmod(120.0 + 0.5 * k, 360.0) * 10)); // heading, tenths of a degree
    Put16(r, 20, std::lround(15 * std::sin(k / 7.0)));                 // pitch and roll within a few degrees
    Put16(r, 22, std::lround(-20 + 10 * std::cos(k / 5.0)));
    const long pressure = std::lround((kDepth + 0.5 * tide) * 1000); // thousandths of a dbar
    r[24] = static_cast<uint8_t>(pressure >> 16);
    WriteU16(&r[26], static_cast<uint16_t>(pressure));
    Put16(r, 28, std::lround((10.0 + 0.3 * tide) * 100)); // hundredths of a degree

    // a tidal current veering slowly, weaker with height above the instrument
    const double speed = 0.25 + 0.1 * tide;
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            const size_t i = static_cast<size_t>(b) * static_cast<size_t>(cells) + static_cast<size_t>(c);
            const double along = speed * (1.0 - 0.3 * c / cells) * std::cos(seconds / 20000.0 + b * 2 * kPi / beams);
            Put16(r, kProfileHeader + 2 * i, std::lround(along * 1000)); // mm/s
            r[kProfileHeader + 2 * bc + i] = static_cast<uint8_t>(std::max(30, 170 - 5 * c - b));
        }
    }
    WriteU16(&r[r.size() - 2], CalcChecksum(r.data(), r.size() / 2 - 1));
    return r;
}

void RecordDeployment(CSimCore& core, const std::string& name, const platform::CivilTime& start, uint32_t count)
{
    CQzConf& image = core.image;
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 6), image.User().begin() + 40);
    image.SealUserBlock();
    core.recorder.OpenFile(name, FileConfigOf(image));
    const auto saved = core.measuring;
    core.measuring.startClock = start;
    core.measuring.compression = 1.0;
    for (uint32_t k = 0; k < count; ++k)
        core.recorder.Append(WholeProfile(core, k), image.GetRecorderSize());
    core.measuring = saved;
    core.recorder.recording = -1;
}

} // namespace sim
