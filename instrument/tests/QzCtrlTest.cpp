/*
 * Checks how CQzCtrl builds its default controller image and how it takes over an image or
 * hardware block received from the instrument. The default tests pin the clock and then read raw
 * byte offsets, so the time stamps and checksums can be compared exactly. The receiving tests
 * start from ReceivedImage, which is valid as constructed; a refusal test spoils one thing in it,
 * restores the outer checksum where that matters, and compares the controller with a copy made
 * beforehand. Offsets and lengths inside the image count 16-bit words, so word 502 is byte 1004.
 */
#include "instrument/QzCtrl.h"

#include "instrument/DataStructure.h"
#include "instrument/testkit/RecordBuilder.h"
#include "base/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace instrument;
using testkit::RecordBuilder;

namespace {

// The third value, 2, is the weekday: 5 March 2024 was a Tuesday. It has no counterpart in the six
// stamp bytes below.
platform::ManualClock PinnedClock()
{
    return platform::ManualClock(platform::CivilTime{2024, 3, 2, 5, 14, 7, 9, 0});
}
// The pinned time with decimal digits written as hex digits, so 14 becomes 0x14. The order is
// minute, second, day, hour, two-digit year, month.
const uint8_t kPinnedBcd[6] = {0x07, 0x09, 0x05, 0x14, 0x24, 0x03};

// Compares as many bytes as expected holds, so at must have that many readable. Passing two
// pointers in braces, as with kPinnedBcd, builds the vector from that range.
bool Bytes(const uint8_t* at, std::vector<uint8_t> expected)
{
    return std::memcmp(at, expected.data(), expected.size()) == 0;
}

// Returns void because ASSERT_TRUE needs it. A failed load leaves this helper but not the calling
// test, which then goes on without definitions.
void LoadDefinitions(CQzCtrl& ctrl)
{
    testkit::TempDir dir;
    // The mid of 263 does not fit in one byte, which lets the device test see that the entry keeps
    // just the low byte, 263 & 0xFF = 7.
    ASSERT_TRUE(ctrl.GetDeviceDefinitions().Load(
        dir.Write("d.xml", "<d><manufacturer mid='263' name='Acme'>"
                           "<product pid='7' name='Logger'></product>"
                           "<product pid='9' name='Tide gauge'></product></manufacturer></d>")));
}

// A controller image as "GS" returns it: station sub-record with good blocks,
// optional device sub-records, and the checksum at byte 2248.
struct ReceivedImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kControllerImageSize, 0);

    ReceivedImage()
    {
        bytes[2] = 0x40;
        bytes[3] = 0x53;
        // The length is stored in words and includes the checksum word at the end.
        WriteU16(&bytes[0], kControllerImageSize / 2);
        std::memcpy(&bytes[20], "Mooring 7 label!", 16); // all 16: no terminator
        WriteU16(&bytes[12], 42);
        WriteU16(&bytes[36], 61);
        WriteU16(&bytes[38], 62);
        WriteU16(&bytes[40], 63);
        bytes[54] = 5;
        std::memcpy(&bytes[60], "North", 5);
        Entry(0, 100, 402);
        // The three blocks follow an 18-byte station header without gaps: 18 + 48 = 66, 66 + 224 =
        // 290, and 290 + 512 = 802, where the last word of the 804-byte record starts.
        const auto hw = RecordBuilder(0x05).TotalSize(48).Build();
        const auto head = RecordBuilder(0x04).TotalSize(224).Build();
        const auto user = RecordBuilder(0x00).TotalSize(512).Build();
        std::memcpy(&bytes[200 + 18], hw.data(), 48);
        std::memcpy(&bytes[200 + 66], head.data(), 224);
        std::memcpy(&bytes[200 + 290], user.data(), 512);
        // Device d uses directory entry d, since entry 0 is the station. The records sit directly
        // behind the station: 100 + 402 = 502, then 502 + 9 = 511. The fill starts at 16 or 32, so
        // a record taken from the wrong place shows up.
        for (int d = 1; d <= 2; ++d) {
            uint8_t* entry = &bytes[54 + 48 * d];
            entry[0] = static_cast<uint8_t>(10 + d);
            entry[3] = static_cast<uint8_t>(20 + d);
            std::memcpy(entry + 6, d == 1 ? "Dev one" : "Dev two", 7);
            Entry(d, static_cast<uint16_t>(502 + 9 * (d - 1)), 9);
            for (int i = 0; i < 18; ++i)
                bytes[2 * (502 + 9 * (d - 1)) + i] = static_cast<uint8_t>(d * 16 + i);
        }
        // Has to come last, because the checksum covers everything written above.
        Seal();
    }
    // Directory entries are 48 bytes long and start at byte 54; k is 0 for the station and 1 or 2
    // for a device. Changing an entry makes the outer checksum stale until Seal runs.
    void Entry(int k, uint16_t offsetWords, uint16_t lengthWords)
    {
        WriteU16(&bytes[54 + 48 * k + 44], offsetWords);
        WriteU16(&bytes[54 + 48 * k + 46], lengthWords);
    }
    // Sums the words before the checksum, as counted by the length word. That word must not be 0,
    // or the unsigned subtraction wraps to a huge count.
    void Seal() { WriteU16(&bytes[2248], CalcChecksum(bytes.data(), ReadU16(&bytes[0]) - 1u)); }
};

// Compares the records and a selection of the decoded fields. State added to the controller is not
// covered by the refusal test until it is compared here too.
bool SameState(const CQzCtrl& a, const CQzCtrl& b)
{
    return a.GetImage() == b.GetImage() && a.GetStationRecord() == b.GetStationRecord() &&
           a.GetHardwareConfig() == b.GetHardwareConfig() && a.GetHeadConfig() == b.GetHeadConfig() &&
           a.GetUserConfig() == b.GetUserConfig() && a.GetDeviceRecord(0) == b.GetDeviceRecord(0) &&
           a.GetDeviceRecord(1) == b.GetDeviceRecord(1) && a.m_stationLabel == b.m_stationLabel &&
           a.m_stationName == b.m_stationName && a.m_stationId == b.m_stationId &&
           a.m_devices[0].name == b.m_devices[0].name && a.m_devices[1].setting == b.m_devices[1].setting;
}

} // namespace

// InitDefaults is not called here, so the constructor alone must produce the complete image.
TEST(CQzCtrl, DefaultImageWithoutDevices)
{
    const platform::ManualClock clock = PinnedClock();
    const CQzCtrl ctrl(clock);
    const uint8_t* img = ctrl.GetImage().data();
    // Station data ends at byte 1004 and the checksum adds 2, giving 1006.
    EXPECT_EQ(ctrl.CalcImageLength(), 1024u); // 1006 rounded up
    EXPECT_EQ(ReadU16(img), 512);
    EXPECT_EQ(ReadU16(img + 1022), CalcChecksum(img, 511));
    // The header part has its own checksum: 98 words from byte 2 reach byte 197, and the sum
    // follows at 198. Its length word at byte 4 says 99 because it counts the sum as well.
    EXPECT_EQ(ReadU16(img + 198), CalcChecksum(img + 2, 98));
    EXPECT_TRUE(Bytes(img + 2, {0x40, 0x53, 99, 0}));
    EXPECT_TRUE(Bytes(img + 6, {kPinnedBcd, kPinnedBcd + 6}));
    EXPECT_EQ(ReadU16(img + 12), 1);
    EXPECT_TRUE(Bytes(img + 20, {'H', 'e', 'a', 'd', ' ', 'I', 'D', 0}));
    EXPECT_EQ(ReadU16(img + 36), 60);
    EXPECT_EQ(ReadU16(img + 38), 0);
    EXPECT_EQ(ReadU16(img + 40), 3);
    EXPECT_EQ(ReadU16(img + 52), 1);
    EXPECT_TRUE(Bytes(img + 54, {1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(FixedText(img + 60, 16), "Velmora - Ravk");
    EXPECT_EQ(ReadU16(img + 98), 100);
    EXPECT_EQ(ReadU16(img + 100), 402);
    // Byte 146 is 54 + 48 + 44, the offset word of the first device's entry.
    EXPECT_EQ(ReadU16(img + 146), 0); // no device entries
    // the station sub-record stays beside the image
    EXPECT_TRUE(std::all_of(img + 200, img + 1022, [](uint8_t b) { return b == 0; }));
    const uint8_t* station = ctrl.GetStationRecord().data();
    // 0x92, 0x01 is the low byte first form of 0x0192, or 402 words.
    EXPECT_TRUE(Bytes(station, {0x40, 0x43, 0x92, 0x01}));
    EXPECT_TRUE(Bytes(station + 4, {kPinnedBcd, kPinnedBcd + 6}));
    EXPECT_TRUE(Bytes(station + 10, {1, 0, 1}));
    EXPECT_EQ(ReadU16(station + 802), CalcChecksum(station, 401));
}

TEST(CQzCtrl, DefaultImageWithDevicesCoversEverySubRecord)
{
    struct Case {
        bool device1, device2;
        size_t length;
        uint16_t entries;
    };
    // Both devices need 1004 + 18 + 18 + 2 = 1042 bytes. With device 1 alone the sum is exactly
    // 1024, so its record ends right where the checksum begins.
    const Case cases[] = {
        {true, true, 1042, 3},
        {true, false, 1024, 2},
        {false, true, 1042, 2}, // device 2 sits at word 511 whatever device 1 does
    };
    for (const auto& c : cases) {
        const platform::ManualClock clock = PinnedClock();
        CQzCtrl ctrl(clock);
        LoadDefinitions(ctrl);
        ctrl.m_devices[0].enabled = c.device1;
        ctrl.m_devices[0].productId = 9;
        ctrl.m_devices[1].enabled = c.device2;
        ctrl.m_devices[1].productId = 5; // no definition
        // The device settings reach the image through this call, so they must be set before it.
        ASSERT_TRUE(ctrl.InitDefaults());
        SCOPED_TRACE(testing::Message() << c.device1 << c.device2);
        const uint8_t* img = ctrl.GetImage().data();
        const size_t length = ctrl.CalcImageLength();
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(ReadU16(img), length / 2);
        EXPECT_EQ(ReadU16(img + length - 2), CalcChecksum(img, length / 2 - 1));
        EXPECT_EQ(ReadU16(img + 52), c.entries);
        EXPECT_EQ(ReadU16(img + 198), CalcChecksum(img + 2, 98));
        for (int d = 0; d < 2; ++d) {
            const bool on = d == 0 ? c.device1 : c.device2;
            const uint8_t* entry = img + 54 + 48 * (d + 1);
            const uint8_t* record = ctrl.GetDeviceRecord(d).data();
            const uint16_t offset = d == 0 ? 502 : 511;
            if (!on) {
                EXPECT_EQ(ReadU16(entry + 46), 0);
                continue;
            }
            EXPECT_EQ(entry[0], d == 0 ? 2 : 3);
            EXPECT_EQ(entry[1], 1);
            EXPECT_EQ(entry[2], d == 0 ? 263 & 0xFF : 0);
            EXPECT_EQ(entry[3], d == 0 ? 9 : 5);
            // The full name has 17 characters and the entry field holds 16, so the final "e" is
            // cut here while m_devices keeps it. Without a definition the field stays empty and
            // the name remains "AI#2".
            EXPECT_EQ(FixedText(entry + 6, 16), d == 0 ? "Acme - Tide gaug" : "");
            EXPECT_EQ(ReadU16(entry + 22), d);
            EXPECT_EQ(ReadU16(entry + 44), offset);
            EXPECT_EQ(ReadU16(entry + 46), 9);
            EXPECT_TRUE(Bytes(record, {0x40, 0x43, 9, 0}));
            EXPECT_TRUE(Bytes(record + 4, {kPinnedBcd, kPinnedBcd + 6}));
            EXPECT_TRUE(Bytes(record + 10, {1, 0, static_cast<uint8_t>(d == 0 ? 2 : 3)}));
            EXPECT_EQ(ReadU16(record + 16), CalcChecksum(record, 8));
            // Unlike the station record, an enabled device's record is also copied into the image.
            EXPECT_EQ(std::memcmp(img + 2 * offset, record, 18), 0);
        }
        EXPECT_EQ(ctrl.m_devices[0].name, c.device1 ? "Acme - Tide gauge" : "AI#1");
        EXPECT_EQ(ctrl.m_devices[1].name, "AI#2");
    }
}

// The station numbers all differ, so a swap of neighbouring fields is caught; note that byte 38
// feeds m_stationValueC and byte 40 m_stationValueB.
TEST(CQzCtrl, TakesAReceivedImage)
{
    CQzCtrl ctrl;
    ctrl.m_devices[1].enabled = true;
    const ReceivedImage received;
    ASSERT_TRUE(ctrl.SetFromInstrument(received.bytes.data()));
    EXPECT_TRUE(std::equal(ctrl.GetImage().begin(), ctrl.GetImage().end(), received.bytes.begin()));
    EXPECT_EQ(ctrl.m_stationLabel, "Mooring 7 label!");
    EXPECT_EQ(ctrl.m_stationName, "North");
    EXPECT_EQ(ctrl.m_stationId, 42);
    EXPECT_EQ(ctrl.m_stationByte, 5);
    EXPECT_EQ(ctrl.m_stationValueA, 61);
    EXPECT_EQ(ctrl.m_stationValueC, 62);
    EXPECT_EQ(ctrl.m_stationValueB, 63);
    // Names and settings come from the directory for both devices, even though device 1 is off;
    // the enabled flag decides about the record itself.
    EXPECT_EQ(ctrl.m_devices[0].name, "Dev one");
    EXPECT_EQ(ctrl.m_devices[1].name, "Dev two");
    EXPECT_EQ(ctrl.m_devices[0].setting, 11);
    EXPECT_EQ(ctrl.m_devices[1].productId, 22);
    EXPECT_EQ(std::memcmp(ctrl.GetStationRecord().data(), &received.bytes[200], kStationRecordSize), 0);
    EXPECT_EQ(std::memcmp(ctrl.GetHeadConfig().data(), &received.bytes[200 + 66], kHeadConfigSize), 0);
    EXPECT_EQ(std::memcmp(ctrl.GetUserConfig().data(), &received.bytes[200 + 290], kUserConfigSize), 0);
    EXPECT_EQ(std::memcmp(ctrl.GetHardwareConfig().data(), &received.bytes[200 + 18], kHardwareConfigSize), 0);
    EXPECT_EQ(ctrl.GetDeviceRecord(0)[0], 0); // device 1 is off: not taken
    EXPECT_EQ(std::memcmp(ctrl.GetDeviceRecord(1).data(), &received.bytes[2 * 511], 18), 0);
}

// The later cases matter most for the all-or-nothing rule: with a bad user id the hardware and
// head blocks are good, yet neither may replace the old one.
TEST(CQzCtrl, RefusedImagesChangeNothing)
{
    struct Case {
        const char* what;
        void (*spoil)(ReceivedImage&);
        // True restores the outer checksum after spoiling, so the refusal must come from the check
        // under test and not from the checksum.
        bool reseal;
    };
    // Limits are in words, against an image of 1125. Station 800 + 402 = 1202 and device 1120 + 9
    // = 1129 run past it, whereas 502 + 516 = 1018 fits, so that case fails on length alone.
    const Case cases[] = {
        {"header tag", [](ReceivedImage& r) { r.bytes[3] = 0x43; }, true},
        {"checksum", [](ReceivedImage& r) { r.bytes[2248] ^= 1; }, false},
        {"zero length", [](ReceivedImage& r) { WriteU16(&r.bytes[0], 0); }, false},
        {"length past the image", [](ReceivedImage& r) { WriteU16(&r.bytes[0], 1126); }, false},
        {"station too long", [](ReceivedImage& r) { r.Entry(0, 100, 403); }, true},
        {"station too short", [](ReceivedImage& r) { r.Entry(0, 100, 401); }, true},
        {"station outside", [](ReceivedImage& r) { r.Entry(0, 800, 402); }, true},
        {"device too long", [](ReceivedImage& r) { r.Entry(2, 502, 516); }, true},
        {"device outside", [](ReceivedImage& r) { r.Entry(2, 1120, 9); }, true},
        {"hardware checksum", [](ReceivedImage& r) { r.bytes[200 + 18 + 46] ^= 1; }, true},
        {"head checksum", [](ReceivedImage& r) { r.bytes[200 + 66 + 222] ^= 1; }, true},
        {"user id", [](ReceivedImage& r) { r.bytes[200 + 290 + 1] = 1; }, true},
    };
    for (const auto& c : cases) {
        ReceivedImage image;
        c.spoil(image);
        if (c.reseal)
            image.Seal();
        CQzCtrl ctrl;
        // Entry 2 belongs to m_devices[1], which has to be on for the two device cases to be
        // examined.
        ctrl.m_devices[1].enabled = true;
        const CQzCtrl before = ctrl;
        EXPECT_FALSE(ctrl.SetFromInstrument(image.bytes.data())) << c.what;
        EXPECT_TRUE(SameState(ctrl, before)) << c.what;
    }
    // A device that is off is not taken, so its entry does not matter.
    ReceivedImage image;
    image.Entry(1, 1120, 9);
    image.Seal();
    CQzCtrl ctrl;
    EXPECT_TRUE(ctrl.SetFromInstrument(image.bytes.data()));
}

// A good block goes in first, so the loop shows that a refused block leaves the previously
// accepted one in place. The bad ones differ in checksum, id and stated size.
TEST(CQzCtrl, HardwareBlockNeedsAGoodChecksum)
{
    CQzCtrl ctrl;
    auto hw = RecordBuilder(0x05).TotalSize(48).Build();
    EXPECT_TRUE(ctrl.SetHardwareConfig(hw.data()));
    EXPECT_EQ(std::memcmp(ctrl.GetHardwareConfig().data(), hw.data(), 48), 0);
    for (auto bad : {RecordBuilder(0x05).TotalSize(48).BadChecksum().Build(), RecordBuilder(0xFD).TotalSize(48).Build(),
                     RecordBuilder(0x05).TotalSize(50).Build()}) {
        EXPECT_FALSE(ctrl.SetHardwareConfig(bad.data()));
        EXPECT_EQ(std::memcmp(ctrl.GetHardwareConfig().data(), hw.data(), 48), 0);
    }
}
