/*
 * Moves a plan between CConfig fields and the byte offsets of a CQzConf user block. FromQzConf
 * first settles the instrument type, variant flags and frequency, then reads the common words,
 * lets ReadTypeWords read the type's own and recalculates. ToQzConf goes the other way: block
 * defaults, common settings, WriteTypeWords, the timing words, and the seal at the end. The same
 * offset means different things for different types, so the branches of ReadTypeWords and
 * WriteTypeWords have to be changed together. FromZT4QMHeader builds the hardware and head blocks
 * from a record header, fills a plan and finishes through ToQzConf.
 */
#include "planning/Config.h"

#include "instrument/BeamGeometry.h"
#include "base/Codecs.h"
#include "instrument/DataStructure.h"
#include "instrument/QzConf.h"
#include "base/SystemTime.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace planning {

namespace {

using instrument::CQzConf;

// 0-3 settings live in two bits of a user word: 01, 10, 11; 0 or anything else leaves them clear.
int GetLevel(const CQzConf& q, size_t offset, int bit)
{
    return (q.GetUserWord(offset) >> bit) & 3;
}
void SetLevel(CQzConf& q, size_t offset, int bit, int level)
{
    // Both bits are cleared first so that an old level cannot mix with the new one; at bit 5,
    // level 2 leaves 0x40 out of the mask 0x60.
    int word = q.GetUserWord(offset) & ~(3 << bit);
    if (level >= 1 && level <= 3)
        word |= level << bit;
    q.SetUserWord(offset, word);
}
int Bit(const CQzConf& q, size_t offset, int bit)
{
    return q.GetUserBit(offset, bit) ? 1 : 0;
}
// A rounded physical value into an unsigned word: out of range saturates, never wraps.
void SetWord(CQzConf& q, size_t offset, double value)
{
    q.SetUserWord(offset, Saturate<uint16_t>(Round(value)));
}

int WaveRateFromWord(const CQzConf& q)
{
    // Bit 6 wins over bit 0, which makes 2 the code whatever bit 0 holds.
    return q.GetUserBit(436, 6) ? 2 : Bit(q, 436, 0);
}
void SetWaveRate(CQzConf& q, int code)
{
    if (code == 2) {
        q.SetUserBit(436, 6, true);
        q.SetUserBit(436, 0, false);
    } else {
        // Bit 6 is left as it stands here, so it must already be clear for code 0 or 1 to read
        // back.
        q.SetUserBit(436, 0, code == 1);
    }
}

// One BCD byte, capped at 0x99, as its value; -1 when a digit is not decimal.
int FromBcd(uint8_t b)
{
    // The cap comes before the digit check: 0xA5 is read as 99, while 0x1F passes the cap and
    // gives -1 for its low digit.
    b = std::min<uint8_t>(b, 0x99);
    const int hi = b >> 4, lo = b & 15;
    return hi > 9 || lo > 9 ? -1 : hi * 10 + lo;
}
uint8_t ToBcd(int v)
{
    v = std::clamp(v, 0, 99);
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

// Day and month bytes of a schedule date into an OLE date of `year`; false leaves `date` alone.
bool ReadScheduleDate(const CQzConf& q, size_t offset, int year, double& date)
{
    const int day = FromBcd(q.User()[offset]), month = FromBcd(q.User()[offset + 1]);
    if (day < 0 || month < 0)
        return false;
    base::SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    return base::SystemTimeToOleDate(t, date);
}

void WriteScheduleDate(CQzConf& q, size_t offset, double ole)
{
    uint8_t* p = q.User().data() + offset;
    base::SYSTEMTIME t{};
    if (!base::OleDateToSystemTime(ole, t)) {
        // An unusable date is marked by a day and month of 99.
        p[0] = p[1] = 0x99;
        return;
    }
    p[0] = ToBcd(std::min<int>(t.wDay, 99));
    p[1] = ToBcd(std::min<int>(t.wMonth, 99));
}

// The five-word lag set of the velocimeters: a scale from the first lag and the lag ratio.
void WriteLagSet(CQzConf& q, size_t offset, double f, double clock, int lag1, int lag2)
{
    // The set takes twelve bytes: at 436 it ends just before the lag word at 448, at 494 just
    // before the one at 506. With f = 1.44e12, a clock of 24000000 and a lag of 50 the scale is
    // 1200; a zero lag gives 0 instead of a division by zero.
    SetWord(q, offset, lag1 > 0 ? f / (lag1 * clock) : 0);
    q.SetUserDword(offset + 2, 0x40008000);
    // Lags of 12 and 24 give a ratio of 0.5, hence 32768, 16384 and 8192. Without a second lag the
    // three words are zero, and a ratio of 1 saturates the first at 65535.
    const double ratio = lag2 != 0 ? static_cast<double>(lag1) / lag2 : 0;
    SetWord(q, offset + 6, ratio * 65536);
    SetWord(q, offset + 8, ratio * 32768);
    SetWord(q, offset + 10, ratio * 16384);
}

// 25 degrees in radians; the long range variant uses this, not the angle behind BeamCos.
constexpr double kFixedAngle = 25 / 57.29577951308232;

} // namespace

// Expects FromQzConf to have set the type, the variant flags, kFrequency, kCells, kCellSize and
// kT5, because the conversions below read them back from the plan.
void CConfig::ReadTypeWords(CQzConf& q)
{
    auto& c = *this;
    const int type = Type();
    const bool headVariant = Get(kHeadVariant) != 0;
    const auto burstFrom452 = [&] {
        // A zero word means no burst; kSamplesPerBurst then keeps its earlier value.
        if (q.GetUserWord(452)) {
            c[kBurst] = 1;
            c[kSamplesPerBurst] = q.GetUserWord(452);
        } else {
            c[kBurst] = 0;
        }
    };
    switch (type) {
    case kTypeSinglePoint:
        // This type has no cell size in its block: WriteTypeWords stores T3 in word 36 instead.
        c[kCellSize] = 0.75;
        c[kRawMagnetometer] = Bit(q, 58, 3);
        c[kSerialCt] = Bit(q, 58, 9);
        // This can switch the setting on but not off, which is why FromQzConf clears it
        // beforehand.
        if (q.GetUserBit(68, 12))
            c[kSlowSampling] = 1;
        break;
    case kTypeVelocimeter:
    case kTypeLabVelocimeter: {
        // The averaging word also yields the rate setting: 64 gives code 3, and for the lab type
        // 2000 gives 50000 / 2000 = 25, with zero kept out of the division.
        const int a = q.GetUserWord(16);
        if (type == kTypeVelocimeter)
            c[kRateSetting] = VelocimeterRateCode(a);
        else
            c[kRateSetting] = a > 0 ? 50000 / a : 0;
        burstFrom452();
        c[kLag1] = q.GetUserWord(448);
        c[kLag2] = q.GetUserWord(450);
        // Has to precede the analog range, whose scale depends on the velocity range.
        c[kVelocityRange] = RangeIndexFromLag(q.GetUserWord(448));
        c[kAnalogOutMode] = Bit(q, 58, 2);
        c[kAnalogOutRange] = AnalogRangeFromScale(q.GetUserWord(456), Get(kVelocityRange));
        if (type == kTypeVelocimeter) {
            c[kVelOption1254] = Bit(q, 58, 6);
            const int low = q.GetUserWord(24) & 0xFF;
            // Only the low byte tells the heads apart; it matches the four words that
            // WriteTypeWords stores, 0x4ECC being choice 0.
            c[kHeadChoice] = low == 0xD2 ? 1 : low == 0xD3 ? 2 : low == 0xC3 ? 3 : 0;
            c[kByteOption1262] = q.User()[26];
            c[kByteOption1266] = q.User()[27];
        } else {
            c[kLagValue1] = q.GetUserWord(506);
            c[kLagValue2] = q.GetUserWord(508);
            c[kLabOption1234] = Bit(q, 20, 10);
            c[kLabOption1238] = Bit(q, 22, 0);
            c[kLab1946] = Bit(q, 20, 3);
            c[kLab1930] = Bit(q, 58, 11);
            c[kLab1934] = Bit(q, 58, 10);
            c[kLab1938] = q.GetUserDword(468);
            c[kLab1942] = q.GetUserDword(472);
            c[kLab1950] = q.GetUserBit(58, 12) ? 0 : 1;
            c[kLab1954] = q.GetUserWord(460);
            c[kProbeSetting] = GetLevel(q, 22, 5);
            c[kLab1960] = Bit(q, 22, 1);
            c[kLab1968] = Bit(q, 58, 14);
            c[kLab1972] = Bit(q, 58, 15);
            c[kExtendedRangePulse] = q.GetInstrumentType() == kTypeLabVelocimeter && q.GetHeadWord(198) > 100;
        }
        break;
    }
    case kTypeProfiler: {
        c[kZCell] = Bit(q, 68, 15);
        c[kZCellPower] = ((q.GetUserWord(20) >> 14) & 3) == 1 ? 1 : 0;
        c[kWaveBursts] = Bit(q, 58, 1);
        c[kDiagnostics] = static_cast<uint16_t>(Bit(q, 58, 1));
        // Word 444 is read twice: as a length here, and as the raw count kWaveT3 further down,
        // which is the one written back.
        c[kWaveCellSize] = CellSizeFromCounts(q.GetUserWord(444));
        c[kWaveRate] = WaveRateFromWord(q);
        c[kWaveSamples] = q.GetUserWord(446);
        c[kWaveBurstInterval] = static_cast<int32_t>(q.GetUserDword(54));
        c[kWavePowerLevel] = GetLevel(q, 22, 5);
        c[kSamplesPerBurst] = q.GetUserWord(452);
        c[kDistanceMeasurement] = Bit(q, 68, 8);
        if (headVariant) {
            c[kPulse2T2] = q.GetUserWord(378);
            c[kPulse2T3] = q.GetUserWord(376);
            c[kLag1] = q.GetUserWord(480);
            c[kLag2] = q.GetUserWord(482);
            c[kExtendedVelRange] = q.GetUserWord(482) != 0 ? 1 : 0;
            c[kProfileRange] = VerticalRange(Get(kCells), Get(kCellSize));
            c[kVel2016] = q.GetUserWord(484) * 0.01;
            c[kVel2024] = q.GetUserWord(484) * 0.01;
            c[kRangeMode] = q.GetUserBit(466, 2) ? 0 : 1;
            burstFrom452();
            const int t5 = Get(kT5);
            // 512 / T5 is mapped to the power of two at or above it: T5 = 64 gives 8 and code 3. A
            // T5 of zero, or one below 8, falls back to code 0.
            const double quotient = t5 > 0 ? 512.0 / t5 : 0;
            c[kRateSetting] = quotient <= 1    ? 0
                              : quotient <= 2  ? 1
                              : quotient <= 4  ? 2
                              : quotient <= 8  ? 3
                              : quotient <= 16 ? 4
                              : quotient <= 32 ? 5
                              : quotient <= 64 ? 6
                                               : 0;
            c[kMode2036] = GetLevel(q, 68, 4);
            c[kMode2040] = GetLevel(q, 68, 6);
            // The head variant ends here, so the ZT and wave timing words, the distance filter and
            // kDistSerialOut are not read for it.
            break;
        }
        c[kZT1] = q.GetUserWord(468);
        c[kZT2] = q.GetUserWord(470);
        c[kZT3] = q.GetUserWord(472);
        c[kWaveT1] = q.GetUserWord(440);
        c[kWaveT2] = q.GetUserWord(442);
        c[kWaveT3] = q.GetUserWord(444);
        c[kWaveA1] = q.GetUserWord(448);
        c[kWaveB0] = q.GetUserWord(450);
        c[kWaveB1] = q.GetUserWord(452);
        // With distance measurement on, words 448 and 450 hold the threshold and count, though
        // kWaveA1 and kWaveB0 have also taken them above.
        if (Get(kDistanceMeasurement)) {
            c[kDistThreshold] = q.GetUserWord(448);
            c[kDistCount] = q.GetUserWord(450);
            for (size_t i = 0; i < 12; ++i)
                c.At(kFilter, i) = q.GetUserShort(486 + 2 * i);
        }
        c[kDistSerialOut] = Bit(q, 58, 7);
        break;
    }
    case kTypeWaveProfiler: {
        c[kWaveBursts] = Bit(q, 58, 1);
        c[kWaveRate] = WaveRateFromWord(q);
        c[kWaveRateSent] = q.IsSecondGenerationProfiler() ? q.GetUserWord(454) : Bit(q, 454, 0);
        c[kWaveSamples] = q.GetUserWord(446);
        c[kWaveBurstInterval] = static_cast<int32_t>(q.GetUserDword(54));
        c[kWaveCellSize] = CellSizeFromCounts(q.GetUserWord(444));
        c[kWavePlacement] = !q.GetUserBit(436, 1) ? 0 : q.GetUserBit(436, 2) ? 2 : 1;
        // One word serves both windows, with 32767 as 100 percent: 16384 reads as 50. On writing,
        // kWavePlacement decides which of the two is stored.
        c[kAstWindow1] = Round(q.GetUserWord(438) / 327.67);
        c[kAstWindow2] = Round(q.GetUserWord(438) / 327.67);
        c[kWavePowerLevel] = GetLevel(q, 22, 5);
        c[kWaveWindowMode] = Bit(q, 436, 3);
        c[kWaveAst] = Bit(q, 436, 4);
        c[kWaveMethod] = Bit(q, 436, 5);
        c[kWaveT1] = q.GetUserWord(440);
        c[kWaveT2] = q.GetUserWord(442);
        c[kWaveT3] = q.GetUserWord(444);
        c[kWaveFlag1] = Bit(q, 68, 0);
        c[kWaveFlag2] = Bit(q, 68, 1);
        c[kWaveA1] = q.GetUserWord(448);
        c[kWaveB0] = q.GetUserWord(450);
        c[kWaveB1] = q.GetUserWord(452);
        c[kWaveWindowSize] = Get(kWaveB1) * 0.02390625;
        if (Get(kSecondGenInstrument)) {
            c[kAstPercent] = q.GetUserWord(448);
            c[kWaveWindowCells] = q.GetUserWord(450);
            c[kAstOption] = Bit(q, 24, 5);
        }
        if (Get(kSecondGenFormat))
            c[kSamplesPerBurst] = uint16_t{1};
        c[kOnboardWave] = Bit(q, 68, 14);
        c[kWp1438] = q.GetUserWord(396) * 0.1;
        c[kWp1446] = q.GetUserWord(414) * 0.001;
        c[kWp1454] = Bit(q, 420, 0);
        c[kWpOut1466] = Bit(q, 420, 1);
        c[kWpOut1470] = Bit(q, 420, 2);
        c[kWpOut1462] = Bit(q, 420, 3);
        c[kWp1482] = Bit(q, 420, 4);
        c[kWpOut1474] = Bit(q, 58, 5);
        c[kWpMethod] = q.GetUserWord(384);
        c[kWp1502] = q.GetUserWord(386) * 0.001;
        c[kWp1510] = q.GetUserWord(394) * 0.001;
        c[kWp1518] = q.GetUserWord(388) * 0.001;
        c[kWp1486] = q.GetUserShort(410) * 0.001;
        c[kWp1494] = q.GetUserShort(398) * 0.1;
        c[kWp1530] = q.GetUserWord(404);
        c[kWp1534] = q.GetUserWord(402);
        c[kWp1538] = q.GetUserWord(406);
        break;
    }
    case kTypeSingleBeam:
        // kT3Dist is in centimetres and kCellSize in metres; FromQzConf leaves the cell size of
        // this type to this branch.
        c[kT3Dist] = CellSizeFromCounts(q.GetUserWord(36)) * 100;
        c[kCellSize] = Get(kT3Dist) * 0.01;
        c[kWaveBursts] = Bit(q, 58, 7);
        c[kType4Param1] = q.GetUserWord(440);
        c[kType4Value2] = q.GetUserShort(438) * 0.001;
        c[kType4Param2] = q.GetUserWord(442);
        c[kRangeClass] = GetLevel(q, 436, 5);
        c[kSetT2] = q.GetUserWord(446);
        c[kSetT3] = q.GetUserWord(448);
        c[kSetT4] = q.GetUserWord(444);
        break;
    case kTypeLongRange: {
        c[kScheduleOn] = Bit(q, 68, 4);
        double start = Get(kScheduleStart);
        // Only day and month are stored. The start takes the clock's current year, and the end
        // takes the year of the start; an unreadable start leaves both dates alone.
        if (ReadScheduleDate(q, 426, m_clock->LocalTime().year, start)) {
            c[kScheduleStart] = start;
            base::SYSTEMTIME t{};
            base::OleDateToSystemTime(start, t);
            double end = Get(kScheduleEnd);
            if (ReadScheduleDate(q, 430, t.wYear, end))
                c[kScheduleEnd] = end;
        }
        c[kScheduleInInterval] = q.GetUserWord(428);
        c[kScheduleOutInterval] = q.GetUserWord(432);
        c[kSchedule2076] = Bit(q, 68, 3);
        c[kSchedule2080] = q.GetUserWord(434);
        c[k1880] = Bit(q, 58, 15);
        if (Get(kLongRangeVariant)) {
            c[kLrVariantOn] = Bit(q, 436, 0);
            c[kLr1826] = Bit(q, 436, 1);
            c[kLr1830] = GetLevel(q, 436, 5);
            for (size_t i = 0; i < 8; ++i)
                c.At(kLrFlags, i) = Bit(q, 24, static_cast<int>(i));
            // Bit 5 of word 24, also read as a flag above, halves the ping count; whole division
            // makes 25 into 12.
            int n = q.GetUserWord(14);
            if (q.GetUserBit(24, 5))
                n /= 2;
            c[kLr1834] = std::sin(kFixedAngle) * q.GetUserWord(444) * n * 0.1;
            c[kLr1842] = std::cos(kFixedAngle) * q.GetUserWord(452) * 0.0478 * n * 100;
            c[kLr1814] = q.GetUserWord(26);
            c[kLr1818] = q.GetUserWord(28);
            c[kLr1850] = q.GetUserShort(448);
            c[kLr1854] = q.GetUserShort(450);
            c[kLr2T1] = q.GetUserWord(440);
            c[kLr2T2] = q.GetUserWord(442);
            c[kLr2T4] = q.GetUserWord(454);
        }
        break;
    }
    default:
        break;
    }
}

// Fills the plan from a block and returns useHardware unchanged. q is not const because a head
// frequency of 200 is replaced in place, so the caller's object can change.
int CConfig::FromQzConf(CQzConf& q, int useHardware)
{
    auto& c = *this;
    // A stored zero counts as not set and becomes 30.
    c[kDuration] = q.GetUserWord(374) ? static_cast<double>(q.GetUserWord(374)) : 30.0;
    c[kInstrumentType] = q.DetectInstrumentType();
    const int type = Type();
    const uint16_t variant = q.GetHardwareWord(30);
    const bool secondGen = q.IsSecondGenerationProfiler();
    c[kSecondGenFormat] = secondGen ? 1 : 0;
    // Wider than kSecondGenFormat: the three hardware variants count as second generation too,
    // even when IsSecondGenerationProfiler says no.
    c[kSecondGenInstrument] = secondGen || variant == 0x4321 || variant == 0x89AB || variant == 0xC7A4 ? 1 : 0;
    c[kHeadVariant] = variant == 0x6767 ? 1 : 0;
    c[kLongRangeVariant] = variant == 0x5678 ? 1 : 0;
    if (q.GetUserWord(380))
        c[kConfigWord380] = q.GetUserWord(380);
    if ((type == kTypeSinglePoint || type == kTypeProfiler) && q.HasInductiveModem()) {
        c[kModemEnabled] = Bit(q, 68, 9);
        c[kModemDeviceId] = q.GetUserWord(382);
        c[kModemTxPower] = Bit(q, 68, 10);
        c[kModemDataFormat] = Bit(q, 68, 11);
    }
    c[kSlowSampling] = 0;
    // 200 is replaced by 190 in the block itself, and changed head bytes have to be sealed again.
    // The plan then works with 190000 Hz.
    if (q.GetHeadWord(6) == 200) {
        q.SetHeadWord(6, 190);
        q.SealHeadBlock();
    }
    c[kFrequency] = q.GetHeadWord(6) * 1000.0;

    c[kT1] = q.GetUserWord(4);
    c[kT1b] = q.GetUserWord(462);
    c[kT2] = q.GetUserWord(6);
    c[kT3] = q.GetUserWord(8);
    c[kT4] = q.GetUserWord(10);
    c[kT5] = q.GetUserWord(12);
    c[kPings] = q.GetUserWord(14);
    c[kRequestedBeams] = static_cast<int16_t>(q.GetHeadWord(220));
    // These two types take the user word alone; for the others the head count is the upper limit,
    // so 3 beams on a head of 2 become 2.
    if (type == kTypeProfiler || type == kTypeWaveProfiler)
        c[kBeams] = static_cast<int16_t>(q.GetUserWord(18));
    else
        c[kBeams] = static_cast<int16_t>(std::min(q.GetHeadWord(220), q.GetUserWord(18)));
    c[kContinuous] = Bit(q, 20, 1);
    c[kTiming1682] = q.GetUserBit(20, 3) ? 0 : 1;
    c[kTimingWord24] = q.GetUserWord(24);
    c[kTimingWord26] = q.GetUserWord(26);
    c[kTimingWord28] = q.GetUserWord(28);
    c[kDiagBeams] = q.GetUserWord(64);
    c[kDiagPings] = q.GetUserWord(66);
    c[kCorrThreshold] = q.GetUserWord(458);
    c[kShortBurst] = type == kTypeSinglePoint && Get(kT5) == 128 ? 1 : 0;
    c[kMode2048] = Bit(q, 68, 2);

    // Settings that most types carry.
    c[kProfileInterval] = q.GetUserWord(38);
    c[kAverageInterval] = q.GetUserWord(16);
    c[kCompassRate] = q.GetUserWord(30);
    c[kCoordinates] = q.GetUserWord(32);
    c[kPowerLevel] = GetLevel(q, 20, 5);
    c[kSoundSpeedFixed] = Bit(q, 58, 0);
    // 16384 stands for 1500 m/s, so a word of 15729 reads as 1440.
    c[kSoundSpeed] = Round(q.GetUserWord(60) * 1500.0 / 16384);
    c[kSalinity] = q.GetUserWord(74) * 0.1;
    c[kWrapMode] = q.GetUserWord(46);
    c[kAnalogPower] = Bit(q, 58, 8);
    if (type == kTypeSinglePoint || type == kTypeProfiler || type == kTypeWaveProfiler || type == kTypeSingleBeam ||
        type == kTypeLongRange) {
        if (!(type == kTypeProfiler && Get(kHeadVariant))) {
            c[kLoad] = LoadOfPings(q.GetUserWord(14), q.GetUserWord(18), Get(kShortBurst));
            c[kLoadAuto] = 0;
        }
    }
    // Bytes 54 to 57 hold the diagnostics interval only for these types; both profiler types keep
    // their wave burst interval there.
    if (type == kTypeSinglePoint || type == kTypeSingleBeam || type == kTypeLongRange) {
        c[kDiagnostics] = static_cast<uint16_t>(Bit(q, 58, 1));
        c[kDiagInterval] = static_cast<int32_t>(q.GetUserDword(54));
        c[kDiagSamples] = q.GetUserWord(62);
    }
    c[kCells] = static_cast<int16_t>(q.GetUserWord(34));
    // Needs kFrequency and the type, both set above; the two types left out get their cell size in
    // ReadTypeWords.
    if (type != kTypeSinglePoint && type != kTypeSingleBeam)
        c[kCellSize] = CellSizeFromCounts(q.GetUserWord(36));

    ReadTypeWords(q);

    c[kVelOption1158] = 0;
    const bool velocimeter = type == kTypeVelocimeter || type == kTypeLabVelocimeter;
    c[kVelOption1162] = velocimeter ? Bit(q, 20, 9) : 0;
    c[kVelOption1166] = velocimeter ? Bit(q, 20, 8) : 0;
    int kind1 = 0, kind2 = 0;
    q.GetAnalogInputs(kind1, kind2);
    c[kAnalogIn1] = kind1;
    c[kAnalogIn2] = kind2;

    c[kUseAdvanced] = 1;
    c[kUseHardware] = 1;
    // Recalculates with hardware in use whatever the caller asked; useHardware is stored only
    // afterwards, so it first acts on the next recalculation.
    Recalculate();
    c[kUseHardware] = useHardware;
    return useHardware;
}

// Expects q to hold the block defaults already, since many settings change a single bit and leave
// the rest of their word.
void CConfig::WriteTypeWords(CQzConf& q)
{
    const int type = Type();
    // Shared by the types that store a real cell count and size; velocimeters and the single point
    // type store 1 and raw T3 instead.
    const auto cellWords = [&] {
        q.SetUserWord(34, Get(kCells));
        q.SetUserWord(36, CellSizeToCounts(Get(kCellSize)));
    };
    switch (type) {
    case kTypeVelocimeter:
    case kTypeLabVelocimeter: {
        const bool lab = type == kTypeLabVelocimeter;
        const int r = Get(kVelocityRange);
        q.SetUserWord(452, Get(kBurst) ? Get(kSamplesPerBurst) : 0);
        // Must cover the same indices as ScaleNumerator; wide ranges raise f tenfold.
        const bool wide = lab ? r >= 3 && r <= 5 : r >= 4 && r <= 6;
        q.SetUserBit(58, 4, wide);
        q.SetUserWord(448, Get(kLag1));
        q.SetUserWord(450, Get(kLag2));
        const double f = lab ? (wide ? 3e13 : 3e12) : (wide ? 1.44e13 : 1.44e12);
        const double clock = lab ? 40000000 : 24000000;
        WriteLagSet(q, 436, f, clock, Get(kLag1), Get(kLag2));
        q.SetUserBit(58, 2, Get(kAnalogOutMode) == 1);
        q.SetUserWord(456, AnalogScaleWord(Get(kAnalogOutRange), r));
        // Clears bits 7 to 9 before rebuilding them. Bit 7 is inverted, set when kVelOption1158 is
        // 0, and bit 8 needs both kVelOption1162 and kVelOption1166.
        int w20 = q.GetUserWord(20) & ~0x0380;
        if (Get(kVelOption1158) == 0)
            w20 |= 0x0080;
        if (Get(kVelOption1162))
            w20 |= 0x0200;
        if (Get(kVelOption1162) && Get(kVelOption1166))
            w20 |= 0x0100;
        q.SetUserWord(20, w20);
        q.SetUserWord(34, 1);
        q.SetUserWord(36, Get(kT3));
        if (!lab) {
            q.SetUserBit(58, 6, Get(kVelOption1254) == 1);
            const int choice = Get(kHeadChoice);
            q.SetUserWord(24, choice == 1 ? 0x2AD2 : choice == 2 ? 0x2AD3 : choice == 3 ? 0x49C3 : 0x4ECC);
            q.User()[26] = static_cast<uint8_t>(Get(kByteOption1262));
            q.User()[27] = static_cast<uint8_t>(Get(kByteOption1266));
            break;
        }
        q.SetUserWord(506, Get(kLagValue1));
        q.SetUserWord(508, Get(kLagValue2));
        WriteLagSet(q, 494, f, clock, Get(kLagValue1), Get(kLagValue2));
        q.SetUserBit(20, 10, Get(kLabOption1234) != 0);
        q.SetUserBit(22, 0, Get(kLabOption1238) != 0);
        q.SetUserBit(20, 3, Get(kLab1946) != 0);
        q.SetUserBit(58, 11, Get(kLab1930) != 0);
        q.SetUserBit(58, 10, Get(kLab1934) != 0);
        q.SetUserDword(468, Get(kLab1938));
        q.SetUserDword(472, Get(kLab1942));
        q.SetUserBit(58, 12, Get(kLab1950) == 0);
        q.SetUserWord(460, Get(kLab1954));
        SetLevel(q, 22, 5, Get(kProbeSetting));
        q.SetUserBit(22, 1, Get(kLab1960) != 0);
        q.SetUserBit(58, 14, Get(kLab1968) != 0);
        q.SetUserBit(58, 15, Get(kLab1972) != 0);
        q.SetProbeFlag(Get(kExtendedRangePulse));
        break;
    }
    case kTypeProfiler: {
        cellWords();
        q.SetUserBit(68, 15, Get(kZCell) != 0);
        const int level = Get(kZCellPower);
        // Keeps the low 14 bits; the level goes into the top two, so level 1 adds 0x4000.
        int w20 = q.GetUserWord(20) & 0x3FFF;
        if (level >= 1 && level <= 3)
            w20 |= level << 14;
        q.SetUserWord(20, w20);
        q.SetUserWord(468, Get(kZT1));
        q.SetUserWord(470, Get(kZT2));
        q.SetUserWord(472, Get(kZT3));
        q.SetUserBit(58, 1, Get(kWaveBursts) == 1);
        SetWaveRate(q, Get(kWaveRate));
        q.SetUserWord(446, Get(kWaveSamples));
        q.SetUserDword(54, static_cast<uint32_t>(Get(kWaveBurstInterval)));
        SetLevel(q, 22, 5, Get(kWavePowerLevel));
        q.SetUserWord(440, Get(kWaveT1));
        q.SetUserWord(442, Get(kWaveT2));
        // kWaveCellSize is not written; a changed size reaches the block only through kWaveT3.
        q.SetUserWord(444, Get(kWaveT3));
        q.SetUserWord(448, Get(kWaveA1));
        q.SetUserWord(450, Get(kWaveB0));
        q.SetUserWord(452, Get(kSamplesPerBurst));
        q.SetUserBit(68, 8, Get(kDistanceMeasurement) == 1);
        // Overwrites the two wave words just stored, so this has to stay below them.
        if (Get(kDistanceMeasurement)) {
            q.SetUserWord(448, Get(kDistThreshold) & 0xFFFF);
            q.SetUserWord(450, Get(kDistCount));
            for (size_t i = 0; i < 12; ++i)
                q.SetUserWord(486 + 2 * i, Get(Field<int16_t>{kFilter.offset + 2 * i}));
        }
        q.SetUserBit(58, 7, Get(kDistSerialOut) != 0);
        q.SetUserBit(58, 4, false);
        break;
    }
    case kTypeWaveProfiler: {
        cellWords();
        q.SetUserBit(58, 1, Get(kWaveBursts) == 1);
        SetWaveRate(q, Get(kWaveRate));
        // Outside the second-generation format the frequency decides bit 6, overriding
        // SetWaveRate: below 410 kHz the block reads back as code 2.
        if (!Get(kSecondGenFormat))
            q.SetUserBit(436, 6, Get(kFrequency) < 410000);
        if (q.IsSecondGenerationProfiler())
            q.SetUserWord(454, Get(kWaveRateSent));
        else
            q.SetUserBit(454, 0, Get(kWaveRateSent) == 1);
        q.SetUserWord(446, Get(kWaveSamples));
        q.SetUserDword(54, static_cast<uint32_t>(Get(kWaveBurstInterval)));
        q.SetUserBit(58, 4, false);
        const int placement = Get(kWavePlacement);
        q.SetUserBit(436, 1, placement == 1 || placement == 2);
        q.SetUserBit(436, 2, placement == 2);
        q.SetUserWord438Percent(placement == 1 ? Get(kAstWindow1) : Get(kAstWindow2));
        SetLevel(q, 22, 5, Get(kWavePowerLevel));
        q.SetUserBit(436, 3, Get(kWaveWindowMode) != 0);
        q.SetUserBit(436, 4, Get(kWaveAst) != 0);
        q.SetUserBit(436, 5, Get(kWaveMethod) != 0);
        q.SetUserWord(440, Get(kWaveT1));
        q.SetUserWord(442, Get(kWaveT2));
        q.SetUserWord(444, Get(kWaveT3));
        q.SetUserBit(68, 0, Get(kWaveFlag1) == 1);
        q.SetUserBit(68, 1, Get(kWaveFlag2) == 1);
        q.SetUserWord(448, Get(kWaveA1));
        q.SetUserWord(450, Get(kWaveB0));
        q.SetUserWord(452, Get(kWaveB1));
        // Replaces words 448 and 450 written just above, so the order matters.
        if (Get(kSecondGenInstrument)) {
            q.SetUserWord(448, Get(kAstPercent));
            q.SetUserWord(450, Get(kWaveWindowCells));
            q.SetUserBit(24, 5, Get(kAstOption) == 1);
        }
        q.SetUserBit(68, 14, Get(kOnboardWave) != 0);
        // Called before the words that follow, so that plan values win wherever the defaults touch
        // the same words.
        q.SetUserSystemDefaults();
        q.SetUserWord(396, Saturate<int32_t>(std::trunc(Get(kWp1438) * 10)));
        q.SetUserWord(414, Saturate<int32_t>(std::trunc(Get(kWp1446) * 1000)));
        q.SetUserBit(420, 0, Get(kWp1454) == 1);
        q.SetUserBit(420, 1, Get(kWpOut1466) != 0);
        q.SetUserBit(420, 2, Get(kWpOut1470) != 0);
        q.SetUserBit(420, 3, Get(kWpOut1462) != 0);
        q.SetUserBit(420, 4, Get(kWp1482) == 1);
        q.SetUserBit(58, 5, Get(kWpOut1474) != 0);
        q.SetUserWord(384, Get(kWpMethod));
        // Truncates rather than rounds, so 1.2349 is stored as 1234. Where a single field goes to
        // two offsets, ReadTypeWords reads only the first.
        const auto thousandths = [&](Field<double> f) { return Saturate<int32_t>(std::trunc(Get(f) * 1000)); };
        for (size_t offset : {386, 390})
            q.SetUserWord(offset, thousandths(kWp1502));
        q.SetUserWord(394, thousandths(kWp1510));
        for (size_t offset : {388, 424})
            q.SetUserWord(offset, thousandths(kWp1518));
        // Derived on writing and not read back: kWp1518 = 0.25 and kWp1510 = 0.5 give 1000.
        const int32_t upper = Saturate<int32_t>(std::trunc((2 * Get(kWp1518) + Get(kWp1510)) * 1000));
        for (size_t offset : {392, 422})
            q.SetUserWord(offset, upper);
        for (size_t offset : {410, 356})
            q.SetUserWord(offset, thousandths(kWp1486));
        for (size_t offset : {398, 354})
            q.SetUserWord(offset, Saturate<int32_t>(std::trunc(Get(kWp1494) * 10)));
        q.SetUserWord(404, Get(kWp1530));
        for (size_t offset : {402, 400})
            q.SetUserWord(offset, Get(kWp1534));
        q.SetUserWord(406, Get(kWp1538));
        break;
    }
    case kTypeSingleBeam:
        // This type is sized by kT3Dist, not kCellSize; 100 cm is passed on as 1 m.
        q.SetUserWord(36, CellSizeToCounts(Get(kT3Dist) * 0.01));
        q.SetUserBit(58, 7, Get(kWaveBursts) == 1);
        q.SetUserWord(440, Get(kType4Param1));
        q.SetUserWord438Thousandths(Get(kType4Value2));
        q.SetUserWord(442, Get(kType4Param2));
        SetLevel(q, 436, 5, Get(kRangeClass));
        q.SetUserWord(446, Get(kSetT2));
        q.SetUserWord(448, Get(kSetT3));
        q.SetUserWord(444, Get(kSetT4));
        break;
    case kTypeLongRange:
        cellWords();
        q.SetUserBit(58, 4, false);
        q.SetUserBit(68, 4, Get(kScheduleOn) == 1);
        WriteScheduleDate(q, 426, Get(kScheduleStart));
        q.SetUserWord(428, Get(kScheduleInInterval));
        WriteScheduleDate(q, 430, Get(kScheduleEnd));
        q.SetUserWord(432, Get(kScheduleOutInterval));
        q.SetUserBit(68, 3, Get(kSchedule2076) == 1);
        q.SetUserWord(434, Get(kSchedule2080));
        q.SetUserBit(58, 15, Get(k1880) == 1);
        if (Get(kLongRangeVariant)) {
            q.SetUserBit(436, 0, Get(kLrVariantOn) == 1);
            q.SetUserBit(436, 1, Get(kLr1826) == 1);
            SetLevel(q, 436, 5, Get(kLr1830));
            // The flags are consecutive 32-bit fields, one for each of the low eight bits of word
            // 24.
            for (size_t i = 0; i < 8; ++i)
                q.SetUserBit(24, static_cast<int>(i), Get(Field<int32_t>{kLrFlags.offset + 4 * i}) != 0);
            q.SetUserWord444Scaled(Get(kLr1834));
            q.SetUserWord452Scaled(Get(kLr1842));
            q.SetUserWord(26, Get(kLr1814));
            q.SetUserWord(28, Get(kLr1818));
            q.SetUserWord(448, Get(kLr1850));
            q.SetUserWord(450, Get(kLr1854));
            q.SetUserWord(440, Get(kLr2T1));
            q.SetUserWord(442, Get(kLr2T2));
            q.SetUserWord(454, Get(kLr2T4));
        }
        break;
    // Also takes a type outside the known range, which ToQzConf treats as single point.
    default:
        q.SetUserWord(34, 1);
        q.SetUserWord(36, Get(kT3));
        q.SetUserBit(58, 3, Get(kRawMagnetometer) == 1);
        q.SetUserBit(58, 9, Get(kSerialCt) == 1);
        q.SetUserBit(68, 12, Get(kSlowSampling) == 1);
        q.SetUserBit(58, 4, false);
        break;
    }
}

// Writes the plan as it stands without computing it, so Recalculate has to run after the last
// change. It also shortens the plan's own name and comment.
void CConfig::ToQzConf(CQzConf& q)
{
    int type = Type();
    if (type < kTypeSinglePoint || type > kTypeLabVelocimeter)
        type = kTypeSinglePoint;
    q.SetDefaults(type, *m_clock);
    // Cleared for every type; only the single point branch sets it again from kRawMagnetometer.
    q.SetUserBit(58, 3, false);

    // Settings that most types carry.
    q.SetUserWord(38, Get(kProfileInterval));
    q.SetUserWord(16, Get(kAverageInterval));
    q.SetUserWord(30, Get(kCompassRate));
    SetLevel(q, 20, 5, Get(kPowerLevel));
    q.SetUserBit(58, 0, Get(kSoundSpeedFixed) == 1);
    q.SetSoundSpeed(Get(kSoundSpeed));
    q.SetSalinity(Get(kSalinity));
    q.SetAnalogInputs(Get(kAnalogIn1), Get(kAnalogIn2));
    q.SetUserBit(58, 8, Get(kAnalogPower) == 1);
    if (type == kTypeSinglePoint || type == kTypeSingleBeam || type == kTypeLongRange) {
        q.SetUserBit(58, 1, Get(kDiagnostics) == 1);
        q.SetUserDword(54, static_cast<uint32_t>(Get(kDiagInterval)));
        q.SetUserWord(62, Get(kDiagSamples));
    }
    if (type == kTypeSinglePoint || type == kTypeProfiler || type == kTypeWaveProfiler) {
        q.SetUserWord(64, Get(kDiagBeams));
        q.SetUserWord(66, Get(kDiagPings));
    }

    // Before the tail, because the velocimeter ratio in word 454 looks at word 450, which is
    // written here.
    WriteTypeWords(q);

    // The common tail.
    q.SetUserWord(32, Get(kCoordinates));
    q.SetUserWord(4, Get(kT1));
    q.SetUserWord(462, Get(kT1b));
    q.SetUserWord(6, Get(kT2));
    q.SetUserWord(8, Get(kT3));
    q.SetUserWord(10, Get(kT4));
    q.SetUserWord(12, Get(kT5));
    q.SetUserWord(14, Get(kPings));
    // Distance measurement stores 4 beams whatever kBeams says.
    q.SetUserWord(18, type == kTypeProfiler && Get(kDistanceMeasurement) ? 4 : Get(kBeams));
    if (type == kTypeVelocimeter) {
        const double t4 = Get(kT4), beams = q.GetUserWord(18);
        // With an averaging word of 64, T4 = 16 and 3 beams the result is 0.125 / 0.00293 = 42.7,
        // stored as 43; a second lag halves it to 21. A zero T4 or beam count gives 0.
        double v = t4 > 0 && beams > 0 ? q.GetUserWord(16) / 512.0 / (2 * t4 * beams / 32768) : 0;
        if (q.GetUserWord(450))
            v /= 2;
        SetWord(q, 454, v);
    }
    q.SetUserBit(20, 1, Get(kContinuous) == 1);
    // The lab type uses bit 3 of word 20 for kLab1946, which WriteTypeWords has already stored, so
    // it must not be overwritten.
    if (type != kTypeLabVelocimeter) {
        q.SetUserBit(20, 2, false);
        q.SetUserBit(20, 3, Get(kTiming1682) == 0);
    }
    q.SetUserWord(458, Get(kCorrThreshold));
    q.SetUserBit(68, 2, Get(kMode2048) == 1);
    q.SetUserWord(380, Get(kConfigWord380));
    if ((type == kTypeSinglePoint || type == kTypeProfiler) && q.HasInductiveModem()) {
        q.SetUserBit(68, 9, Get(kModemEnabled) != 0);
        q.SetUserWord(382, Get(kModemDeviceId));
        q.SetUserBit(68, 10, Get(kModemTxPower) == 1);
        q.SetUserBit(68, 11, Get(kModemDataFormat) == 1);
    }
    // The field holds six bytes, 40 to 45, right before the wrap mode word. The plan's own name is
    // cut as well, not just the copy.
    SetName(GetName().substr(0, 6));
    base::CopyTextToFixed(q.User().data() + 40, GetName(), 6);
    q.SetUserWord(46, Get(kWrapMode));
    q.SetStartTime(Get(kStartTime));
    SetComment(GetComment().substr(0, 80));
    base::CopyTextToFixed(q.User().data() + 256, GetComment(), 80);
    // Fractions are dropped, so a duration of 0.5 is stored as 0 and reads back as 30.
    q.SetUserWord(374, Saturate<int32_t>(std::trunc(Get(kDuration))));
    // Has to stay last: a write after the seal would need a new one.
    q.SealUserBlock();
}

// Returns 0 and leaves q and the plan untouched when the header does not match, 1 after a full
// conversion. r must point to 66 readable bytes; a check of 0 skips the checksum comparison.
int CConfig::FromZT4QMHeader(const uint8_t* r, CQzConf& q, int check)
{
    using instrument::ReadU16;
    if (!r || r[0] != 0xA5 || r[1] != 0xB0 || ReadU16(r + 2) != 33)
        return 0;
    if (check && instrument::CalcChecksum(r, 32) != ReadU16(r + 64))
        return 0;

    q.SetInstrumentType(kTypeProfiler);
    auto& hw = q.Hardware();
    hw.fill(0);
    hw[0] = 0xA5;
    hw[1] = 0x05;
    hw[2] = 24;
    const char serial[] = "ZT4QP";
    std::copy(serial, serial + 5, hw.begin() + 4);
    instrument::WriteU16(hw.data() + 18, 7);
    q.SealHardwareBlock();

    const int recordBeams = ReadU16(r + 56);
    const int beams = std::max(recordBeams, 3);
    const char* headSerial = reinterpret_cast<const char*>(r + 6);
    // The 12-byte serial field may lack a terminator, so its length is bounded.
    q.MakeDefaultHeadConfig(std::string(headSerial, strnlen(headSerial, 12)), ReadU16(r + 4), beams);
    if (recordBeams == 3) {
        // The record stores the matrix in rows of four words. For three beams only the top-left 3
        // x 3 part is packed together, so the word at 26, first of the second row, lands at head
        // offset 36.
        static constexpr size_t kTopLeft[] = {18, 20, 22, 26, 28, 30, 34, 36, 38};
        for (size_t i = 0; i < 9; ++i)
            q.SetHeadWord(30 + 2 * i, ReadU16(r + kTopLeft[i]));
    } else {
        std::copy(r + 18, r + 50, q.Head().begin() + 30);
    }
    q.SealHeadBlock();

    // Sets the defaults before the recorded values replace them; the record gives kHz, the plan
    // takes Hz.
    SetDefaults(ReadU16(r + 4) * 1000.0, beams, kTypeProfiler, 0);
    auto& c = *this;
    const double cosine = BeamCos();
    c[kProfileInterval] = ReadU16(r + 52);
    c[kAverageInterval] = ReadU16(r + 54);
    c[kLoadAuto] = 1;
    // The record holds tenths of a centimetre measured vertically; dividing by the cosine gives
    // the length along the beam, kept to 0.01 cm. The cell size below goes through the same steps
    // and is then turned into metres.
    c[kBlanking] = Round(ReadU16(r + 60) * 0.1 / cosine * 100) * 0.01;
    c[kCellSize] = Round(ReadU16(r + 62) * 0.1 / cosine * 100) * 0.01 * 0.01;
    c[kCells] = static_cast<int16_t>(ReadU16(r + 58));
    c[kCompassRate] = ReadU16(r + 52);
    c[kCoordinates] = ReadU16(r + 50);
    c[kUseAdvanced] = 1;
    c[kUseHardware] = 0;
    Recalculate();
    ToQzConf(q);
    return 1;
}

} // namespace planning
