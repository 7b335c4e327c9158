/*
 * Works out what a plan costs and yields: battery use, memory, velocity precision and the smallest
 * buffer for wave processing. Budget runs the four parts in turn; they read the settings from the
 * configuration record, branch on the instrument type and write their results back into the same
 * record. The battery part tries the logger's two ways of running through LoggerPower, which
 * changes logger settings as it goes. Battery and memory share ScheduleWalk, which splits a
 * deployment into hours at different profile intervals. Settings used as divisors are mostly
 * raised to at least 1 first, so an empty field gives a figure instead of a division by zero.
 */
#include "planning/Config.h"

#include "instrument/BeamGeometry.h"
#include "instrument/DataStructure.h"
#include "base/SystemTime.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace planning {

namespace {
constexpr double kMB = 1048576.0;
// Rounds an odd size up to the next even one: 5 becomes 6 and 6 stays 6.
int64_t Even(int64_t x)
{
    return x + (x & 1);
}
// Lower limit for divisors; fractions below 1 are raised to 1 as well, not just zero and negative
// values.
double Pos(double x)
{
    return std::max(x, 1.0);
}
// Bands and steps of on-board wave processing from its lowest and highest
// frequency and its step; a zero step from a damaged file counts as 1.
struct ProcessingBands {
    double bands, steps;
};
// The arguments come in the order low, step, high. With 2, 1 and 10 the result is (20 + 1 - 2) / 1
// = 19 bands and (10 - 2) / 1 = 8 steps.
ProcessingBands BandsOf(double low, double step, double high)
{
    const double divisor = step != 0 ? step : 1.0;
    return {Round((2 * high + step - low) / divisor), Round((high - low) / divisor)};
}
} // namespace

// Capacities are in the unit of kEnergy, since utilization divides one by the other. The first
// entry has the same capacity that SetDefaults gives the type, 540 or 50, and the last entry
// repeats it.
std::vector<CBatteryPack> BatteryPacks(int type)
{
    if (type == kTypeWaveProfiler || type == kTypeLongRange)
        return {{"Alkaline", 540},
                {"2 * Alkaline", 1080},
                {"Lithium", 1800},
                {"2 * Lithium", 3600},
                {"Other (see Help)", 540}};
    return {{"Alkaline", 50}, {"2 * Alkaline", 100}, {"Lithium-Ion", 50},     {"2 * Lithium-Ion", 100},
            {"Lithium", 165}, {"2 * Lithium", 330},  {"Other (see Help)", 50}};
}

// Splits the deployment into hours up to the first boundary (h1), hours inside the yearly window
// (hin) and hours outside it (hout); callers cost h1 at the plain profile interval. For 30 days
// with a window from day 10 to day 20, h1, hin and hout are 240 each.
void CConfig::ScheduleWalk(double& h1, double& hin, double& hout) const
{
    h1 = hin = hout = 0;
    // Whole days count: a duration of 1.5 days gives 24 hours.
    double hours = std::trunc(Get(kDuration)) * 24;
    base::SYSTEMTIME t{};
    if (!base::OleDateToSystemTime(Get(kStartTime), t)) {
        // A damaged start time: no window to walk, every hour at the plain interval.
        h1 = std::max(hours, 0.0);
        return;
    }
    // The walk starts at midnight of the start day, not at the start time itself.
    double now = std::floor(Get(kStartTime));
    // Local copies, because the walk moves them on by a year at a time and the record must keep
    // its dates.
    double ws = Get(kScheduleStart), we = Get(kScheduleEnd);
    const bool valid = base::OleDateToSystemTime(ws, t) && base::OleDateToSystemTime(we, t);
    if (!valid) {
        h1 = std::max(hours, 0.0);
        return;
    }
    // The same month and day of the following year (28 February for a 29th).
    const auto nextYear = [](double& ole) {
        base::SYSTEMTIME d{};
        if (!base::OleDateToSystemTime(ole, d))
            return false;
        ++d.wYear;
        if (base::SystemTimeToOleDate(d, ole))
            return true;
        // Reached when the date does not exist in the new year: 29 February 2024 becomes 28
        // February 2025 and stays on the 28th from then on. If this fails too, the walk ends.
        d.wDay = 28;
        return base::SystemTimeToOleDate(d, ole);
    };
    bool before = true;
    bool first = true;
    // A pass goes to the next boundary and then sets that boundary a year ahead. The loop ends
    // when the hours are used up or a date can no longer be moved.
    while (hours > 0) {
        const bool toStart = before && ws > now;
        const double target = toStart ? ws : we;
        // Half a second is added before truncating, because a date difference of ten hours may
        // come out a hair below 10 and would otherwise count as 9. The clamp keeps a boundary in
        // the past from giving negative hours and the last stretch from running beyond the
        // deployment.
        const double step = std::clamp(std::trunc((target - now + 0.5 / 86400) * 24), 0.0, hours);
        // The first stretch that is not empty becomes h1, whichever side of the window it lies on.
        // Later stretches count as outside when they lead to a window start and as inside when
        // they lead to an end.
        if (first && step > 0) {
            h1 = step;
            first = false;
        } else if (!first) {
            (toStart ? hout : hin) += step;
        }
        hours -= step;
        now = target;
        if (!nextYear(toStart ? ws : we))
            break;
        before = !toStart;
    }
}

// Returns the logger's average power for one way of running and also stores the wake-up time and
// the keep-awake choice it settled on. A caller that compares both ways must put kLoggerWakeUp
// back between calls. Without a logger it returns 0 and stores nothing.
double CConfig::LoggerPower(int keepAwake)
{
    if (!Get(kHasLogger))
        return 0;
    const int type = Type();
    const int64_t c = Get(kCells), n = Get(kBeams);
    const bool bursts = type == kTypeWaveProfiler && Get(kWaveBursts);
    const bool low = type == kTypeWaveProfiler && Get(kFrequency) < 410000;
    const double rate = low || Get(kWaveRate) == 2 ? 0.75 : Get(kWaveRate) == 1 ? 2 : 1;
    // Bytes sent for one profile: 20 cells and 3 beams make 180 + 32 = 212 for the profiler and
    // 180 + 120 = 300 for the wave profiler. The extra 1 pads the profiler's record when cells and
    // beams are both odd.
    const int64_t g = type == kTypeProfiler       ? c * n * 3 + ((n & 1) && (c & 1) ? 1 : 0) + 32
                      : type == kTypeWaveProfiler ? Even(c * n * 3 + 120)
                                                  : 0;
    const int64_t hw = bursts ? int64_t{Get(kWaveSamples)} * 24 + 60 : 0;
    // A byte takes ten bits on the serial line, so 300 bytes at 115200 baud need about 0.026
    // seconds.
    const double tg = g * 10 / 115200.0, th = hw * 10 / 115200.0;
    // The profiler's bursts shorten its free time too; only the wave profiler sends them on.
    const double tb = bursts || (type == kTypeProfiler && Get(kWaveBursts)) ? Get(kWaveSamples) / rate : 0;
    const int pi = Get(kProfileInterval), ai = Get(kAverageInterval), wi = Get(kWaveBurstInterval);
    // Seconds left between measurements. If they do not cover waking up and the transfer, the
    // logger has to stay awake whatever the caller asked for.
    double free;
    if (type == kTypeProfiler)
        free = Get(kWaveBursts) ? pi - tb : std::max(pi - ai, 0);
    else
        free = std::min<double>(pi - ai, wi - ai - tb);
    int e = Get(kLoggerWakeUp);
    const double need = type == kTypeProfiler ? std::max(tg, th) + 10 + e : e + std::max(th, 0.0) + tg + 10;
    if (free < need)
        keepAwake = 1;
    // When the gap exceeds the wake-up time by 1 to 9 seconds, the wake-up time is stretched past
    // the gap: 12 free seconds with a wake-up of 5 give 17. The new value enters the costs below
    // and is stored.
    if (free - e >= 1 && free - e <= 9)
        e = Saturate<int>(free + 5);
    const double u = Pos(Get(kDuration) * 86400);
    // Only the wave profiler interrupts its profiles with bursts.
    const double bursts2 = type == kTypeWaveProfiler ? u / Pos(wi) : 0;
    const double profiles = type == kTypeProfiler ? u / Pos(pi) : u / Pos(pi) - bursts2 - std::trunc(tb / Pos(pi));
    const double perBurst = (e + (keepAwake ? tg + 1 + tb : std::max(th, 0.0) + tg + 10)) * 110 + 540;
    // Awake seconds weigh 110 and each profile adds a fixed 540. A profiler with 212 bytes, a
    // wake-up of 5 and a 600 second interval, allowed to sleep, comes to about 2192 per profile,
    // or 3.65 averaged over time, plus the constant 10.
    const double perProfile = (e + (keepAwake ? tg + 1 : tg + 10)) * 110 + 540;
    (*this)[kLoggerWakeUp] = e;
    (*this)[kLoggerKeepAwake] = keepAwake;
    return (bursts2 * perBurst + profiles * perProfile) / u + 10;
}

// Fills kPower, kEnergy and kUtilization, the last as a truncated percentage of the battery
// capacity. Profiling types share one model, the velocimeter has its own and the remaining types
// use the load model at the end.
void CConfig::BudgetBattery()
{
    auto& c = *this;
    const int type = Type();
    const double f = Get(kFrequency);
    const int n = BeamsUsed();
    const double I = Pos(Get(kProfileInterval)), A = Pos(Get(kAverageInterval)), C = Pos(Get(kCompassRate));
    const double L = LoadOfPings(Get(kPings), n, Get(kShortBurst)) / 100.0;
    const double t1 = Pos(T1Distance(Get(kT1)));
    const double hours = Get(kDuration) * 24;
    // Hours spent averaging: 60 of every 600 seconds over 30 days is 72 of 720 hours.
    const double active = A / I * hours;
    const double capacity = Get(kBatteryCapacity) > 0.0001 ? Get(kBatteryCapacity) : 1.0;
    const double modem =
        Get(kModemEnabled) ? ((Get(kModemTxPower) == 1 ? 0.015 : 0.05) * 10 + 0.4995) / I * hours : 0.0;
    // The level indexes the weight tables below, so a value outside 0 to 3 must not get through.
    const int pl = std::clamp(Get(kPowerLevel), 0, 3);

    if (type == kTypeProfiler || type == kTypeWaveProfiler || type == kTypeSingleBeam || type == kTypeLongRange) {
        // This mode reports no utilization and leaves kPower and kEnergy as they were.
        if (type == kTypeSingleBeam && Get(kType4Mode) == 1) {
            c[kUtilization] = 0.0;
            return;
        }
        static constexpr double kWeights[4][4] = {
            {20000, 10000, 2500, 1000}, {30000, 24000, 8700, 5400}, {60000, 30000, 10000, 3000}};
        const double* P = type == kTypeWaveProfiler ? kWeights[1] : type == kTypeLongRange ? kWeights[2] : kWeights[0];
        const double D = type == kTypeSingleBeam ? 0 : 55.6;
        const double K = type == kTypeWaveProfiler ? 4 : type == kTypeLongRange ? n : 3;
        const double w = type == kTypeSingleBeam ? Get(kT3Dist) * 0.01 : Get(kCellSize);
        const double b = Get(kBlanking) * 0.01;
        const double cells = Get(kCells);
        const double p = Get(kPings);
        const double T5 = Pos(Get(kT5));
        // At 2000000 this is 0.0239, and R8 is 0.19125.
        const double lambda = 750 / (Pos(f) * 4 / 255);
        const double R8 = 8 * lambda;
        const double Q = (b + w) * 32768 / 750;
        // The constant is 105 / 32768 and takes over once Q passes 106, which is a blanking plus
        // cell size of about 2.43. The 0.00372314453125 used further down is 122 / 32768, the same
        // offset that is added here.
        const auto q = [&](double x) { return Q <= 106 ? (x + 122) / 32768 : 0.003204345703125; };
        // Lengths divided by 750 become times. They are weighted by transmit level or by the fixed
        // 80, 140 and 197, multiplied by pings and beams, and a standing share that does not
        // depend on pings is added.
        double E = (P[pl] * w / 750 + ((b + w + cells * w) / 750 + 0.00372314453125 + R8 / 750) * 80 +
                    (q(Q) + cells * w / 750) * 140 + ((R8 + cells * w) / 750) * 197) *
                       (512 / T5 * p * n) +
                   50 + 8596.48 / T5 + D / C;
        if (type == kTypeProfiler && Get(kZCell)) {
            const double s = Get(kZCellSize), z = Get(kZBlanking) * 0.01;
            const int zpl = std::clamp(Get(kZCellPower), 0, 3);
            // 0.000255 and 0.19125 are R8 / 750 and R8 worked out for 2000000, so this part does
            // not follow the plan's frequency.
            E += (w / 750 * P[zpl] + ((2 * s + z) / 750 + 0.00372314453125 + 0.000255) * 80 +
                  (q((z + s) * 32768 / 750) + s / 750) * 140 + (s + 0.19125) / 750 * 197) *
                 (p * n * s);
        }
        // E holds during averaging, so it is spread over the profile interval first. A gap then
        // adds its own share: with 600 and 60 seconds it is (539 * 1.3 + 400) / 600, about 1.83.
        // Without a gap nothing is added.
        double Pp = E * A / I;
        if (I - A == 1)
            Pp += 50 / I;
        else if (I - A > 1)
            Pp += ((I - A - 1) * 1.3 + 400) / I;

        double Pavg = Pp;
        const bool waves = Get(kWaveBursts) != 0;
        const double r = (type == kTypeWaveProfiler && f < 410000) || Get(kWaveRate) == 2 ? 0.75
                         : Get(kWaveRate) == 1                                            ? 2
                                                                                          : 1;
        if (waves && type != kTypeSingleBeam) {
            const double W = Get(kWaveCellSize);
            const double u = type == kTypeWaveProfiler ? 25
                             : type == kTypeLongRange  ? Get(kDiagInterval)
                                                       : Get(kWaveBlanking) * 0.01;
            const double pw = Get(kDiagPings);
            const int wpl = std::clamp(Get(kWavePowerLevel), 0, 3);
            const double bracket = W / 750 * P[wpl] + ((2 * W + u) / 750 + 0.00372314453125 + R8 / 750) * 80 +
                                   (q((W + u) * 32768 / 750) + W / 750) * 140 + ((W + R8) / 750) * 197;
            double Pw;
            if (Get(kSecondGenInstrument)) {
                // One of the K beams is costed separately with its own window of length Wr, which
                // is why the first term counts K - 1.
                const double Wr = Get(kWaveWindowCells) * W;
                Pw = bracket * (pw * r * (K - 1)) +
                     ((q((W + u) * 32768 / 750) + Wr / 750) * 140 +
                      ((b + Wr) / 750 + 0.00372314453125 + R8 / 750) * 80 + ((R8 + Wr) / 750) * 197) *
                         (pw * r) +
                     50 + 16.79 * r;
            } else {
                Pw = bracket * (pw * r * K) + 50 + 16.79 * r;
            }
            const int S = Get(kWaveSamples);
            if (S > 0) {
                const int WI = std::max(Get(kWaveBurstInterval), 1);
                const double Tb = S / r + 3;
                // Profile intervals lost to a burst. With 1024 samples at rate 1, averaging 60,
                // interval 600 and bursts every 3600 seconds, Tb is 1027, x is 2 and N is 5. The
                // average then adds the burst, the N profiles and the idle rest, and replaces Pp.
                const double x = std::ceil((Tb + A) / I);
                const double N = std::trunc((WI - x * I) / I) + 1; // whole profiles between bursts
                Pavg = Tb * Pw / WI + (N * A * E + N * 400) / WI + (WI - N * A - Tb) * 1.3 / WI;
            } else {
                Pavg = Pw;
            }
        } else if (waves) {
            // Just the single-beam type gets here, since the other types with bursts took the
            // branch above; P is therefore the first row of weights.
            const double rc = P[std::clamp(Get(kRangeClass), 0, 3)];
            Pavg = Pp + (0.11 * rc / 750 * Get(kSetT4) + 350) * Get(kType4Param1) / I;
            if (Get(kDiagnostics))
                Pavg += (0.2 * w / 750 * Get(kDiagPings) * Get(kDiagBeams) + 350) * Get(kDiagSamples) /
                        Pos(Get(kDiagInterval));
        }

        c[kLoggerWakeUp] = 5;
        double logger = 0;
        // Tries the logger awake and asleep from the same wake-up time and then runs the cheaper
        // way once more, so that the record ends up with the settings belonging to the figure
        // used. A tie goes to sleeping.
        if (Get(kHasLogger)) {
            const int wake = Get(kLoggerWakeUp);
            const double awake = LoggerPower(1);
            c[kLoggerWakeUp] = wake;
            const double asleep = LoggerPower(0);
            c[kLoggerWakeUp] = wake;
            logger = LoggerPower(asleep > awake ? 1 : 0);
        }
        double total = logger + Pavg;
        // On-board processing costs 1.5 percent of the total or 9000 per burst spread over time,
        // whichever is more. Bursts every 3600 seconds give 2.5, which wins until the total passes
        // about 167.
        if (Get(kOnboardWave) && waves) {
            const double seconds = Pos(Get(kDuration) * 86400);
            total +=
                std::max(total * 0.015, std::trunc(seconds / std::max(Get(kWaveBurstInterval), 1)) * 9000 / seconds);
        }
        c[kPower] = total * 0.001;
        // Reads back the power stored just above. The modem enters the energy but not the power
        // figure.
        c[kEnergy] = Get(kPower) * hours + modem;
        c[kUtilization] = std::trunc(Get(kEnergy) * 100 / capacity);
        // A schedule changes the utilization only; kPower and kEnergy keep the figures for the
        // plain interval.
        if (type == kTypeLongRange && Get(kScheduleOn)) {
            double h1, hin, hout;
            ScheduleWalk(h1, hin, hout);
            c[kUtilization] = std::trunc((h1 * E * A / I + hin * E * A / Pos(Get(kScheduleInInterval)) +
                                          hout * E * A / Pos(Get(kScheduleOutInterval))) *
                                         0.001 * 100 / capacity);
        }
        return;
    }
    if (type == kTypeLabVelocimeter)
        return;
    if (type == kTypeVelocimeter) {
        const double t4 = Pos(Get(kT4));
        double t1c = Get(kT1);
        // With the second lag in use, the mean of both T1 values stands for the pulse.
        if (Get(kLag2))
            t1c = (Get(kT1) + Get(kT1b)) / 2.0;
        double base = Get(kVelOption1254) ? 0.9 : 0.5;
        if (Get(kAnalogOutMode) == 1)
            base += 0.05;
        const double rate = Get(kSamplingRate);
        const double E = ((Get(kLag1) / 480000.0 + 0.0003) * 0.465 * 32768 / t4) + base + rate * 0.00409 +
                         (t1c * 16 / 6000000 * 32768 / t4) * 2 * (pl > 1 ? 4 : 20);
        double energy;
        // A burst interval costs E while sampling, a small idle draw for the rest less 2 seconds,
        // and 0.8 per burst. The test on rate guards the division.
        if (Get(kBurst) && rate > 0) {
            const double b = Get(kSamplesPerBurst) / rate;
            energy = hours / I * (E * b + (I - b - 2) * 0.00135 + 0.8);
        } else {
            energy = E * hours;
        }
        c[kPower] = E;
        c[kEnergy] = energy;
        c[kUtilization] = std::trunc(energy * 100 / capacity);
        return;
    }
    static constexpr double kLevel[] = {1.2, 0.68, 0.23, 0.11};
    const double weight = pl == 0 && Get(kVariantFlag) ? 0.95 : kLevel[pl];
    double E = t1 / 75 * weight + 0.43;
    // The loaded part of the averaging time runs at E and the rest at 0.06; a small draw runs
    // through the whole deployment and the compass adds its share.
    double energy = E * L * active + hours * 0.0017 + (1 - L) * 0.06 * active + 0.5 / C * 0.045 * active;
    if (Get(kRawMagnetometer))
        energy += active * 0.013;
    // The factor of four comes before diagnostics and modem, so the modem is not multiplied, while
    // diagnostics use the raised E.
    if (Get(kShortBurst)) {
        energy *= 4;
        E *= 4;
    }
    if (Get(kDiagnostics)) {
        // Hours spent on diagnostics: 20 samples every 43200 seconds over 720 hours is a third of
        // an hour.
        const double hd = Get(kDiagSamples) / Pos(Get(kDiagInterval)) * hours;
        const double ld = LoadOfPings(Get(kDiagPings), n, Get(kShortBurst)) / 100.0;
        energy += ld * E * hd + (1 - ld) * 0.06 * hd + hd * 0.0225;
    }
    energy += modem;
    c[kPower] = E;
    c[kEnergy] = energy;
    c[kUtilization] = std::trunc(energy * 100 / capacity);
}

// Adds up the bytes recorded over the deployment from record sizes and record counts, then stores
// them in units of 1048576 bytes, rounded to a tenth. A single-point plan with 3 beams, 42-byte
// records and a 600 second interval makes 4320 records in 30 days, which shows as 0.2.
void CConfig::BudgetMemory()
{
    auto& c = *this;
    const int type = Type();
    const double f = Get(kFrequency);
    const double X = Get(kDuration) * 86400;
    const double I = Pos(Get(kProfileInterval));
    const double Np = X / I;
    const int64_t cells = Get(kCells), n = BeamsUsed();
    // Three bytes per cell and beam give an odd total just when both counts are odd; one byte then
    // pads the record to an even length.
    const int odd = (n & 1) && (cells & 1) ? 1 : 0;
    const int nOdd = n & 1;
    const double S = Get(kWaveSamples);
    const double WI = Pos(Get(kWaveBurstInterval));
    const double r = f < 410000 ? 0.75 : Get(kWaveRate) == 1 ? 2 : Get(kWaveRate) == 2 ? 0.75 : 1;
    const double diag =
        Get(kDiagnostics) ? X / Pos(Get(kDiagInterval)) * ((3 * n + nOdd + 32) * double(Get(kDiagSamples)) + 36) : 0;
    double bytes = 0;
    switch (type) {
    case kTypeSinglePoint: {
        double e;
        if (Get(kSlowSampling))
            e = 3 * n + 68 + nOdd;
        else if (Get(kRawMagnetometer))
            e = Even(3 * n + 42) * double(Get(kAverageInterval));
        else
            e = 3 * n + 32 + nOdd;
        bytes = Np * e * (Get(kShortBurst) ? 4 : 1) + diag;
        break;
    }
    case kTypeVelocimeter: {
        static constexpr uint8_t kImuIds[] = {0xCC, 0xD2, 0xD3, 0xC3};
        double m = 4 * n + 12;
        if (Get(kVelOption1254))
            m += instrument::GetRecordSize(kImuIds[std::clamp(Get(kHeadChoice), 0, 3)], n, 1);
        const double compass = Pos(Get(kCompassRate));
        if (Get(kBurst)) {
            const int rate = std::max(Saturate<int>(Get(kSamplingRate)), 1);
            // Compass records in one burst: 512 samples at 8 per second last 64 seconds, and a
            // record every 10 seconds makes 6 + 1 = 7.
            const double k = std::trunc(std::trunc(double(Get(kSamplesPerBurst)) / rate) / std::trunc(compass)) + 1;
            bytes = Np * (28 * k + Get(kSamplesPerBurst) * m + 1820);
        } else {
            bytes = Get(kSamplingRate) * X * m + X / compass * 28;
        }
        break;
    }
    case kTypeProfiler:
        bytes = Get(kSubVariant) ? Even(cells * n + 120) * Np : (3 * cells * n + odd + 32) * Np;
        if (Get(kWaveBursts))
            bytes += X / WI * (24 * S + 60);
        break;
    case kTypeWaveProfiler: {
        const double v = 3 * cells * n + odd + 120;
        const double t = Get(kWaveBursts) ? S / r : 0;
        const double L = (Np - (Get(kOnboardWave) ? t + 110 : t) / I) * v;
        double Q = L;
        if (Get(kWaveBursts)) {
            // Extra bytes per burst for the window: a window size of 5 gives 209 + 34 = 243.
            const double G = Get(kSecondGenInstrument) ? std::trunc(Get(kWaveWindowSize) / 0.0239) + 34 : 0;
            if (Get(kAstOption))
                Q = L + (24 * S + G + 60) * X / (2 * WI) + (512 * G + 60) * X / (2 * WI);
            else if (S > 0)
                Q = L + (24 * S + G + 60) * X / WI;
            else
                Q = r * X * 24 + G + 60;
        }
        if (Get(kOnboardWave)) {
            const ProcessingBands bands = BandsOf(Get(kWp1502), Get(kWp1510), Get(kWp1518));
            const double B = bands.bands, S2 = bands.steps;
            double P = Get(kWpOut1462) ? 176 : 80;
            if (Get(kWpOut1466))
                P += 2 * B + 46;
            const double T = Get(kWpOut1470) ? 8 * S2 + 40 : 0;
            bytes = Q + X / WI * (P + T) + L;
        } else {
            bytes = Q;
        }
        break;
    }
    case kTypeSingleBeam:
        bytes = Even(3 * cells * n + 30) * Np;
        if (Get(kWaveBursts))
            bytes += (cells + 34) * Np;
        break;
    case kTypeLongRange: {
        const double v = 3 * cells * n + odd + 120;
        double profiles = Np;
        if (Get(kScheduleOn)) {
            double h1, hin, hout;
            ScheduleWalk(h1, hin, hout);
            // Hours become profiles at the interval of their own stretch: 240 hours at 600 seconds
            // are 1440 profiles.
            profiles = h1 * 3600 / I + hin * 3600 / Pos(Get(kScheduleInInterval)) +
                       hout * 3600 / Pos(Get(kScheduleOutInterval));
        }
        bytes = v * profiles + diag;
        break;
    }
    case kTypeLabVelocimeter:
        // No deployment memory is counted for this type; its data rate in bytes per second is
        // stored instead.
        c[kRecordBytes] = std::trunc((4 * n + 6) * Get(kSamplingRate));
        bytes = 0;
        break;
    default:
        bytes = Np * (3 * n + 32 + nOdd) + diag;
        break;
    }
    c[kMemory] = Round(bytes / kMB * 10) / 10;
    if (type == kTypeProfiler || type == kTypeWaveProfiler || type == kTypeLongRange)
        c[kProfileRange] = VerticalRange(cells, Get(kCellSize));
    else if (type == kTypeSingleBeam)
        c[kProfileRange] =
            VerticalRange(cells, Get(kCellSize)) + instrument::BeamToVerticalDigits(4, Get(kBlanking) * 0.01);
}

// Precision improves with the square root of pings times averaging time, so four times the
// averaging halves the figure. Types without a case keep their old values.
void CConfig::BudgetPrecision()
{
    auto& c = *this;
    const int type = Type();
    const double f = Get(kFrequency);
    const double p = Get(kPings), A = Pos(Get(kAverageInterval));
    const double t1 = Pos(T1Distance(Get(kT1)));
    const double root = std::sqrt(std::max(p * A, 1.0));
    const double h = 843.75 / (root * t1);
    switch (type) {
    case kTypeProfiler:
    case kTypeWaveProfiler: {
        // The limits lie a little above round frequencies, so 600000 still gets 3.33 and 1000000
        // gets 2.
        const double k = f < 410000 ? 5 : f < 610000 ? 3.33 : f < 1010000 ? 2 : 1;
        c[kPrecisionH] = RoundTo(h * 1.93 * k, 0.1);
        c[kPrecisionV] = RoundTo(h * 0.64 * k, 0.1);
        const double z = Get(kZCellSize) * 100;
        c[kZPrecision] = z > 0 ? RoundTo(843.75 / (z * root), 0.1) : 0.0;
        break;
    }
    case kTypeLongRange: {
        const double extra = f < 210000 ? 2.5 : 1;
        c[kPrecisionH] = RoundTo(h * 1.93 * 4 * extra, 0.1);
        c[kPrecisionV] = RoundTo(h * 0.64 * 4 * extra, 0.1);
        break;
    }
    case kTypeSinglePoint:
        if (Get(kVariantFlag)) {
            c[kPrecisionH] = RoundTo(h * 0.9 / std::sqrt(2.0), 0.1);
            c[kPrecisionV] = RoundTo(h * 1.37 / std::sqrt(2.0), 0.1);
        } else {
            c[kPrecisionH] = RoundTo(h, 0.1);
            c[kPrecisionV] = RoundTo(h * 1.7, 0.1);
        }
        break;
    case kTypeVelocimeter:
    case kTypeLabVelocimeter: {
        const double lag = Pos(Get(kLag1));
        // The scale factors come to 50 and 40, so a lag of 10 gives 3 and 3.75. The second figure
        // is taken from the unrounded first.
        const double first =
            type == kTypeVelocimeter ? 1500 / (lag * 24000000 / 480000) : 1500 / (lag * 40000000 / 1000000);
        c[kVelPrecision1] = RoundTo(first, 0.01);
        c[kVelPrecision2] = RoundTo(3.5 * first, 0.01);
        break;
    }
    default:
        break;
    }
}

// Sums the record sizes for one of three layouts: on-board processing with kWp1482, on-board
// processing without it, or raw data. A zero kWpOut1474 means no buffer is needed.
void CConfig::BudgetMinBuffer()
{
    auto& c = *this;
    if (Get(kWpOut1474) == 0) {
        c[kWpMinBuffer] = 0;
        return;
    }
    const int64_t cells = Get(kCells), n = Get(kBeams);
    const ProcessingBands bands = BandsOf(Get(kWp1502), Get(kWp1510), Get(kWp1518));
    // Saturating keeps absurd band counts within 32 bits, so the 64-bit sums below cannot overflow
    // from them.
    const int64_t B = Saturate<int32_t>(bands.bands);
    const int64_t S2 = Saturate<int32_t>(bands.steps);
    int64_t g;
    if (Get(kOnboardWave) && Get(kWp1482)) {
        g = cells * 72 + (Get(kWpOut1458) ? 196 : 76);
        if (Get(kWpOut1462))
            g += 156;
        // 5 * B + 47 is odd for an even B, so one byte is added: 18 bands take 138 bytes and 19
        // take 142.
        if (Get(kWpOut1466))
            g += 5 * B + 47 + (B % 2 == 0 ? 1 : 0);
        if (Get(kWpOut1470))
            g += (S2 + 1) * 16 + 184;
    } else if (Get(kOnboardWave)) {
        g = Even(cells * n * 3 + 120);
        if (Get(kWpOut1458))
            g += 80;
        if (Get(kWpOut1462))
            g += 96;
        if (Get(kWpOut1466))
            g += 2 * B + 46;
        if (Get(kWpOut1470))
            g += 8 * S2 + 40;
        g += 18;
    } else {
        g = Even(cells * n * 3 + 120);
        if (Get(kWaveBursts)) {
            g += int64_t{Get(kWaveSamples)} * 24 + 60;
            if (Get(kSecondGenInstrument))
                g += Saturate<int>(std::trunc(Get(kWaveWindowSize) / 0.0239)) + 34;
        }
        // A damaged file may carry 0 here; then no trailer is counted.
        const int per = Get(kConfigWord380);
        // Whole groups of samples count: 1024 samples with 42 per group make 24 trailers of 18
        // bytes, 432 in all.
        if (per > 0)
            g += Get(kWaveSamples) / per * 18;
    }
    c[kWpMinBuffer] = Saturate<int32_t>(static_cast<double>(g));
}

// Changes more than the result fields: the battery part also settles the logger's wake-up and
// keep-awake settings.
void CConfig::Budget()
{
    BudgetBattery();
    (*this)[kLoadCopy] = Get(kLoad);
    BudgetMemory();
    BudgetPrecision();
    BudgetMinBuffer();
}

} // namespace planning
