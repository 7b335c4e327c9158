// Defaults of the configuration image and the detection of the instrument type.
#include "instrument/QzConf.h"

#include "base/Codecs.h"
#include "instrument/DataStructure.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace instrument {

namespace {

// A byte offset in the user block and the value for it. The value is wider than a word so that
// negative numbers and those from 0x8000 up can both be listed; SetUserWord keeps the low 16 bits.
struct WordValue {
    uint16_t offset;
    int32_t value;
};

// Advanced timing words of every type.
constexpr WordValue kSystemDefaults[] = {
    {344, 30}, {346, 90},  {348, 90}, {350, 700}, {352, 50},  {354, 0},  {356, 0},   {358, 0},   {360, 7},  {384, 2},
    {386, 20}, {388, 490}, {390, 20}, {392, 490}, {394, 10},  {396, 5},  {398, 0},   {400, 64},  {402, 64}, {404, 2},
    {406, 15}, {408, 90},  {410, 0},  {412, 1},   {414, 200}, {420, 15}, {422, 490}, {424, 490},
};

// Words 436-462 of types 3 and 4; types 1 and 6 are built in code, the rest are 0.
constexpr int32_t kWaveProfilerWords[] = {0, 80, 83, 92, 5376, 1024, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kSingleBeamWords[] = {0, 0, 60, 150, 40, 5, 416, 0, 0, 0, 0, 0, 0, 0};

// Words 486-508: the current profiler's set, and everybody else's.
constexpr int32_t kProfilerFilter[] = {-92, -92, -92, -92, -61, -31, 0, 31, 62, 92, 123, 153};
// Negative entries are stored as two's complement, for example -246 as 0xFF0A.
constexpr int32_t kOtherFilter[] = {0, 0, 0, 0, -246, -51, 139, 229, 238, 11, -124, -195};

// Transformation matrices (1/4096) of the default head, by type.
constexpr int16_t kIdentity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
// Since 4096 stands for 1.0, 6461 is about 1.577 and 1506 about 0.368.
constexpr int16_t kProfilerMatrix[9] = {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506};
constexpr int16_t kSingleBeamMatrix[9] = {4846, -4846, 0, 2261, 2261, 0, 0, 0, 0};
constexpr int16_t kLabMatrix[9] = {8200, 0, -8200, 0, 0, 8200, 0, -8200, 2050};
constexpr int16_t kPointMatrix[9] = {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792};

bool Begins(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Character i of a serial, or 0 past its end.
char At(std::string_view text, size_t i)
{
    return i < text.size() ? text[i] : '\0';
}

} // namespace

bool IsSpecialWaveSerial(const char* text, size_t n)
{
    // Stops at the first zero, so leftover bytes behind a short serial cannot match. "N4" passes
    // the second test below, while "NONAME" does not.
    const std::string_view s(text, strnlen(text, n));
    if (s.find("T-Wrenk") != std::string_view::npos)
        return true;
    return At(s, 0) == 'N' && At(s, 1) >= '0' && At(s, 1) <= '9';
}

void CQzConf::SetDefaults(int32_t type)
{
    SetDefaults(type, platform::SystemClock::Instance());
}

void CQzConf::SetDefaults(int32_t t, const platform::Clock& clock)
{
    // The head block is read for the serial and the compass bit, so build or load it first. For a
    // default head the order is SetInstrumentType, MakeDefaultHeadConfig, then this, because the
    // head's matrix depends on the type.
    m_instrumentType = t;
    // Clears everything from byte 40 on, including the checksum and salinity. The bytes before it
    // need no clearing: the header and the words 4 to 38 below overwrite all of them.
    std::memset(&m_user[40], 0, m_user.size() - 40);
    m_user[0] = kSync;
    m_user[1] = kUserConfigId;
    WriteU16(&m_user[2], kUserConfigSize / 2);

    const std::string serial = GetHeadSerial();
    const WordValue basics[] = {
        {4, 75},
        {6, 35},
        {8, 75},
        {10, 1000},
        {12, 512},
        {14, 5},
        {16, 5},
        {18, t == kTypeMirlo      ? 2
             : t == kTypeDorvanel ? 4
                                  : 3},
        {20, 0},
        {22, 0},
        {24, 0},
        {26, 0},
        {28, 0},
        {30, 1},
        {32, HasCompass() ? kCoordENU : kCoordXYZ},
        {34, 1},
        {36, 1},
        {38, 5},
    };
    for (const auto& w : basics)
        SetUserWord(w.offset, w.value);
    // Replaces the 1 from the list above. At makes a serial shorter than three characters count as
    // no match, which gives 3.
    if (t == kTypeMirlo)
        SetUserWord(34, At(serial, 2) == 'V' && At(serial, 1) != '3' ? 1 : 3);

    base::CopyTextToFixed(&m_user[40], "NONAME", 6);
    SetUserWord(46, 1);
    LocalTimeToBcdClock(&m_user[48], clock);
    SetUserDword(54, 10800);
    const WordValue more[] = {{58, 32}, {60, 16384}, {62, 1},   {64, 1},          {66, 20},
                              {68, 0},  {70, 0},     {374, 30}, {464, kStartNone}};
    for (const auto& w : more)
        SetUserWord(w.offset, w.value);
    // Salinity word 74 was zeroed above and is not in the lists, so the default table is for
    // salinity 0.
    UpdateSoundSpeedTable();
    base::CopyTextToFixed(&m_user[256], "N/A", 80);
    SetUserSystemDefaults();

    int32_t typeWords[14] = {};
    if (t == kTypeStavik || t == kTypeDorvanel) {
        // Read back from the block, so the basic words must already be stored. With the defaults
        // 5, 1000 and 3 the quotient is (5 / 512) / (6000 / 32768) = 0.053, which rounds to 0.
        const double w10 = GetUserWord(10), w16 = GetUserWord(16), w18 = GetUserWord(18);
        const int32_t w454 = static_cast<int32_t>(std::round(w16 / 512.0 / (w10 * 2 * w18 / 32768.0)));
        const int32_t velocimeter[14] = {
            3750, 0x8000, 0x4000, 0x8000, 0x4000, 8192, 160, 0, 0, w454, 16384, 0, t == kTypeDorvanel ? 2 : 0, 2};
        std::memcpy(typeWords, velocimeter, sizeof typeWords);
    } else if (t == kTypeRavk) {
        std::memcpy(typeWords, kWaveProfilerWords, sizeof typeWords);
    } else if (t == kTypeMirlo) {
        std::memcpy(typeWords, kSingleBeamWords, sizeof typeWords);
    }
    // Writes words 436 to 462 for all types; those without a set of their own get zeros.
    for (int i = 0; i < 14; ++i)
        SetUserWord(436 + 2 * i, typeWords[i]);

    const int32_t* filter = t == kTypeQuorvel ? kProfilerFilter : kOtherFilter;
    // The twelve words fill 486 to 508 and end right before the checksum at 510.
    for (int i = 0; i < 12; ++i)
        SetUserWord(486 + 2 * i, filter[i]);
    // The checksum stays 0: writers seal the block before it leaves the program.
}

void CQzConf::SetUserSystemDefaults()
{
    // Touches just the listed words, so it can reset the timing of an existing block and keep the
    // rest. The checksum is not renewed.
    for (const auto& w : kSystemDefaults)
        SetUserWord(w.offset, w.value);
}

uint16_t CQzConf::MakeDefaultHeadConfig(const std::string& serial, int frequencyKHz, int beams)
{
    // Starting from zeros also clears the sensor bits in word 4, so HasCompass is false for a
    // default head and SetDefaults then picks XYZ coordinates.
    m_head.fill(0);
    m_head[0] = kSync;
    m_head[1] = kHeadConfigId;
    WriteU16(&m_head[2], kHeadConfigSize / 2);
    SetHeadWord(6, frequencyKHz);
    // 12-byte field: at most 11 characters and the terminator.
    std::memcpy(&m_head[10], serial.data(), std::min<size_t>(serial.size(), 11));

    // Stays in use for a type that has no case below.
    const int16_t* matrix = kPointMatrix;
    switch (m_instrumentType) {
    case kTypeStavik:
        matrix = kIdentity;
        break;
    case kTypeQuorvel:
    case kTypeRavk:
    case kTypeTessalmoran:
        matrix = kProfilerMatrix;
        break;
    case kTypeMirlo:
        matrix = kSingleBeamMatrix;
        break;
    case kTypeDorvanel:
        matrix = kLabMatrix;
        break;
    default:
        break;
    }
    for (int i = 0; i < 9; ++i)
        SetHeadWord(30 + 2 * i, matrix[i]);
    SetHeadWord(220, beams);
    // Has to come after the last change to the head, as the checksum covers all words before 222.
    SealHeadBlock();
    return GetHeadWord(222);
}

int32_t CQzConf::DetectInstrumentType()
{
    // Both views span the full fixed fields, zeros included, so indexing such as head[2] is valid
    // even for a short or empty serial.
    const std::string_view hw(reinterpret_cast<const char*>(&m_hardware[4]), 8);
    const std::string_view head(reinterpret_cast<const char*>(&m_head[10]), 12);
    const auto decide = [&]() -> int32_t {
        // The first matching rule wins, and this one comes before the prefixes: a "QBD" hardware
        // serial with a head starting with 'N' and a digit is still a wave type.
        if (IsSpecialWaveSerial(hw.data(), hw.size()) || IsSpecialWaveSerial(head.data(), head.size()))
            return kTypeRavk;
        if (Begins(hw, "QSV"))
            return kTypeStavik;
        if (Begins(hw, "QDN") || Begins(hw, "QDC"))
            return kTypeDorvanel;
        if (Begins(hw, "QZN"))
            return kTypeQuorvel;
        if (Begins(hw, "QBD")) {
            for (const char* p : {"HQA", "HQB", "HQC", "HQD"})
                if (Begins(head, p))
                    return kTypeQuorvel;
            // The third head character is tested before the first, so a head "EAK" gives
            // kTypeBrantoll, while "EAV" gives kTypeMirlo.
            const char third = head[2];
            if (third == 'P' || third == 'Z')
                return kTypeQuorvel;
            if (third == 'K' || third == 'L')
                return kTypeBrantoll;
            if (head[0] == 'E' && (third == 'Q' || third == 'V' || head[1] == '3'))
                return kTypeMirlo;
            return head[0] == 'S' ? kTypeMirlo : kTypeBrantoll;
        }
        if (Begins(hw, "QRW"))
            return kTypeRavk;
        if (Begins(hw, "QKD"))
            return head[0] == 'W' ? kTypeRavk : kTypeTessalmoran;
        if (Begins(hw, "QKP"))
            return kTypeTessalmoran;
        // A "ZT4Q" serial without the 'P' matches neither test here and falls through to the
        // head's first letter.
        if (Begins(hw, "ZT4Q")) {
            if (m_hardware[8] == 'P' && m_hardware[9] == 'W')
                return kTypeRavk;
            if (m_hardware[8] == 'P')
                return kTypeQuorvel;
        }
        if (head[0] == 'W')
            return kTypeRavk;
        return head[0] == 'C' ? kTypeTessalmoran : kTypeBrantoll;
    };
    m_instrumentType = decide();
    // A head "EAV" gets 1, while "E3V" or one starting with 'S' gets 3. This changes the user
    // block after it was loaded, so its stored checksum may no longer match until the block is
    // sealed again.
    if (m_instrumentType == kTypeMirlo && Begins(hw, "QBD"))
        SetUserWord(34, head[2] == 'V' && head[1] != '3' && head[0] != 'S' ? 1 : 3);
    return m_instrumentType;
}

} // namespace instrument
