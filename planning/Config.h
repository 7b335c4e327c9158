/*
 * Holds a deployment plan as the raw bytes of its file and gives typed access to them. The
 * constants pair a C++ type with a byte offset, and CConfig uses the pair to assemble or scatter
 * those bytes in little-endian order, whatever the host. Inputs, derived settings and budget
 * results share that one image: a caller sets input fields, runs Recalculate, then reads the
 * outcome from other fields. A rejected check reports through two globals besides its return
 * value. Field writes do not touch the stored checksum, so it has to be refreshed after the last
 * change and before the image leaves the program.
 */
#pragma once

#include "instrument/ConfigTypes.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {
// Clock, Prompt and CQzConf appear below only as pointers and references, so a declaration is
// enough here. A source file that calls into them has to include their own headers.
class Clock;
class Prompt;
} // namespace platform

namespace instrument {
class CQzConf;
}

namespace planning {

// A typed field of the plan image, named by its byte offset.
template <class T> struct Field {
    // T exists only at compile time, yet it decides how many bytes an access touches: a
    // Field<double> at 10 covers bytes 10 to 17. Accessors deduce T from the constant, so changing
    // it here changes the width of reads and writes alike. The compiler does not notice
    // overlapping fields or an offset beyond the image.
    size_t offset;
};

// Physical values become counts by one rule: NaN gives 0, values beyond the
// target type saturate, everything else truncates toward zero.
template <class T> T Saturate(double x)
{
    // The branch is chosen at compile time. The zero for NaN and the clamping belong to the
    // integer branch; a double field takes its value unchanged, so NaN or infinity can end up in
    // the image and must be kept out beforehand if it matters.
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(x);
    } else {
        // NaN has to be caught first: both range comparisons are false for it, and it would reach
        // the cast, whose result is then undefined.
        if (std::isnan(x))
            return 0;
        // For unsigned types the minimum is 0, so this line turns negative values into 0: -3.7
        // becomes 0 as uint16_t but -3 as int16_t.
        if (x <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        // With >= the test also holds for 64-bit types, whose maximum rounds up to the next power
        // of two as a double; with > that value would slip through to the cast. As uint16_t, 70000
        // becomes 65535.
        if (x >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        // Only values strictly inside the range arrive here, which keeps the conversion defined.
        // It drops the fraction, so 2.9 becomes 2; a caller that wants the nearest count applies
        // Round first.
        return static_cast<T>(x);
    }
}

// Half away from zero, by truncation and comparison of the remainder; never
// the floating-point rounding mode.
inline double Round(double x)
{
    // NaN and the infinities come back as they are, so a bad input stays visible to the caller.
    if (!std::isfinite(x))
        return x;
    const double t = std::trunc(x);
    // The remainder is exact, which adding 0.5 before truncating is not: the largest double below
    // 0.5 would then round up to 1. Here 2.4 leaves 0.4 and gives 2.
    if (std::fabs(x - t) < 0.5)
        return t;
    // The remainder is a half or more, so the result moves one away from zero: 2.5 gives 3 and
    // -2.5 gives -3.
    return x >= 0 ? t + 1 : t - 1;
}
// Round to a step such as 0.01: round(x x 100) x 0.01. Scaling up by the whole
// number keeps a half such as 0.235 a half; dividing by 0.01 would not.
inline double RoundTo(double x, double step)
{
    // For 0.235 and 0.01 the scale is 100, the product 23.5, the rounded count 24 and the result
    // 0.24. The scale is itself rounded to a whole number, so the method holds only for steps
    // whose reciprocal is whole, such as 1, 0.5 or 0.01. A step of 0.03 would scale by 33 instead
    // of 33.3, and any step above 2 would scale by 0 and return 0.
    return Round(x * std::round(1 / step)) * step;
}

// The plan's instrument types, by the role each plays here.
inline constexpr int32_t kTypeSinglePoint = instrument::kTypeBrantoll;
// These are aliases of the instrument library's constants, not numbers of their own, so a type
// value has the same meaning on both sides of the conversion to the instrument's configuration.
inline constexpr int32_t kTypeVelocimeter = instrument::kTypeStavik;
inline constexpr int32_t kTypeProfiler = instrument::kTypeQuorvel;
inline constexpr int32_t kTypeWaveProfiler = instrument::kTypeRavk;
inline constexpr int32_t kTypeSingleBeam = instrument::kTypeMirlo;
inline constexpr int32_t kTypeLongRange = instrument::kTypeTessalmoran;
inline constexpr int32_t kTypeLabVelocimeter = instrument::kTypeDorvanel;

// The checksum word at 3472 is the last field and ends exactly here: 3472 + 2 = 3474. Moving this
// size or any offset changes the file layout.
constexpr size_t kConfigSize = 3474;
constexpr size_t kChecksumWords = 1727;
// The constants have the same types as the fields kVersion, kProgramVersion and kTag. CConfig::Set
// deduces T from both of its arguments, so a plain int would not compile for the 16-bit fields.
constexpr int16_t kConfigVersion = 122;
constexpr int16_t kProgramVersionWord = 20002;
constexpr uint32_t kRecordTag = 0x51564450; // "PDVQ" little-endian; readers ignore it

// clang-format off
// Header
inline constexpr Field<uint32_t> kTag{0};
// Fields are packed without padding: this word takes bytes 4 and 5, so the 32-bit type starts at 6
// and the double frequency at 10. Many values are therefore misaligned for their type, which is
// why they are read byte by byte and not through a struct or a cast pointer.
inline constexpr Field<int16_t>  kVersion{4};
inline constexpr Field<int32_t>  kInstrumentType{6};
// The default of the conversion methods: Freq returns this field when their f argument is
// negative.
inline constexpr Field<double>   kFrequency{10};
inline constexpr Field<int16_t>  kProgramVersion{18};
inline constexpr Field<int32_t>  kSecondGenInstrument{20};
inline constexpr Field<int32_t>  kHeadVariant{24};
inline constexpr Field<int32_t>  kWaveSampleOption{28};
inline constexpr Field<int32_t>  kSecondGenProfilerWord{32};
inline constexpr Field<int32_t>  kLongRangeVariant{36};
inline constexpr Field<int32_t>  kLoggerModuleOption{40};
inline constexpr Field<int32_t>  kHasLogger{44};
inline constexpr Field<int32_t>  kLoggerWakeUp{48};
inline constexpr Field<int32_t>  kLoggerKeepAwake{52};
inline constexpr Field<int32_t>  kModemEnabled{56};
inline constexpr Field<int32_t>  kModemDeviceId{60};
inline constexpr Field<int32_t>  kModemTxPower{64};
inline constexpr Field<int32_t>  kModemDataFormat{68};
inline constexpr Field<int32_t>  kSlowSampling{72};   // external sonde on input 3 for the converter
inline constexpr Field<int32_t>  kSubVariant{76};
inline constexpr Field<int32_t>  kVariantFlag{80};
// This field ends at byte 88 and the next named one starts at 536. Bytes in such gaps have no
// accessor here, but they are still part of the image and travel with it through GetImage and
// SetImage.
inline constexpr Field<int32_t>  kSecondGenFormat{84};
// General settings
inline constexpr Field<int32_t>  kUseAdvanced{536};
inline constexpr Field<int32_t>  kUseHardware{540};
inline constexpr Field<uint16_t> kProfileInterval{544};
inline constexpr Field<int32_t>  kMounting{546};
inline constexpr Field<int32_t>  kEnvironment{550};
inline constexpr Field<int32_t>  kStandardSelector{554};
inline constexpr Field<int32_t>  kRateSetting{558};
inline constexpr Field<double>   kSamplingRate{562};
inline constexpr Field<uint16_t> kSamplesPerBurst{570};
inline constexpr Field<int32_t>  kVelocityRange{572};
inline constexpr Field<int32_t>  kBurst{576};
inline constexpr Field<int32_t>  kAnalogOutMode{580};
inline constexpr Field<int32_t>  kAnalogOutRange{584};
inline constexpr Field<double>   kCellSize{588};
inline constexpr Field<int16_t>  kCells{596};
inline constexpr Field<int32_t>  kWaveBursts{598};
inline constexpr Field<int32_t>  kWaveRate{602};
inline constexpr Field<int32_t>  kWaveSamples{606};
inline constexpr Field<double>   kType4Value1{610};
inline constexpr Field<double>   kType4Value2{618};   // stage or range offset for the converter
inline constexpr Field<int32_t>  kType4Mode{626};
inline constexpr Field<double>   kType4ExpectedRange{630};
inline constexpr Field<int32_t>  kAnalogIn1{638};
inline constexpr Field<int32_t>  kAnalogIn2{642};
inline constexpr Field<int32_t>  kAnalogPower{646};
inline constexpr Field<double>   kLrCellSize2{650};
inline constexpr Field<int16_t>  kLrCells2{658};
inline constexpr Field<double>   kSpare660{660};
inline constexpr Field<int32_t>  kWaveAst{668};
inline constexpr Field<int32_t>  kWaveRateSent{672};
inline constexpr Field<int32_t>  kCustomWaveSamples{676};
inline constexpr Field<int32_t>  kWaveMethod{680};
inline constexpr Field<int32_t>  kSubVariantNumber{684};
// Profile, sensor and diagnostic settings
inline constexpr Field<uint16_t> kAverageInterval{1060};
inline constexpr Field<double>   kBlanking{1062};
inline constexpr Field<int16_t>  kLoad{1070};
inline constexpr Field<int32_t>  kLoadAuto{1072};
inline constexpr Field<int32_t>  kCoordinates{1076};
inline constexpr Field<uint16_t> kCompassRate{1080};
inline constexpr Field<int32_t>  kPowerLevel{1082};
inline constexpr Field<int32_t>  kSoundSpeedFixed{1086};
inline constexpr Field<double>   kSoundSpeed{1090};
inline constexpr Field<double>   kSalinity{1098};
inline constexpr Field<uint16_t> kDiagnostics{1106};
inline constexpr Field<uint16_t> kDiagIntervalMinutes{1108};
inline constexpr Field<uint16_t> kDiagSamples{1110};
inline constexpr Field<uint16_t> kWrapMode{1112};
inline constexpr Field<double>   kWaveCellSize{1114};
inline constexpr Field<int32_t>  kWavePlacement{1122};
inline constexpr Field<double>   kWaveBlanking{1126};
inline constexpr Field<uint16_t> kAstWindow1{1134};
inline constexpr Field<uint16_t> kAstWindow2{1136};
inline constexpr Field<double>   kSamplingVolume{1138};
inline constexpr Field<uint16_t> kType4Param1{1146};
inline constexpr Field<uint16_t> kType4Param2{1148};
inline constexpr Field<int32_t>  kRangeClass{1150};
inline constexpr Field<int32_t>  kShortBurst{1154};
inline constexpr Field<int32_t>  kVelOption1158{1158};
inline constexpr Field<int32_t>  kVelOption1162{1162};
inline constexpr Field<int32_t>  kVelOption1166{1166};
inline constexpr Field<int32_t>  kWaveBurstInterval{1170};
inline constexpr Field<int32_t>  kWavePowerLevel{1174};
inline constexpr Field<double>   kLrBlanking2{1178};
inline constexpr Field<double>   kWaveParameter{1186};
inline constexpr Field<int32_t>  kAstPercent{1194};
inline constexpr Field<int32_t>  kSerialCt{1198};
inline constexpr Field<double>   kEstimatedDepth{1202};
inline constexpr Field<double>   kAstWindowStart{1210};
inline constexpr Field<int32_t>  kWaveWindowMode{1218};
inline constexpr Field<double>   kWaveWindowSize{1222};
inline constexpr Field<int32_t>  kDistanceMeasurement{1230};
inline constexpr Field<int32_t>  kLabOption1234{1234};
inline constexpr Field<int32_t>  kLabOption1238{1238};
inline constexpr Field<int32_t>  kExtendedRangePulse{1242};
inline constexpr Field<int32_t>  kFourBeams{1246};
inline constexpr Field<int32_t>  kDiagInterval{1250};
inline constexpr Field<int32_t>  kVelOption1254{1254};
inline constexpr Field<int32_t>  kHeadChoice{1258};
inline constexpr Field<int32_t>  kByteOption1262{1262};
inline constexpr Field<int32_t>  kByteOption1266{1266};
inline constexpr Field<int32_t>  kRawMagnetometer{1270};
// Wave processing on the data logger
inline constexpr Field<int32_t>  kOnboardWave{1434};
inline constexpr Field<double>   kWp1438{1438};
inline constexpr Field<double>   kWp1446{1446};
inline constexpr Field<int32_t>  kWp1454{1454};
inline constexpr Field<int32_t>  kWpOut1458{1458};
inline constexpr Field<int32_t>  kWpOut1462{1462};
inline constexpr Field<int32_t>  kWpOut1466{1466};
inline constexpr Field<int32_t>  kWpOut1470{1470};
inline constexpr Field<int32_t>  kWpOut1474{1474};
inline constexpr Field<int32_t>  kWpMinBuffer{1478};
inline constexpr Field<int32_t>  kWp1482{1482};
inline constexpr Field<double>   kWp1486{1486};
inline constexpr Field<double>   kWp1494{1494};
inline constexpr Field<double>   kWp1502{1502};
inline constexpr Field<double>   kWp1510{1510};
inline constexpr Field<double>   kWp1518{1518};
inline constexpr Field<int32_t>  kWpMethod{1526};
inline constexpr Field<int32_t>  kWp1530{1530};
inline constexpr Field<int32_t>  kWp1534{1534};
inline constexpr Field<int32_t>  kWp1538{1538};
// Z-cell
inline constexpr Field<int32_t>  kZCell{1554};
inline constexpr Field<double>   kZCellSize{1558};
// Instrument timing
inline constexpr Field<uint16_t> kT1{1622};
inline constexpr Field<uint16_t> kT1b{1624};
inline constexpr Field<uint16_t> kT2{1626};
inline constexpr Field<uint16_t> kT3{1628};
inline constexpr Field<uint16_t> kT4{1630};
inline constexpr Field<uint16_t> kT5{1632};
inline constexpr Field<double>   kT1Dist{1634};
inline constexpr Field<double>   kT1bDist{1642};
inline constexpr Field<double>   kT3Dist{1650};
inline constexpr Field<double>   kT4Dist{1658};
inline constexpr Field<double>   kT5Value{1666};
inline constexpr Field<uint16_t> kPings{1674};
inline constexpr Field<int16_t>  kBeams{1676};
inline constexpr Field<int32_t>  kContinuous{1678};
inline constexpr Field<int32_t>  kTiming1682{1682};
inline constexpr Field<uint16_t> kTimingWord24{1686};
inline constexpr Field<uint16_t> kTimingWord26{1688};
inline constexpr Field<uint16_t> kTimingWord28{1690};
inline constexpr Field<uint16_t> kLag1{1692};
inline constexpr Field<uint16_t> kLag2{1694};
inline constexpr Field<uint16_t> kCorrThreshold{1696};
inline constexpr Field<uint16_t> kDiagBeams{1698};
inline constexpr Field<uint16_t> kDiagPings{1700};
inline constexpr Field<int32_t>  kWaveFlag1{1702};
inline constexpr Field<int32_t>  kWaveFlag2{1706};
inline constexpr Field<uint16_t> kWaveT1{1710};
inline constexpr Field<uint16_t> kWaveT2{1712};
inline constexpr Field<uint16_t> kWaveT3{1714};
inline constexpr Field<double>   kWaveT1Dist{1716};
inline constexpr Field<double>   kWaveT3Dist{1724};
inline constexpr Field<uint16_t> kWaveA1{1732};
inline constexpr Field<uint16_t> kWaveB0{1734};
inline constexpr Field<uint16_t> kWaveB1{1736};
inline constexpr Field<uint16_t> kSetT1{1738};
inline constexpr Field<uint16_t> kSetT2{1740};
inline constexpr Field<uint16_t> kSetT3{1742};
inline constexpr Field<uint16_t> kSetT5{1744};
inline constexpr Field<double>   kSetT1Dist{1746};
inline constexpr Field<double>   kSetBlanking{1754};
inline constexpr Field<double>   kSetT3Dist{1762};
inline constexpr Field<double>   kSetT5Value{1770};
inline constexpr Field<uint16_t> kSetT4{1778};
inline constexpr Field<int16_t>  kRequestedBeams{1780};
// Long-range variant
inline constexpr Field<int32_t>  kLrFlags{1782}; // nine i32
// The same bytes as the ninth element of kLrFlags: 1782 + 8 x 4 = 1814. Writing either one changes
// the other.
inline constexpr Field<int32_t>  kLr1814{1814};
inline constexpr Field<int32_t>  kLr1818{1818};
inline constexpr Field<int32_t>  kLrVariantOn{1822};
inline constexpr Field<int32_t>  kLr1826{1826};
inline constexpr Field<int32_t>  kLr1830{1830};
inline constexpr Field<double>   kLr1834{1834};
inline constexpr Field<double>   kLr1842{1842};
inline constexpr Field<int32_t>  kLr1850{1850};
inline constexpr Field<int32_t>  kLr1854{1854};
inline constexpr Field<uint16_t> kLr2T1{1858};
inline constexpr Field<uint16_t> kLr2T2{1860};
inline constexpr Field<uint16_t> kLr2T4{1862};
inline constexpr Field<double>   kLr2CellSize{1864};
inline constexpr Field<double>   kLr2T4Dist{1872};
inline constexpr Field<int32_t>  k1880{1880};
inline constexpr Field<int32_t>  kWaveWindowCells{1884};
inline constexpr Field<int32_t>  kAstOption{1888};
inline constexpr Field<uint16_t> kDistCount{1892};
inline constexpr Field<int32_t>  kDistThreshold{1894};
inline constexpr Field<double>   kDistDistance{1898};
// Elements are reached with At(kFilter, i) for i from 0 to 11. The last word sits at 1906 + 11 x 2
// = 1928, and kLab1930 follows directly. At does not check i, so 12 would overwrite that field.
inline constexpr Field<int16_t>  kFilter{1906}; // twelve words
// Laboratory velocimeter
inline constexpr Field<int32_t>  kLab1930{1930};
inline constexpr Field<int32_t>  kLab1934{1934};
inline constexpr Field<uint32_t> kLab1938{1938};
inline constexpr Field<uint32_t> kLab1942{1942};
inline constexpr Field<int32_t>  kLab1946{1946};
inline constexpr Field<int32_t>  kLab1950{1950};
inline constexpr Field<uint16_t> kLab1954{1954};
inline constexpr Field<int32_t>  kProbeSetting{1956};
inline constexpr Field<int32_t>  kLab1960{1960};
inline constexpr Field<int32_t>  kLab1964{1964};
inline constexpr Field<int32_t>  kLab1968{1968};
inline constexpr Field<int32_t>  kLab1972{1972};
inline constexpr Field<uint16_t> kLagValue1{1976};
inline constexpr Field<uint16_t> kLagValue2{1978};
inline constexpr Field<int32_t>  kDistSerialOut{1980};
// Further profiler settings
inline constexpr Field<double>   kLagRange{1984};
inline constexpr Field<int32_t>  k1992{1992};
inline constexpr Field<double>   kProfileRange{1996};
inline constexpr Field<double>   kRequestedVelRange{2004};
inline constexpr Field<int32_t>  kRangeMode{2012};
inline constexpr Field<double>   kVel2016{2016};
inline constexpr Field<double>   kVel2024{2024};
inline constexpr Field<int32_t>  kZCellPower{2032};
inline constexpr Field<int32_t>  kMode2036{2036};
inline constexpr Field<int32_t>  kMode2040{2040};
inline constexpr Field<int32_t>  kMode2044{2044};
inline constexpr Field<int32_t>  kMode2048{2048};
inline constexpr Field<double>   kRange2052{2052};
inline constexpr Field<int32_t>  kSchedule2076{2076};
inline constexpr Field<int32_t>  kSchedule2080{2080};
inline constexpr Field<int32_t>  kScheduleOn{2084};
inline constexpr Field<double>   kScheduleStart{2088};
inline constexpr Field<uint16_t> kScheduleInInterval{2096};
inline constexpr Field<double>   kScheduleEnd{2098};
inline constexpr Field<uint16_t> kScheduleOutInterval{2106};
inline constexpr Field<int32_t>  kExtendedVelRange{2108};
inline constexpr Field<uint16_t> kPulse2T2{2112};
inline constexpr Field<uint16_t> kPulse2T3{2114};
inline constexpr Field<double>   kPulse2T2Dist{2116};
inline constexpr Field<double>   kPulse2T3Dist{2124};
inline constexpr Field<uint16_t> kConfigWord380{2132};
inline constexpr Field<uint16_t> kZT1{2150};
inline constexpr Field<uint16_t> kZT2{2152};
inline constexpr Field<uint16_t> kZT3{2154};
inline constexpr Field<uint16_t> kZT4{2156};
inline constexpr Field<double>   kZT1Dist{2158};
inline constexpr Field<double>   kZBlanking{2166};
inline constexpr Field<double>   kZT3Dist{2174};
inline constexpr Field<double>   kZT4Dist{2182};
// Deployment identity
inline constexpr Field<double>   kStartTime{2216};
// Texts have no Field type; they are given as an offset and a size, the pair that GetText and
// SetText take. The seven bytes of the name end at 2231, where the comment begins, so a longer
// name must never be stored past its size.
constexpr size_t kNameOffset = 2224, kNameSize = 7;
constexpr size_t kCommentOffset = 2231, kCommentSize = 81;
// Budget inputs and results
inline constexpr Field<double>   kDuration{2412};
inline constexpr Field<int32_t>  kBatteryPack{2420};
inline constexpr Field<double>   kBatteryCapacity{2424};
inline constexpr Field<double>   kUtilization{2916};
inline constexpr Field<double>   kPrecisionH{2924};
inline constexpr Field<double>   kPrecisionV{2932};
inline constexpr Field<double>   kVelPrecision1{2940}; // vertical velocity range for the converter
inline constexpr Field<double>   kVelPrecision2{2948}; // horizontal velocity range for the converter
inline constexpr Field<double>   kMemory{2956};
inline constexpr Field<int32_t>  kRecordBytes{2964};
inline constexpr Field<double>   kPower{2968};
inline constexpr Field<double>   kEnergy{2976};
inline constexpr Field<uint16_t> kLoadCopy{2984};
inline constexpr Field<double>   kZPrecision{2986};
inline constexpr Field<uint16_t> kChecksum{3472};
// clang-format on

// The message of the last plan check that wrote one; its readers show it and
// empty it.
extern std::string g_strConfigMessage;
// The offset of the plan field the last rejection (a negative check) was
// about, so that the sheet can take the user to it; 0 when none is known.
extern size_t g_nConfigRejectedField;

// One battery pack of the type's list.
struct CBatteryPack {
    // The pack's name as text; its energy below is in watt-hours.
    std::string name;
    double energy = 0; // Wh
};
std::vector<CBatteryPack> BatteryPacks(int type);

// The deployment plan, held as its deployment-file image.
class CConfig {
public:
    using Image = std::array<uint8_t, kConfigSize>;

    // Proxy to one typed field: reads as T, assignments from doubles go
    // through Saturate.
    template <class T> class Ref {
    public:
        // Keeps a bare pointer into the plan's image, so the proxy must not outlive the plan.
        // Storing it with auto keeps the proxy and not the value: a later read shows whatever the
        // field holds by then.
        Ref(uint8_t* p) : m_p(p) {}
        // The value is assembled from the image at each read; nothing is cached.
        operator T() const { return Load<T>(m_p); }
        // Taken when the argument already has the field's type. The value is stored as it is, with
        // no clamping.
        Ref& operator=(T v)
        {
            Store<T>(m_p, v);
            return *this;
        }
        // Takes every other arithmetic type, integers included. Assigning the int 40000 to an
        // int16_t field stores 32767, and -5 to a uint16_t field stores 0, where a plain
        // conversion would wrap. The constraint leaves T itself to the overload above.
        template <class U>
        requires(std::is_arithmetic_v<U> && !std::is_same_v<U, T>) Ref& operator=(U v)
        {
            // Every integer that fits a double exactly saturates the same way.
            Store<T>(m_p, Saturate<T>(static_cast<double>(v)));
            return *this;
        }
        // Copies the value, not the pointer. The implicit assignment would only redirect this
        // proxy to the other field, and a statement such as plan[kSetT1] = plan[kT1] would leave
        // the image unchanged.
        Ref& operator=(const Ref& other) { return *this = static_cast<T>(other); }

    private:
        uint8_t* m_p;
    };

    CConfig();
    CConfig(const CConfig& other);
    CConfig& operator=(const CConfig& other);
    // Does not delete the clock or the prompt: both are raw pointers that the plan uses but does
    // not own, so whoever supplies them keeps them alive as long as the plan may use them.
    virtual ~CConfig() = default;

    // Resets the whole plan; the argument is not used.
    void Init(int unused = 0);
    // Loads the factory defaults of one instrument type; returns the
    // recalculation's result.
    int SetDefaults(double frequency, int beams, int type, int option);
    // Derives the plan from its inputs, validates and budgets it.
    int Recalculate();

    // Conversion to and from the instrument's configuration image.
    int FromQzConf(instrument::CQzConf& conf, int useHardware);
    void ToQzConf(instrument::CQzConf& conf);
    int FromZT4QMHeader(const uint8_t* record, instrument::CQzConf& conf, int check);

    // Field access by offset.
    template <class T> T Get(Field<T> f) const { return Load<T>(m_image.data() + f.offset); }
    // Writes the field's bytes and nothing else: derived fields keep their old values until
    // Recalculate runs, and the stored checksum until it is updated. Unlike assignment through
    // operator[], v must have exactly the field's type and is not saturated.
    template <class T> void Set(Field<T> f, T v) { Store<T>(m_image.data() + f.offset, v); }
    // A plan that is not const yields a writable proxy; the const overload below yields a plain
    // value.
    template <class T> Ref<T> operator[](Field<T> f) { return Ref<T>(m_image.data() + f.offset); }
    template <class T> T operator[](Field<T> f) const { return Get(f); }
    // The i-th element of an array field.
    template <class T> Ref<T> At(Field<T> f, size_t i) { return Ref<T>(m_image.data() + f.offset + i * sizeof(T)); }

    std::string GetName() const;
    void SetName(const std::string& name);
    std::string GetComment() const;
    void SetComment(const std::string& comment);

    // Returns a reference to the live bytes, so later field writes show through it. Copy the array
    // to keep a snapshot.
    const Image& GetImage() const { return m_image; }
    // The whole image, tag included, as a file holds it.
    void SetImage(const Image& image) { m_image = image; }
    // The checksum of the image as stored and as it should be.
    uint16_t CalcChecksum() const;
    // Needed after the last field write, since no accessor does it on its own. A plan saved
    // without it carries the checksum of its earlier contents.
    void UpdateChecksum();
    // SetImage accepts bytes without looking at them, so this is the check to make after loading
    // an image. It must come before any field is changed, or the stored checksum no longer
    // describes the contents.
    bool IsChecksumValid() const;

    // Services the plan needs from the program; tests inject their own.
    void SetClock(platform::Clock* clock);
    void SetPrompt(platform::Prompt* prompt) { m_prompt = prompt; }
    // Memory-card recording, set by the planning command; not in the file.
    bool m_bMemoryCard = false;
    // Flags that the converter and the displays read by role.
    bool IsDistanceMeasurement() const { return Get(kDistanceMeasurement) != 0; }
    bool AreCellsNumberedFromZero() const { return Get(kZCell) != 0; }
    bool HasConductivity() const { return Get(kSerialCt) != 0; }

    // Conversions (distances in cm, f < 0 for the plan's frequency).
    uint16_t T1FromDistance(double cm, double f = -1) const;
    uint16_t T2FromDistance(double cm, double f = -1) const;
    uint16_t T3FromDistance(double cm, double f = -1) const;
    uint16_t T4FromDistance(double cm, double f = -1) const;
    double T1Distance(int16_t n, double f = -1) const;
    double BlankingFromCounts(int16_t t1, int16_t t2, double f = -1) const;
    double RangeFromCounts(int16_t n, double f = -1) const;
    double T4Distance(int16_t n, double f = -1) const;
    double T5Value(int16_t n) const;
    double CellSizeFromCounts(uint16_t word) const;
    // Takes metres, while the FromDistance methods above take centimetres: a length of half a
    // metre is 0.5 here and 50 there.
    uint16_t CellSizeToCounts(double metres) const;

    // Limits and choices.
    int MaxAverageInterval(int wanted) const;
    // Mind the units of this pair: the blanking limit is in centimetres, the default cell size in
    // metres.
    double MinBlanking() const;     // cm along the beam
    double DefaultCellSize() const; // m along the beam
    int CompassRate(int mounting, int interval) const;
    double DefaultSalinity(int environment, int selector) const;
    int WaveSamplesByChoice(int index) const;
    // A static method has no plan behind it: it gets everything through its arguments and cannot
    // read the image. The methods that are not static may depend on the fields as they stand at
    // the time of the call.
    static int ChoiceOfWaveSamples(int samples);
    static int GetRateDivisor(int code);
    static int VelocimeterRateCode(int averagingSamples);
    int FirstLag(int rangeIndex) const;
    int SecondLag(int rangeIndex) const;
    int RangeIndexFromLag(int lag) const;
    static int VelocimeterLoad(int t4, int rangeIndex);
    int AnalogScaleWord(int rangeIndex, int velocityRange) const;
    int AnalogRangeFromScale(int word, int velocityRange) const;
    static const char* PowerLevelName(int level);
    // Vertical range of n cells of s m along the beam.
    static double VerticalRange(int cells, double size);

    // Timing helpers of the derivation.
    double PingIntervalDistance(int cells, int beams, double blanking, double cellSize, double t1) const;
    int PingsOfLoad(double load, int beams, int shortBurst, double t1, double t4) const;
    int LoadOfPings(int pings, int beams, int shortBurst) const;
    int AutomaticPings(double average, int beams, int shortBurst, double t1, double t4) const;
    int WavePings(int rateCode, int beams) const;
    int PowerLevelByRange(int environment, int selector, int rangeIndex) const;

private:
    // The unsigned integer as wide as T, because shifts need an integer and bit_cast needs equal
    // sizes. The chain ends in uint8_t, so a T of any size other than 1, 2, 4 or 8 bytes fails to
    // compile in bit_cast.
    template <class T>
    using Bits = std::conditional_t<
        sizeof(T) == 8, uint64_t,
        std::conditional_t<sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;
    template <class T> static T Load(const uint8_t* p)
    {
        // Builds the value from its lowest byte upwards: bytes 22 4E (hex) give 0x4E22, which is
        // 20002. Each byte is widened before the shift, because a uint8_t is promoted only to int
        // and could not be shifted by up to 56 bits. The final bit_cast keeps the bit pattern, so
        // signs and doubles come through exactly.
        Bits<T> u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<Bits<T>>(static_cast<Bits<T>>(p[i]) << (8 * i));
        return std::bit_cast<T>(u);
    }
    template <class T> static void Store(uint8_t* p, T v)
    {
        // The mirror of Load: the bit pattern is written lowest byte first, so a Store followed by
        // a Load of the same type returns the same bits. Exactly sizeof(T) bytes change, and p
        // needs no alignment.
        const Bits<T> u = std::bit_cast<Bits<T>>(v);
        for (size_t i = 0; i < sizeof(T); ++i)
            p[i] = static_cast<uint8_t>(u >> (8 * i));
    }

    // Any negative f means the plan's own frequency. Zero is not a default: it is passed on as
    // given.
    double Freq(double f) const { return f < 0 ? Get(kFrequency) : f; }
    int Type() const { return Get(kInstrumentType); }
    void StandardMode();
    void DeriveTiming();
    void DeriveTimingProfiler();
    void DeriveTimingOther();
    void DistancesFromCounts();
    void WaveWindowFromDepth();
    void SetWaveProcessingDefaults();
    int BeamsUsed() const;
    // A positive, finite head frequency: every derivation divides by it.
    bool HasHeadFrequency() const;
    int Validate();
    int ValidateProfiler();
    int ValidateOther();
    void Budget();
    void BudgetBattery();
    void BudgetMemory();
    void BudgetPrecision();
    void BudgetMinBuffer();
    double LoggerPower(int keepAwake);
    // Hands back its results through the three references, and being const it leaves the plan's
    // image unchanged.
    void ScheduleWalk(double& h1, double& hin, double& hout) const;
    double NowOle() const;
    void Notify(const std::string& text);
    void FitModemInterval();
    std::string GetText(size_t offset, size_t size) const;
    void SetText(size_t offset, size_t size, const std::string& text);
    void ReadTypeWords(instrument::CQzConf& conf);
    void WriteTypeWords(instrument::CQzConf& conf);

    // Zeroed by its initializer, so gaps without a named field start as 0 and not as stray memory.
    Image m_image{};
    // Has no initializer, unlike the prompt below, so every constructor has to set it.
    platform::Clock* m_clock;
    // Null until SetPrompt is called; code that uses it has to allow for a plan without a prompt.
    platform::Prompt* m_prompt = nullptr;
};

// Guarantees that the array type adds no bytes of its own, so an image can be read or written as
// one block of kConfigSize bytes.
static_assert(sizeof(CConfig::Image) == kConfigSize);

// cos of the program-wide beam slant angle.
double BeamCos();

} // namespace planning
