/*
 * Tests CQzConf as the holder of an instrument's hardware, head, extended head and user blocks.
 * Helpers build sealed blocks with known fields, Loaded passes three of them through
 * SetConfiguration, and the tests read the fields back or damage a byte and check that nothing was
 * stored. Other tests write straight into the blocks of an empty object; that starts no type
 * detection, so they set the type themselves where a result depends on it. The last test also
 * changes the global BeamAngle and finishes by restoring its default.
 */
#include "instrument/QzConf.h"

#include "instrument/BeamGeometry.h"
#include "instrument/DataStructure.h"
#include "base/Seawater.h"
#include "base/SystemTime.h"
#include "instrument/testkit/RecordBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace instrument;
using testkit::RecordBuilder;

namespace {

using Bytes = std::vector<uint8_t>;

// A block with counting filler bytes and a good checksum.
Bytes MakeBlock(uint8_t id, size_t size)
{
    return RecordBuilder(id).TotalSize(size).Build();
}
// Makes the checksum stale; Seal has to follow the last change to a block.
void Put16(Bytes& b, size_t offset, uint16_t v)
{
    WriteU16(&b[offset], v);
}
// Writes no terminator, so filler bytes follow the text unless the field was cleared first.
void PutText(Bytes& b, size_t offset, const char* text)
{
    std::memcpy(&b[offset], text, std::strlen(text));
}
// The last word is left out of the sum and receives it: a 48-byte block has 24 words, so 23 are
// summed and the result goes to byte 46.
void Seal(Bytes& b)
{
    testkit::SealBlock(b, b.size() / 2 - 1);
}

// Gives the hardware fields values that are easy to tell apart, two of them negative and one the
// largest a byte holds, so that a wrong offset or a lost sign shows. The default serial leads to
// kTypeQuorvel.
Bytes Hardware(const char* serial = "QZN 1234", const char* firmware = "3.45")
{
    Bytes b = MakeBlock(kHardwareConfigId, kHardwareConfigSize);
    PutText(b, 4, serial);
    Put16(b, 12, 258);
    PutText(b, 14, "1.05");
    Put16(b, 18, 0x6A18); // bits 3, 4, 9, 11, 13, 14
    Put16(b, 20, static_cast<uint16_t>(-5));
    Put16(b, 22, 77);
    Put16(b, 24, 3);
    Put16(b, 26, 0x0800);
    Put16(b, 28, 0x300D); // bits 0, 2, 3; recorder high part 3
    Put16(b, 30, 0x6767);
    Put16(b, 32, 1234);
    b[34] = 7;
    b[35] = 255;
    Put16(b, 36, static_cast<uint16_t>(-2));
    Put16(b, 38, 9);
    // Two fields share this word: 4 in the top four bits and 300 in the lower twelve, together
    // 0x412C.
    Put16(b, 40, (4 << 12) | 300);
    PutText(b, 42, firmware);
    Seal(b);
    return b;
}

Bytes Head(const char* serial = "HQA 5678", uint16_t frequency = 600)
{
    Bytes b = MakeBlock(kHeadConfigId, kHeadConfigSize);
    Put16(b, 4, 0x0105); // pressure, tilt, IMU; no compass
    Put16(b, 6, frequency);
    // Clears the 12-byte serial field, as the filler would otherwise run on behind the eight
    // characters.
    std::memset(&b[10], 0, 12);
    PutText(b, 10, serial);
    Put16(b, 220, 3);
    Seal(b);
    return b;
}

Bytes User()
{
    Bytes b = MakeBlock(kUserConfigId, kUserConfigSize);
    // Fills the six-byte name field completely, so the getter has to stop by length and cannot
    // count on a zero byte.
    PutText(b, 40, "DEPLOY");
    std::memset(&b[256], 0, 80);
    PutText(b, 256, "hello");
    Seal(b);
    return b;
}

CQzConf Loaded()
{
    CQzConf conf;
    const Bytes hw = Hardware(), head = Head(), user = User();
    EXPECT_EQ(conf.SetConfiguration(hw.data(), head.data(), user.data()), 1);
    return conf;
}

// Compares the type and the four blocks. The checksum-checking and probe settings are not part of
// the image, so a difference there goes unnoticed.
bool SameImage(const CQzConf& a, const CQzConf& b)
{
    return a.GetInstrumentType() == b.GetInstrumentType() && a.Hardware() == b.Hardware() && a.Head() == b.Head() &&
           a.ExtHead() == b.ExtHead() && a.User() == b.User();
}

} // namespace

TEST(CQzConf, StartsEmptyWithChecksumCheckingOn)
{
    CQzConf conf;
    EXPECT_EQ(conf.GetInstrumentType(), 0);
    EXPECT_EQ(conf.GetChecksumChecking(), 1);
    EXPECT_EQ(conf.GetProbeFlag(), 0);
    EXPECT_EQ(conf.Hardware(), HardwareConfigBlock{});
    EXPECT_EQ(conf.User(), UserConfigBlock{});
    // A word takes two bytes, so 510 is the last offset in the user block and 222 in the head
    // block. One byte further throws instead of reaching past the end.
    EXPECT_THROW(conf.GetUserWord(511), std::out_of_range);
    EXPECT_THROW(conf.SetHeadWord(223, 1), std::out_of_range);
}

TEST(CQzConf, BlocksRoundTripThroughTheSettersAndKeepTheirBytes)
{
    const CQzConf conf = Loaded();
    // The helpers build the same bytes on each call, so a second block can serve as the expected
    // one.
    EXPECT_TRUE(std::equal(conf.Hardware().begin(), conf.Hardware().end(), Hardware().begin()));
    EXPECT_TRUE(std::equal(conf.Head().begin(), conf.Head().end(), Head().begin()));
    EXPECT_TRUE(std::equal(conf.User().begin(), conf.User().end(), User().begin()));
    EXPECT_EQ(conf.GetInstrumentType(), kTypeQuorvel);

    CQzConf copy = conf;
    EXPECT_TRUE(SameImage(copy, conf));

    CQzConf other;
    Bytes alt = Hardware();
    alt[1] = kHardwareConfigAltId;
    // The id is among the summed words, so the block is sealed again after the change.
    Seal(alt);
    EXPECT_EQ(other.SetHardwareConfig(alt.data()), 1);
    EXPECT_EQ(other.GetInstrumentType(), 0); // no head yet: nothing to detect from
    const Bytes head = Head();
    EXPECT_EQ(other.SetHeadConfig(head.data()), 1);
    // The same block once more, now with a head in place: this time the two serials give the type.
    EXPECT_EQ(other.SetHardwareConfig(alt.data()), 1);
    EXPECT_EQ(other.GetInstrumentType(), kTypeQuorvel);
    const Bytes ext = MakeBlock(kExtHeadConfigId, kExtHeadConfigSize);
    EXPECT_EQ(other.SetExtHeadConfig(ext.data()), 1);
    EXPECT_TRUE(std::equal(other.ExtHead().begin(), other.ExtHead().end(), ext.begin()));
}

TEST(CQzConf, RefusedBlocksLeaveTheWholeImageAsItWas)
{
    enum Which { kHw, kHead, kUser };
    struct Case {
        Which which;
        size_t offset;
        uint8_t value;
        bool checking;
        bool accepted;
    };
    // Byte 0 holds the sync, byte 1 the id and bytes 2 and 3 the size; 46, 222 and 510 are the
    // checksum words of the three blocks. With checking off a bad checksum is let through, but a
    // wrong id is still refused, as the last row shows.
    const Case cases[] = {
        {kHw, 0, 0xA4, true, false},     {kHw, 1, 0x06, true, false},     {kHw, 2, 0x19, true, false},
        {kHead, 1, 0x05, true, false},   {kHead, 2, 0x71, true, false},   {kUser, 0, 0x00, true, false},
        {kUser, 3, 0x02, true, false},   {kHw, 46, 0x00, true, false},    {kHead, 222, 0x00, true, false},
        {kUser, 510, 0x00, true, false}, {kUser, 510, 0x00, false, true}, {kHw, 46, 0x00, false, true},
        {kHead, 1, 0x05, false, false},
    };
    for (const auto& c : cases) {
        // These serials differ from the ones in Loaded, so an accepted load turns kTypeQuorvel
        // into kTypeStavik, and a load that stopped halfway would show in SameImage.
        Bytes blocks[3] = {Hardware("QSV 0001"), Head("XYZ"), User()};
        Bytes& b = blocks[c.which];
        // When the row's value is already in the block, the next value is taken, so the byte
        // really changes.
        b[c.offset] = c.value == b[c.offset] ? static_cast<uint8_t>(c.value + 1) : c.value;

        CQzConf conf = Loaded();
        conf.SetChecksumChecking(c.checking);
        const CQzConf before = conf;
        // One bad block refuses all three. With the fault in the user block, hardware and head
        // must also stay as they were, so checking has to finish before anything is stored.
        EXPECT_EQ(conf.SetConfiguration(blocks[0].data(), blocks[1].data(), blocks[2].data()), c.accepted)
            << c.which << " " << c.offset;
        if (c.accepted) {
            EXPECT_EQ(conf.GetInstrumentType(), kTypeStavik);
        } else {
            EXPECT_TRUE(SameImage(conf, before)) << c.which << " " << c.offset;
        }

        // the single-block setters refuse the same faults
        CQzConf single = Loaded();
        single.SetChecksumChecking(c.checking);
        const CQzConf kept = single;
        const int r = c.which == kHw     ? single.SetHardwareConfig(b.data())
                      : c.which == kHead ? single.SetHeadConfig(b.data())
                                         : single.SetUserConfig(b.data());
        EXPECT_EQ(r, c.accepted) << c.which << " " << c.offset;
        if (!c.accepted) {
            EXPECT_TRUE(SameImage(single, kept));
        }
    }
    CQzConf conf;
    Bytes ext = MakeBlock(kExtHeadConfigId, kExtHeadConfigSize);
    // A single flipped bit is enough for a refusal while checking is on; the same bytes pass once
    // it is off.
    ext[94] ^= 1;
    EXPECT_EQ(conf.SetExtHeadConfig(ext.data()), 0);
    conf.SetChecksumChecking(0);
    EXPECT_EQ(conf.SetExtHeadConfig(ext.data()), 1);
}

TEST(CQzConf, HardwareAndHeadGettersReadTheirFields)
{
    const CQzConf conf = Loaded();
    EXPECT_EQ(conf.GetHardwareSerial(), "QZN 1234");
    EXPECT_EQ(conf.GetLoggerId(), "258");
    EXPECT_EQ(conf.GetLoggerFirmwareVersion(), "1.05");
    struct Case {
        const char* name;
        long long value, expected;
    };
    // The recorder size joins two words: the top four bits of word 28, here 3, sit above word 26,
    // here 0x0800, so (3 * 65536 + 2048) * 65536 = 13019119616. That does not fit 32 bits, hence
    // the long long fields and the LL constant.
    const Case cases[] = {
        {"imu", conf.GetImuModel(), 1},
        {"write protected", conf.IsSdCardWriteProtected(), 1},
        {"inserted", conf.IsSdCardInserted(), 0},
        {"ready", conf.IsSdCardReady(), 1},
        {"sdhc", conf.IsSdhcCard(), 0},
        {"sd", conf.IsSdCardSupported(), 1},
        {"modem", conf.HasInductiveModem(), 1},
        {"logger", conf.HasLogger(), 1},
        {"a1", conf.GetAnalogInput1A1(), -5},
        {"code", conf.GetInternalCodeVersion(), 77},
        {"revision", conf.GetHardwareRevision(), 3},
        {"recorder", static_cast<long long>(conf.GetRecorderSize()), (3LL * 65536 + 0x800) * 65536},
        {"high range", conf.IsHighVelocityRange(), 1},
        {"power", conf.GetPowerOutput(), 2},
        {"calibrated", conf.HasAnalogInputCalibration() != 0, 1},
        {"a0", conf.GetAnalogInput1A0(), 1234},
        {"data out", conf.GetSyncDataOutDelay(), 7},
        {"power down", conf.GetSyncPowerDownDelay(), 255},
        {"2 a1", conf.GetAnalogInput2A1(), -2},
        {"2 a0", conf.GetAnalogInput2A0(), 9},
        {"output delay", conf.GetSerialOutputDelay(), 300},
        {"resends", conf.GetNumberOfResends(), 4},
        {"surface", conf.HasSurfaceTracking(), 0},
        {"pressure", conf.HasPressureSensor(), 1},
        {"compass", conf.HasCompass(), 0},
        {"tilt", conf.HasTiltSensor(), 1},
        {"head imu", conf.HasImu(), 1},
        {"frequency", conf.GetHeadFrequency(), 600},
        {"beams", conf.GetNumberOfBeams(), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_EQ(conf.GetFirmwareVersionString(), "3.45");
    EXPECT_DOUBLE_EQ(conf.GetFirmwareVersion(), 3.45);
    // The suffix comes from 0x6767 in word 30 together with the QZN serial; under another serial
    // the same word can mean something else.
    EXPECT_EQ(conf.GetFirmwareVersionDisplay(), "3.45 HR");
    EXPECT_EQ(conf.GetHeadSerial(), "HQA 5678");
}

TEST(CQzConf, UserWordGettersReadTheWordAtTheirOffset)
{
    const CQzConf conf = Loaded();
    const Bytes user = User();
    struct Case {
        uint16_t (CQzConf::*get)() const;
        size_t offset;
    };
    // Each row pairs a getter with the offset it must read. The filler bytes count on, so
    // neighbouring words differ and a getter that is off by one word is caught.
    const Case cases[] = {
        {&CQzConf::GetUserWord4, 4},      {&CQzConf::GetUserWord6, 6},          {&CQzConf::GetUserWord8, 8},
        {&CQzConf::GetUserWord10, 10},    {&CQzConf::GetUserWord12, 12},        {&CQzConf::GetUserWord20, 20},
        {&CQzConf::GetUserWord22, 22},    {&CQzConf::GetUserWord24, 24},        {&CQzConf::GetUserWord26, 26},
        {&CQzConf::GetUserWord28, 28},    {&CQzConf::GetUserWord30, 30},        {&CQzConf::GetUserWord34, 34},
        {&CQzConf::GetUserWord36, 36},    {&CQzConf::GetUserWord62, 62},        {&CQzConf::GetUserWord64, 64},
        {&CQzConf::GetUserWord66, 66},    {&CQzConf::GetUserWord376, 376},      {&CQzConf::GetUserWord378, 378},
        {&CQzConf::GetUserWord436, 436},  {&CQzConf::GetUserWord438, 438},      {&CQzConf::GetUserWord440, 440},
        {&CQzConf::GetUserWord442, 442},  {&CQzConf::GetUserWord444, 444},      {&CQzConf::GetUserWord446, 446},
        {&CQzConf::GetUserWord448, 448},  {&CQzConf::GetUserWord450, 450},      {&CQzConf::GetUserWord452, 452},
        {&CQzConf::GetUserWord454, 454},  {&CQzConf::GetUserWord456, 456},      {&CQzConf::GetUserWord458, 458},
        {&CQzConf::GetUserWord460, 460},  {&CQzConf::GetUserWord462, 462},      {&CQzConf::GetUserWord468, 468},
        {&CQzConf::GetUserWord470, 470},  {&CQzConf::GetUserWord472, 472},      {&CQzConf::GetUserWord474, 474},
        {&CQzConf::GetUserWord476, 476},  {&CQzConf::GetUserWord478, 478},      {&CQzConf::GetUserWord480, 480},
        {&CQzConf::GetUserWord482, 482},  {&CQzConf::GetUserWord494, 494},      {&CQzConf::GetUserWord496, 496},
        {&CQzConf::GetUserWord498, 498},  {&CQzConf::GetUserWord500, 500},      {&CQzConf::GetUserWord502, 502},
        {&CQzConf::GetUserWord504, 504},  {&CQzConf::GetUserWord506, 506},      {&CQzConf::GetUserWord508, 508},
        {&CQzConf::GetStartCommand, 464}, {&CQzConf::GetCrcDownloadFlags, 466},
    };
    for (const auto& c : cases)
        EXPECT_EQ((conf.*c.get)(), ReadU16(&user[c.offset])) << c.offset;
    EXPECT_EQ(conf.GetUserDword54(), ReadU32(&user[54]));
    uint16_t four[4];
    // Copies the words at bytes 468 to 474, so the caller's array needs room for four.
    conf.GetUserWords468(four);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four[i], ReadU16(&user[468 + 2 * i]));
    EXPECT_EQ(conf.GetDeploymentName(), "DEPLOY"); // six characters, no terminator
    EXPECT_EQ(conf.GetComments(), "hello");
}

TEST(CQzConf, HeadFrequency200ReadsAs190WithoutTouchingTheBlock)
{
    CQzConf conf;
    const Bytes head = Head("HQA 5678", 200);
    ASSERT_EQ(conf.SetHeadConfig(head.data()), 1);
    // The value is replaced on reading. The stored word stays 200, as a change to it would make
    // the block's checksum wrong.
    EXPECT_EQ(conf.GetHeadFrequency(), 190);
    EXPECT_EQ(conf.GetHeadWord(6), 200);
    EXPECT_TRUE(IsConfigBlock(conf.Head().data(), kHeadConfigSize, kHeadConfigId, true));
}

TEST(CQzConf, FirmwareVersionModemLoggerAndRecorder)
{
    struct Case {
        int32_t type;
        // The first character is the whole part and the last two are the decimals; the second is
        // ignored. So 3X10 reads as 3.1 and 3 36 as 3.36, while blank or empty text gives 0.
        const char* firmware;
        uint16_t bits;   // hardware word 18
        uint16_t status; // hardware word 28
        char headThird;
        double version;
        bool modem, logger;
        uint64_t recorder; // with word 26 = 0x0800
    };
    // Word 26 counts in units of 65536, so 0x0800 is 134217728. With 0x2000 in word 28 the high
    // part is 2 and the size becomes 8724152320, which needs the 64-bit literals.
    const uint64_t base = 0x0800ull * 65536;
    const uint64_t withHigh = (2ull * 65536 + 0x0800) * 65536;
    // Both features need a hardware bit (bit 3 for the modem, bit 4 for the logger), a fitting
    // type and a recent enough firmware. For type 0 a head with K as third letter has the modem at
    // 3.33, while one with L needs 3.34; type 2 gets it above 3.40. Type 3 has a logger but no
    // modem, and type 4 has neither. In these rows the high part of the recorder size counts just
    // where there is a logger.
    const Case cases[] = {
        {0, "3.4 ", 0x0008, 0, 'K', 3.4, true, false, base},
        {0, "3X10", 0x0018, 0x2000, 'K', 3.1, false, false, base}, // 3.1 is not above 3.1
        {0, "3 36", 0x0018, 0x2000, 'K', 3.36, true, true, withHigh},
        {0, "3.33", 0x0008, 0, 'L', 3.33, false, false, base},
        {0, "3.34", 0x0008, 0, 'L', 3.34, true, false, base},
        {0, "3.33", 0x0008, 0, 'K', 3.33, true, false, base},
        {0, "3.33", 0x0000, 0, 'K', 3.33, false, false, base},
        {2, "3.40", 0x0008, 0, 'K', 3.4, false, false, base},
        {2, "3.41", 0x0018, 0x2000, 'K', 3.41, true, true, withHigh},
        {3, "3.50", 0x0018, 0x2000, 'K', 3.5, false, true, withHigh},
        {4, "3.50", 0x0018, 0x2000, 'K', 3.5, false, false, base},
        {1, "    ", 0x0018, 0x2000, 'K', 0.0, false, false, base},
        {1, "", 0x0018, 0x2000, 'K', 0.0, false, false, base},
    };
    for (const auto& c : cases) {
        CQzConf conf;
        conf.SetInstrumentType(c.type);
        std::memcpy(&conf.Hardware()[42], "\0\0\0\0", 4);
        std::memcpy(&conf.Hardware()[42], c.firmware, std::strlen(c.firmware));
        WriteU16(&conf.Hardware()[18], c.bits);
        WriteU16(&conf.Hardware()[26], 0x0800);
        WriteU16(&conf.Hardware()[28], c.status);
        // Byte 12 is the third character of the head serial, which starts at byte 10.
        conf.Head()[12] = static_cast<uint8_t>(c.headThird);
        EXPECT_DOUBLE_EQ(conf.GetFirmwareVersion(), c.version) << c.firmware;
        EXPECT_EQ(conf.HasInductiveModem(), c.modem) << c.type << " " << c.firmware << " " << c.headThird;
        EXPECT_EQ(conf.HasLogger(), c.logger) << c.type << " " << c.firmware;
        EXPECT_EQ(conf.GetRecorderSize(), c.recorder) << c.type << " " << c.firmware;
    }
}

TEST(CQzConf, FirmwareDisplaySuffixAndSurfaceTracking)
{
    struct Case {
        int32_t type;
        const char* serial;
        uint16_t variant, word36;
        const char* display;
        bool surface;
    };
    // Word 30 picks the suffix, but serial and type decide what it means: 0x6767 gives AST under
    // ZT4QP, HR under QZN and nothing for type 3. The plus comes from word 36 and appears for type
    // 6, not for type 2. Surface tracking goes with KVA, ICE and AST, not with HR.
    const Case cases[] = {
        {2, "QZN 0001", 0x89AB, 0, "3.45 KVA", true}, {2, "QZN 0001", 0xC7A4, 0, "3.45 ICE", true},
        {2, "ZT4QP123", 0x6767, 0, "3.45 AST", true}, {2, "QZN 0001", 0x4321, 0, "3.45 AST", true},
        {6, "QDN 0001", 0, 0xABCD, "3.45 +", false},  {2, "QZN 0001", 0, 0xABCD, "3.45", false},
        {2, "QZN 0001", 0x6767, 0, "3.45 HR", false}, {3, "QRW 0001", 0x6767, 0, "3.45", false},
        {2, "ZT4QX123", 0, 0, "3.45", false},
    };
    for (const auto& c : cases) {
        CQzConf conf;
        conf.SetInstrumentType(c.type);
        std::memcpy(&conf.Hardware()[4], c.serial, 8);
        std::memcpy(&conf.Hardware()[42], "3.45", 4);
        WriteU16(&conf.Hardware()[30], c.variant);
        WriteU16(&conf.Hardware()[36], c.word36);
        EXPECT_EQ(conf.GetFirmwareVersionDisplay(), c.display) << c.serial << std::hex << c.variant;
        EXPECT_EQ(conf.HasSurfaceTracking(), c.surface) << c.serial << std::hex << c.variant;
    }
}

TEST(CQzConf, PowerOutputPrefersTheBatteryBit)
{
    // Bit 1 gives 1 and bit 2 gives 2. With both set, 0x0006, bit 1 wins.
    const std::pair<uint16_t, int> cases[] = {{0x0000, 0}, {0x0002, 1}, {0x0004, 2}, {0x0006, 1}};
    for (const auto& [status, power] : cases) {
        CQzConf conf;
        WriteU16(&conf.Hardware()[28], status);
        EXPECT_EQ(conf.GetPowerOutput(), power) << status;
    }
}

TEST(CQzConf, SoundSpeedSalinityAndItsTable)
{
    CQzConf conf;
    EXPECT_TRUE(conf.SetSoundSpeed(1500.0));
    EXPECT_EQ(conf.GetUserWord(60), 16384);
    EXPECT_TRUE(conf.SetSoundSpeed(1450.05));
    EXPECT_EQ(conf.GetUserWord(60), 15838); // 15838.41
    // 7000 * 16384 / 1500 is about 76459, more than a word holds; the limit lies just below 6000.
    EXPECT_FALSE(conf.SetSoundSpeed(7000.0));
    EXPECT_FALSE(conf.SetSoundSpeed(NAN));
    // Both refused values left the earlier word in place.
    EXPECT_EQ(conf.GetUserWord(60), 15838);

    EXPECT_TRUE(conf.SetSalinity(35.0));
    // Salinity is kept in tenths. The same call rebuilds the sound speed table from byte 76 on,
    // because its entries depend on the salinity.
    EXPECT_EQ(conf.GetUserWord(74), 350);
    for (int i = 0; i < kSoundSpeedTableEntries; ++i) {
        const double expected = std::round(base::SoundSpeed(35.0, -4.0 + 0.5 * i, 0.0) * 16384.0 / 1500.0);
        EXPECT_EQ(conf.GetUserWord(76 + 2 * i), expected) << i;
    }
    EXPECT_EQ(conf.GetUserWord(76 + 2 * kSoundSpeedTableEntries), 0); // nothing behind the table
    EXPECT_TRUE(conf.SetSalinity(34.5));
    EXPECT_EQ(conf.GetUserWord(74), 345);
    // Entry 8 is -4 + 8 * 0.5 = 0 degrees and sits 16 bytes into the table.
    EXPECT_EQ(conf.GetUserWord(76 + 16), std::round(base::SoundSpeed(34.5, 0.0, 0.0) * 16384.0 / 1500.0));
    EXPECT_TRUE(conf.SetSalinity(0.0));
    EXPECT_EQ(conf.GetUserWord(76 + 16), 15318); // fresh water at 0 degC: 1402.388 m/s
}

TEST(CQzConf, ScaledUserWordsRoundTruncateAndRefuse)
{
    struct Case {
        const char* what;
        uint16_t word14;
        uint8_t byte24;
        double value;
        bool ok;
        uint16_t expected;
    };
    const double sin25 = std::sin(25.0 * M_PI / 180.0), cos25 = std::cos(25.0 * M_PI / 180.0);
    // The first row is 100 * 10 / 4 / sin 25 = 591.5, cut to 591. In the second, bit 5 of byte 24
    // halves word 14 as an integer, 5 to 2, which gives 1183. A divisor of 0 is refused, whether
    // stored or reached by halving, and so is a result that does not fit. The 438 setters round
    // instead of cutting: 1.2346 becomes 1235 and -0.0126 becomes -13, while 99000 is outside a
    // signed word.
    const Case cases[] = {
        {"444", 4, 0x00, 100.0, true, static_cast<uint16_t>(std::trunc(100.0 * 10 / 4 / sin25))},
        {"444", 5, 0x20, 100.0, true, static_cast<uint16_t>(std::trunc(100.0 * 10 / 2 / sin25))},
        {"444", 0, 0x00, 100.0, false, 0},
        {"444", 1, 0x20, 100.0, false, 0}, // 1 halved is 0
        {"444", 1, 0x00, 1e9, false, 0},
        {"452", 4, 0x00, 5000.0, true, static_cast<uint16_t>(std::trunc(5000.0 * 0.01 / 4 / (cos25 * 0.0478)))},
        {"452", 0, 0x00, 5000.0, false, 0},
        {"438t", 0, 0, 1.2346, true, 1235},
        {"438t", 0, 0, -0.0126, true, static_cast<uint16_t>(-13)},
        {"438t", 0, 0, 99.0, false, 0},
        {"438p", 0, 0, 100, true, 32767},
        {"438p", 0, 0, 50, true, 16384}, // 16383.5 rounds up
    };
    for (const auto& c : cases) {
        CQzConf conf;
        conf.SetUserWord(14, c.word14);
        conf.User()[24] = c.byte24;
        const std::string w = c.what;
        const bool ok = w == "444"    ? conf.SetUserWord444Scaled(c.value)
                        : w == "452"  ? conf.SetUserWord452Scaled(c.value)
                        : w == "438t" ? conf.SetUserWord438Thousandths(c.value)
                                      : conf.SetUserWord438Percent(static_cast<int>(c.value));
        EXPECT_EQ(ok, c.ok) << c.what << " " << c.value;
        const size_t offset = w == "444" ? 444 : w == "452" ? 452 : 438;
        // The object is new, so 0 in a refused row means that nothing was written.
        EXPECT_EQ(conf.GetUserWord(offset), c.expected) << c.what << " " << c.value;
    }
}

TEST(CQzConf, AnalogInputAssignmentWord)
{
    struct Set {
        int32_t type;
        int s1, s2;
        uint16_t word;
    };
    // In the word's hex digits 1 stands for the first input and 2 for the second; the place gives
    // the kind. For types 1 and 6, inputs (1, 1) put the first at 0x0100, and since that place is
    // taken the second goes to 0x0020: 0x0120. For the other types kind 3 sets two places, so (1,
    // 3) is 0x0001 + 0x2020 = 0x2021, and a place held by the first input is not given to the
    // second, so (2, 2) stays 0x0100.
    const Set sets[] = {
        {1, 1, 1, 0x0120}, {6, 1, 3, 0x0120}, {1, 1, 0, 0x0100}, {1, 1, 7, 0x0120}, {6, 2, 1, 0x0201},
        {1, 2, 2, 0x0021}, {1, 2, 3, 0x0001}, {1, 2, 0, 0x0001}, {1, 0, 1, 0x0200}, {6, 5, 2, 0x0020},
        {1, 0, 3, 0x0000}, {1, 0, 0, 0x0000}, {2, 1, 1, 0x0021}, {0, 1, 2, 0x2001}, {3, 1, 3, 0x2021},
        {2, 1, 0, 0x0001}, {2, 2, 1, 0x0120}, {2, 2, 2, 0x0100}, {2, 2, 9, 0x0100}, {2, 3, 1, 0x0121},
        {2, 3, 3, 0x0101}, {2, 0, 1, 0x0020}, {2, 0, 2, 0x2000}, {2, 0, 3, 0x2020}, {2, 0, 0, 0x0000},
    };
    for (const auto& c : sets) {
        CQzConf conf;
        conf.SetInstrumentType(c.type);
        conf.SetAnalogInputs(c.s1, c.s2);
        EXPECT_EQ(conf.GetUserWord(70), c.word) << c.type << " " << c.s1 << " " << c.s2;
    }
    struct Get {
        int32_t type;
        uint16_t word;
        int kind1, kind2;
    };
    // Reading does not mirror writing for the other types: 0x2001, which the setter writes for
    // kinds 1 and 2, reads back as 1 and 3. Do not rely on a round trip.
    const Get gets[] = {
        {1, 0x0120, 1, 2}, {6, 0x0201, 2, 1}, {1, 0x1000, 0, 0}, {1, 0x0101, 1, 0}, // f2 overrides f0
        {2, 0x0021, 1, 1}, {2, 0x2001, 1, 3}, {2, 0x0121, 2, 1}, {2, 0x1100, 3, 0},
        {2, 0x0000, 0, 0}, {0, 0x0F03, 0, 0},
    };
    for (const auto& c : gets) {
        CQzConf conf;
        conf.SetInstrumentType(c.type);
        conf.SetUserWord(70, c.word);
        // No row expects -1, so an argument that GetAnalogInputs leaves unset is noticed, also
        // when there is no input.
        int k1 = -1, k2 = -1;
        conf.GetAnalogInputs(k1, k2);
        EXPECT_EQ(k1, c.kind1) << c.type << std::hex << " " << c.word;
        EXPECT_EQ(k2, c.kind2) << c.type << std::hex << " " << c.word;
    }
}

TEST(CQzConf, FixedTextsAndSealedBlocks)
{
    const uint8_t full[6] = {'A', 'B', 'C', 'D', 'E', 'F'};
    // The text ends at the first zero byte, so the D behind it is ignored.
    const uint8_t shorter[6] = {'A', 'B', 0, 'D', 0, 0};
    EXPECT_EQ(FixedText(full, 6), "ABCDEF");
    EXPECT_EQ(FixedText(shorter, 6), "AB");
    CQzConf conf;
    // A header by hand: sync and a size of 256 words. The id byte is already 0, the id of a user
    // block, so just the checksum is missing until SealUserBlock runs.
    conf.User()[0] = kSync;
    WriteU16(&conf.User()[2], 256);
    conf.SetUserWord(100, 0xBEEF);
    EXPECT_FALSE(IsConfigBlock(conf.User().data(), kUserConfigSize, kUserConfigId, true));
    conf.SealUserBlock();
    EXPECT_TRUE(IsConfigBlock(conf.User().data(), kUserConfigSize, kUserConfigId, true));
    EXPECT_EQ(conf.GetUserWord(510), CalcChecksum(conf.User().data(), 255));
    // From here on the edits come after the seal, so the stored checksum no longer matches.
    conf.SetUserBit(100, 0, false);
    EXPECT_EQ(conf.GetUserWord(100), 0xBEEE);
    conf.SetUserBit(100, 12, true);
    EXPECT_TRUE(conf.GetUserBit(100, 12));
    conf.SetUserWord(200, -92);
    // The word holds 0xFFA4; GetUserShort reads it with its sign.
    EXPECT_EQ(conf.GetUserShort(200), -92);
}

TEST(CQzConf, StartTimeIsTheDeploymentClock)
{
    CQzConf conf;
    double date = 0.0;
    // The 0 is the weekday, Sunday, and stands before the day 24.
    ASSERT_TRUE(base::SystemTimeToOleDate(base::SYSTEMTIME{2005, 7, 0, 24, 13, 30, 15, 0}, date));
    conf.SetStartTime(date);
    // Packed decimal: minute 30, second 15, day 24, hour 13, year 05, month 07.
    const uint8_t expected[6] = {0x30, 0x15, 0x24, 0x13, 0x05, 0x07};
    EXPECT_TRUE(std::equal(expected, expected + 6, &conf.User()[48]));
    EXPECT_EQ(conf.GetUserWord(46), 0); // nothing beside it
    EXPECT_EQ(conf.GetUserWord(54), 0);
}

TEST(CQzConf, BeamAngleOfTheHead)
{
    struct Case {
        const char* hardware;
        const char* head;
        uint16_t frequency;
        double angle;
    };
    // A QVF head numbered 0001 to 0004 after a space has 20 degrees; 0000, 0005 and a dash in
    // place of the space give 25. Under ZT4QP hardware the frequency decides instead: 55, 60, 75
    // and 250 give 20, while 500 gives 25 even with QVF 0003.
    const Case cases[] = {
        {"QZN 0001", "QVF 0001", 1000, 20}, {"QZN 0001", "QVF 0003", 1000, 20}, {"QZN 0001", "QVF 0004", 1000, 20},
        {"QZN 0001", "QVF 0005", 1000, 25}, {"QZN 0001", "QVF 0000", 1000, 25}, {"QZN 0001", "QVF-0003", 1000, 25},
        {"ZT4QP001", "QVF 0003", 500, 25},  {"ZT4QP001", "X", 55, 20},          {"ZT4QP001", "X", 60, 20},
        {"ZT4QP001", "X", 75, 20},          {"ZT4QP001", "X", 250, 20},         {"ZT4QW001", "X", 250, 25},
    };
    for (const auto& c : cases) {
        CQzConf conf;
        std::memcpy(&conf.Hardware()[4], c.hardware, 8);
        std::memcpy(&conf.Head()[10], c.head, std::strlen(c.head));
        conf.SetHeadWord(6, c.frequency);
        EXPECT_EQ(conf.GetBeamAngle(), c.angle) << c.hardware << " " << c.head << " " << c.frequency;
    }
    CQzConf twenty;
    std::memcpy(&twenty.Head()[10], "QVF 0002", 8);
    EXPECT_EQ(twenty.ApplyBeamAngle(), 20.0);
    EXPECT_EQ(BeamAngle, 20.0);
    // An empty object matches none of the 20-degree rules, so this call sets the global back to
    // 25. Without it, later code in the same process would go on with 20.
    EXPECT_EQ(CQzConf().ApplyBeamAngle(), 25.0);
    EXPECT_EQ(BeamAngle, kDefaultBeamAngle);
}
