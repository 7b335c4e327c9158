/*
 * Keeps an instrument's configuration as raw byte blocks and decodes or encodes single fields on
 * demand, so the bytes themselves are the state. Incoming blocks go through IsConfigBlock before
 * they are copied. SetConfiguration and SetHardwareConfig then derive the instrument type, which
 * several later answers, such as the logger, modem and analog input ones, depend on. The
 * user-block setters change words in place and leave the checksum as it was, so SealUserBlock has
 * to run after the last change and before the block is handed on. ApplyBeamAngle reaches outside
 * the object and sets the program-wide angle.
 */
#include "instrument/QzConf.h"

#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "instrument/DataStructure.h"
#include "base/Seawater.h"
#include "base/SystemTime.h"
#include "base/TextNumber.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace instrument {

namespace {

// The fixed angle of the 444 and 452 scalings, not the program's beam angle.
constexpr double kScalingAngle = 0.4363323129985824; // 25 degrees

// The field of `width` bytes at `offset`, which must lie inside the block.
template <typename Block> auto* Field(Block& block, size_t offset, size_t width)
{
    // In the 48-byte hardware block a word at 46 passes (46 + 2 = 48) and one at 47 throws. The
    // returned pointer is const when the block is, which lets the const getters share this helper
    // with the setters.
    if (offset + width > block.size())
        throw std::out_of_range("configuration field outside its block");
    return &block[offset];
}

bool StartsWith(const uint8_t* field, const char* prefix)
{
    // Compares the prefix without its terminator and does not stop at a zero in the field, so the
    // field must hold at least as many bytes as the prefix.
    return std::memcmp(field, prefix, std::strlen(prefix)) == 0;
}

// Copies a block that passes the test; 1 when taken.
template <typename Block> int TakeBlock(Block& block, const uint8_t* source, uint8_t id, bool checkChecksum)
{
    if (!IsConfigBlock(source, block.size(), id, checkChecksum))
        return 0;
    std::memcpy(block.data(), source, block.size());
    return 1;
}

} // namespace

bool IsConfigBlock(const uint8_t* block, size_t size, uint8_t id, bool checkChecksum)
{
    // The caller must supply `size` readable bytes, because that count comes from the expected
    // kind and not from the block. For a hardware block the size field must be 24 (48 / 2), and
    // the checksum in bytes 46 and 47 covers the 23 words before it.
    if (block[0] != kSync || block[1] != id || ReadU16(block + 2) != size / 2)
        return false;
    return !checkChecksum || ReadU16(block + size - 2) == CalcChecksum(block, size / 2 - 1);
}

void SealConfigBlock(uint8_t* block, size_t size)
{
    WriteU16(block + size - 2, CalcChecksum(block, size / 2 - 1));
}

std::string FixedText(const uint8_t* field, size_t size)
{
    // A field filled to its last byte has no terminator, in which case the whole width is the
    // text. Trailing spaces stay in the result.
    const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, size));
    return std::string(reinterpret_cast<const char*>(field), end ? static_cast<size_t>(end - field) : size);
}

void LocalTimeToBcdClock(uint8_t clock[6], const platform::Clock& pcClock)
{
    const base::SYSTEMTIME now = base::CSystemTime::Now(pcClock).GetSystemTime();
    double date = 0.0;
    // The converted date serves just as a test that the PC time is representable; the clock itself
    // is written from the calendar fields.
    if (!base::SystemTimeToOleDate(now, date)) {
        DateToBcdClock(clock, 0.0, true);
        return;
    }
    SystemTimeToBcdClock(clock, now);
}

CQzConf::CQzConf() = default;

uint16_t CQzConf::GetHardwareWord(size_t offset) const
{
    return ReadU16(Field(m_hardware, offset, 2));
}

uint16_t CQzConf::GetHeadWord(size_t offset) const
{
    return ReadU16(Field(m_head, offset, 2));
}

void CQzConf::SetHeadWord(size_t offset, int32_t value)
{
    WriteU16(Field(m_head, offset, 2), static_cast<uint16_t>(value));
}

uint16_t CQzConf::GetUserWord(size_t offset) const
{
    return ReadU16(Field(m_user, offset, 2));
}

void CQzConf::SetUserWord(size_t offset, int32_t value)
{
    WriteU16(Field(m_user, offset, 2), static_cast<uint16_t>(value));
}

uint32_t CQzConf::GetUserDword(size_t offset) const
{
    return ReadU32(Field(m_user, offset, 4));
}

void CQzConf::SetUserDword(size_t offset, uint32_t value)
{
    WriteU32(Field(m_user, offset, 4), value);
}

void CQzConf::SetUserBit(size_t offset, int bit, bool on)
{
    // The bit must be 0 to 15. The mask is cut to 16 bits, so bits 16 to 31 would leave the word
    // unchanged.
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    const uint16_t w = GetUserWord(offset);
    SetUserWord(offset, on ? (w | mask) : (w & ~mask));
}

int CQzConf::SetConfiguration(const uint8_t* hardware, const uint8_t* head, const uint8_t* user)
{
    // All three are tested before any is taken, so a refusal leaves the image whole.
    const bool check = m_checksumChecking != 0;
    if (!IsConfigBlock(hardware, kHardwareConfigSize, kHardwareConfigId, check) ||
        !IsConfigBlock(head, kHeadConfigSize, kHeadConfigId, check) ||
        !IsConfigBlock(user, kUserConfigSize, kUserConfigId, check))
        return 0;
    std::memcpy(m_hardware.data(), hardware, kHardwareConfigSize);
    std::memcpy(m_head.data(), head, kHeadConfigSize);
    std::memcpy(m_user.data(), user, kUserConfigSize);
    // Must follow the copies: detection reads the new hardware and head serials and may rewrite
    // user word 34, which a later copy of the user block would undo.
    DetectInstrumentType();
    return 1;
}

int CQzConf::SetHardwareConfig(const uint8_t* hardware)
{
    const bool check = m_checksumChecking != 0;
    if (!IsConfigBlock(hardware, kHardwareConfigSize, kHardwareConfigId, check) &&
        !IsConfigBlock(hardware, kHardwareConfigSize, kHardwareConfigAltId, check))
        return 0;
    std::memcpy(m_hardware.data(), hardware, kHardwareConfigSize);
    // Without a head block the serial is all zeros and the rules that look at the head would
    // decide on nothing, so the previous type is kept until a head is there.
    if (m_head[0] == kSync && m_head[1] == kHeadConfigId)
        DetectInstrumentType();
    return 1;
}

int CQzConf::SetHeadConfig(const uint8_t* head)
{
    // Taking a head alone does not derive the type again; call DetectInstrumentType when the new
    // head should count.
    return TakeBlock(m_head, head, kHeadConfigId, m_checksumChecking);
}

int CQzConf::SetExtHeadConfig(const uint8_t* extHead)
{
    return TakeBlock(m_extHead, extHead, kExtHeadConfigId, m_checksumChecking);
}

int CQzConf::SetUserConfig(const uint8_t* user)
{
    return TakeBlock(m_user, user, kUserConfigId, m_checksumChecking);
}

std::string CQzConf::GetHardwareSerial() const
{
    return FixedText(&m_hardware[4], 8);
}

std::string CQzConf::GetLoggerId() const
{
    return std::to_string(GetHardwareWord(12));
}

std::string CQzConf::GetLoggerFirmwareVersion() const
{
    return FixedText(&m_hardware[14], 4);
}

bool CQzConf::HasInductiveModem() const
{
    if (!HardwareBit(18, 3))
        return false;
    const double firmware = GetFirmwareVersion();
    // Byte 12 is the third character of the head serial, which starts at byte 10. An 'L' there
    // raises the required firmware from 3.33 to 3.34.
    if (m_instrumentType == kTypeBrantoll)
        return firmware >= (m_head[12] == 'L' ? 3.34 : 3.33);
    if (m_instrumentType == kTypeQuorvel)
        return firmware >= 3.41;
    return false;
}

bool CQzConf::HasLogger() const
{
    // The firmware limit is strict, so 3.11 qualifies and 3.1 does not.
    return m_instrumentType >= 0 && m_instrumentType <= 3 && GetFirmwareVersion() > 3.1 && HardwareBit(18, 4);
}

uint64_t CQzConf::GetRecorderSize() const
{
    // Counts units of 65536. With a logger, the top four bits of word 28 extend the count above 16
    // bits: word 26 = 0 and word 28 = 0x1000 give 65536 units, or 4294967296. Without one those
    // bits are ignored.
    uint64_t units = GetHardwareWord(26);
    if (HasLogger())
        units += static_cast<uint64_t>(GetHardwareWord(28) >> 12) * 65536;
    return units * 65536;
}

int CQzConf::GetPowerOutput() const
{
    if (HardwareBit(28, 1))
        return 1;
    return HardwareBit(28, 2) ? 2 : 0;
}

std::string CQzConf::GetFirmwareVersionString() const
{
    return FixedText(&m_hardware[42], 4);
}

double CQzConf::GetFirmwareVersion() const
{
    std::string text = GetFirmwareVersionString();
    // Padding goes first, so that "3" followed by spaces stays "3" and does not become "3.".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.size() >= 2)
        text[1] = '.'; // "3 36" is 3.36
    return base::NumberFromText<double>(text);
}

bool CQzConf::IsSecondGenerationProfiler() const
{
    return StartsWith(&m_hardware[4], "ZT4Q") && m_hardware[8] == 'P';
}

std::string CQzConf::GetFirmwareVersionDisplay() const
{
    const uint16_t variant = GetHardwareWord(30);
    std::string text = GetFirmwareVersionString();
    // The order decides when several conditions hold: a second-generation profiler with variant
    // 0x89AB shows KVA, not AST. The version text is shown as stored, without the dot that
    // GetFirmwareVersion puts in.
    if (variant == 0x89AB)
        return text + " KVA";
    if (variant == 0xC7A4)
        return text + " ICE";
    if (IsSecondGenerationProfiler() || variant == 0x4321)
        return text + " AST";
    if (m_instrumentType == kTypeDorvanel && GetHardwareWord(36) == 0xABCD)
        return text + " +";
    if (m_instrumentType == kTypeQuorvel && variant == 0x6767)
        return text + " HR";
    return text;
}

bool CQzConf::HasSurfaceTracking() const
{
    const uint16_t variant = GetHardwareWord(30);
    return IsSecondGenerationProfiler() || variant == 0x4321 || variant == 0x89AB || variant == 0xC7A4;
}

int CQzConf::GetHeadFrequency() const
{
    const int f = GetHeadWord(6);
    return f == 200 ? 190 : f;
}

std::string CQzConf::GetHeadSerial() const
{
    return FixedText(&m_head[10], 12);
}

void CQzConf::GetUserWords468(uint16_t out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = GetUserWord(468 + 2 * i);
}

void CQzConf::SetStartTime(double oleDate)
{
    DateToBcdClock(&m_user[48], oleDate, false);
}

bool CQzConf::StoreRounded(size_t offset, double value)
{
    // Half away from zero; anything that does not fit a word is refused.
    const double r = std::round(value);
    // The range joins that of a signed and an unsigned word, since some fields are read either
    // way. NaN and infinities fail the finite test before the cast, where they would be undefined.
    if (!std::isfinite(r) || r < -32768.0 || r > 65535.0)
        return false;
    SetUserWord(offset, static_cast<int32_t>(r));
    return true;
}

bool CQzConf::SetSoundSpeed(double metresPerSecond)
{
    // 1500 m/s is stored as 16384, and 1480 m/s as 16166.
    return StoreRounded(60, metresPerSecond * 16384.0 / 1500.0);
}

bool CQzConf::SetSalinity(double salinity)
{
    if (!StoreRounded(74, salinity * 10.0))
        return false;
    // The table is computed from the stored word, so this must come after the store. A salinity of
    // 35.04 is stored as 350 and the table is built for 35.0.
    UpdateSoundSpeedTable();
    return true;
}

void CQzConf::UpdateSoundSpeedTable()
{
    const double salinity = GetUserWord(74) / 10.0;
    for (int i = 0; i < kSoundSpeedTableEntries; ++i) {
        // The 90 entries run from -4.0 to 40.5 degrees in half-degree steps and fill bytes 76 to
        // 255, ending right before the comments text at 256. A larger entry count would overwrite
        // that text.
        const double t = -4.0 + 0.5 * i;
        double v = std::round(base::SoundSpeed(salinity, t, 0.0) * 16384.0 / 1500.0);
        // Written as a negated comparison so that NaN also becomes 0; together with the upper
        // limit below, the cast stays in range.
        if (!(v >= 0.0))
            v = 0.0;
        SetUserWord(76 + 2 * i, static_cast<int32_t>(std::min(v, 65535.0)));
    }
}

bool CQzConf::SetUserWord438Thousandths(double value)
{
    return StoreRounded(438, value * 1000.0);
}

bool CQzConf::SetUserWord438Percent(int percent)
{
    // 100 percent gives 32767. Values up to 200 (65534) still fit the word, while 201 is refused.
    return StoreRounded(438, percent * 327.67);
}

int CQzConf::ScaleDivisor() const
{
    // Integer division: 5 becomes 2, and 1 becomes 0. The callers therefore test the result and
    // not word 14 itself.
    int n = GetUserWord(14);
    if (m_user[24] & 0x20)
        n /= 2;
    return n;
}

bool CQzConf::SetUserWord444Scaled(double value)
{
    const int n = ScaleDivisor();
    if (n == 0)
        return false;
    // The fraction is cut before StoreRounded sees it, so its rounding has no effect here. With a
    // value of 1 and a divisor of 5, 10 / 5 / 0.4226 is 4.73 and 4 is stored.
    return StoreRounded(444, std::trunc(value * 10.0 / n / std::sin(kScalingAngle)));
}

bool CQzConf::SetUserWord452Scaled(double value)
{
    const int n = ScaleDivisor();
    if (n == 0)
        return false;
    return StoreRounded(452, std::trunc(value * 0.01 / n / (std::cos(kScalingAngle) * 0.0478)));
}

void CQzConf::GetAnalogInputs(int& kind1, int& kind2) const
{
    const bool velocimeter = m_instrumentType == kTypeStavik || m_instrumentType == kTypeDorvanel;
    // The kind each 4-bit field stands for; 0: the field is ignored.
    static constexpr int kVelocimeterKinds[4] = {2, 2, 1, 0};
    static constexpr int kOtherKinds[4] = {1, 1, 2, 3};
    const int* kinds = velocimeter ? kVelocimeterKinds : kOtherKinds;
    const uint16_t word = GetUserWord(70);
    kind1 = kind2 = 0;
    // Field f is bits 4f to 4f + 3; its content says which input it feeds, and its position gives
    // the kind. For the other types 0x0021 has 1 in field 0 and 2 in field 1, so both inputs get
    // kind 1. If two fields name the same input, the higher one wins.
    for (int f = 0; f < 4; ++f) {
        if (!kinds[f])
            continue;
        const int field = (word >> (4 * f)) & 0xF;
        if (field == 1)
            kind1 = kinds[f];
        else if (field == 2)
            kind2 = kinds[f];
    }
}

void CQzConf::SetAnalogInputs(int setting1, int setting2)
{
    // Columns: setting 2 = 1, 2, 3, anything else.
    struct Row {
        uint16_t words[4];
    };
    // The words must match the field layout GetAnalogInputs uses for the same type, so set the
    // type first. Settings are not numbered like kinds: for the other types settings 1 and 2 store
    // 0x2001, which reads back as kinds 1 and 3.
    const bool velocimeter = m_instrumentType == kTypeStavik || m_instrumentType == kTypeDorvanel;
    const int column = (setting2 >= 1 && setting2 <= 3) ? setting2 - 1 : 3;
    uint16_t word = 0;
    if (velocimeter) {
        static constexpr Row kRows[3] = {{{0x0120, 0x0120, 0x0120, 0x0120}},  // setting 1 = 1
                                         {{0x0201, 0x0021, 0x0001, 0x0001}},  // 2
                                         {{0x0200, 0x0020, 0x0000, 0x0000}}}; // other
        const int row = (setting1 == 1 || setting1 == 2) ? setting1 - 1 : 2;
        word = kRows[row].words[column];
        // A second setting of 0 shares the last column with out-of-range values, but in this row
        // it needs a word of its own.
        if (setting1 == 1 && setting2 == 0)
            word = 0x0100;
    } else {
        static constexpr Row kRows[4] = {{{0x0021, 0x2001, 0x2021, 0x0001}},  // setting 1 = 1
                                         {{0x0120, 0x0100, 0x0100, 0x0100}},  // 2
                                         {{0x0121, 0x0101, 0x0101, 0x0101}},  // 3
                                         {{0x0020, 0x2000, 0x2020, 0x0000}}}; // other
        const int row = (setting1 >= 1 && setting1 <= 3) ? setting1 - 1 : 3;
        word = kRows[row].words[column];
    }
    SetUserWord(70, word);
}

double CQzConf::GetBeamAngle() const
{
    if (IsSecondGenerationProfiler()) {
        // The raw word is compared here, without the 200 to 190 replacement of GetHeadFrequency.
        const uint16_t f = GetHeadWord(6);
        return (f == 55 || f == 60 || f == 75 || f == 250) ? 20.0 : 25.0;
    }
    const uint8_t* serial = &m_head[10];
    // Four particular heads differ from the 25 degree default. Eight characters are compared, so a
    // longer serial starting with them matches too.
    if (StartsWith(serial, "QVF ")) {
        for (const char* n : {"0001", "0002", "0003", "0004"})
            if (std::memcmp(serial + 4, n, 4) == 0)
                return 20.0;
    }
    return 25.0;
}

double CQzConf::ApplyBeamAngle() const
{
    // The object stays unchanged, but the global is shared by all configurations: the last call
    // decides the angle.
    BeamAngle = GetBeamAngle();
    return BeamAngle;
}

} // namespace instrument
