/*
 * Builds, measures and takes over a controller's configuration image: a length word, a tagged
 * header holding a three-entry table, and the sub-records those entries place by word offset and
 * length. InitDefaults writes the public members into the image, while SetFromInstrument goes the
 * other way and tests what it will copy before storing anything. CalcImageLength reads the same
 * table to find where the closing checksum goes. Later changes to the public members reach the
 * image only when InitDefaults runs again, which also discards a received image.
 */
#include "instrument/QzCtrl.h"

#include "base/Codecs.h"
#include "instrument/DataStructure.h"

#include <algorithm>
#include <cstring>

namespace instrument {

namespace {

constexpr uint8_t kHeaderTag[2] = {0x40, 0x53};
constexpr uint8_t kRecordTag[2] = {0x40, 0x43};
constexpr uint16_t kHeaderWords = 99;
// The 98 words summed from byte 2 end at byte 198, and so does the entry table: 54 + 3 * 48 = 198.
// A fourth entry would run over the checksum.
constexpr size_t kHeaderChecksumOffset = 198;
constexpr size_t kEntryCountOffset = 52;
constexpr size_t kEntriesOffset = 54;
constexpr size_t kEntrySize = 48;
constexpr int kEntries = 3; // the station and two devices
constexpr size_t kTextSize = 16;

constexpr uint16_t kStationRecordWords = 402;
constexpr uint16_t kStationRecordOffsetWords = 100;
constexpr uint16_t kDeviceRecordWords = 9;
// Offsets count 16-bit words from the start of the image, and each record follows the one before:
// device 1 starts at 100 + 402 = 502, device 2 at 502 + 9 = 511.
constexpr uint16_t kDeviceRecordOffsetWords[CQzCtrl::kDevices] = {502, 511};

// Where the station sub-record keeps the instrument's blocks.
constexpr size_t kStationHardware = 18;
constexpr size_t kStationHead = 66;
constexpr size_t kStationUser = 290;

size_t EntryAt(int k)
{
    return kEntriesOffset + kEntrySize * k;
}
uint16_t EntryOffsetWords(const uint8_t* image, int k)
{
    return ReadU16(image + EntryAt(k) + 44);
}
uint16_t EntryLengthWords(const uint8_t* image, int k)
{
    return ReadU16(image + EntryAt(k) + 46);
}

// Tag, length in words, clock, station id: the start of every sub-record.
void StartRecord(uint8_t* record, uint16_t words, const uint8_t clock[6], uint16_t stationId)
{
    std::memcpy(record, kRecordTag, 2);
    WriteU16(record + 2, words);
    std::memcpy(record + 4, clock, 6);
    WriteU16(record + 10, stationId);
}

// A sub-record of `words` words placed at `offsetWords` lies inside the image.
bool FitsImage(uint16_t offsetWords, uint16_t words)
{
    return 2 * (static_cast<size_t>(offsetWords) + words) <= kControllerImageSize;
}

} // namespace

CQzCtrl::CQzCtrl(const platform::Clock& clock) : m_clock(&clock)
{
    InitDefaults();
}

bool CQzCtrl::InitDefaults()
{
    m_image.fill(0);
    uint8_t clock[6];
    // Read once, so that the header and the records started below carry the same time.
    LocalTimeToBcdClock(clock, *m_clock);

    m_station.fill(0);
    StartRecord(m_station.data(), kStationRecordWords, clock, m_stationId);
    m_station[12] = m_stationByte;
    SealConfigBlock(m_station.data(), kStationRecordSize);

    // Header and the station's entry; the station sub-record itself stays beside the image.
    std::memcpy(&m_image[2], kHeaderTag, 2);
    WriteU16(&m_image[4], kHeaderWords);
    std::memcpy(&m_image[6], clock, 6);
    WriteU16(&m_image[12], m_stationId);
    base::CopyTextToFixed(&m_image[20], m_stationLabel, kTextSize);
    WriteU16(&m_image[36], m_stationValueA);
    WriteU16(&m_image[38], m_stationValueC);
    WriteU16(&m_image[40], m_stationValueB);
    uint16_t entries = 1;
    uint8_t* station = &m_image[EntryAt(0)];
    const uint8_t stationBytes[6] = {m_stationByte, 0, 1, 1, 0, 0};
    std::memcpy(station, stationBytes, 6);
    base::CopyTextToFixed(station + 6, m_stationName, kTextSize);
    WriteU16(station + 44, kStationRecordOffsetWords);
    WriteU16(station + 46, kStationRecordWords);

    for (int d = 0; d < kDevices; ++d) {
        auto& record = m_deviceRecords[d];
        // Cleared before the test, so a device that is off leaves no old record behind. Its entry
        // in the image stays zero too, and CalcImageLength skips a length of 0.
        record.fill(0);
        Device& device = m_devices[d];
        if (!device.enabled)
            continue;
        StartRecord(record.data(), kDeviceRecordWords, clock, m_stationId);
        record[12] = device.setting;
        SealConfigBlock(record.data(), 2 * kDeviceRecordWords);
        // Device 2 keeps its place behind device 1's even when device 1 is off.
        const uint16_t offset = kDeviceRecordOffsetWords[d];
        std::memcpy(&m_image[2 * offset], record.data(), 2 * kDeviceRecordWords);

        ++entries;
        uint8_t* entry = &m_image[EntryAt(d + 1)];
        entry[0] = device.setting;
        entry[1] = m_stationByte;
        entry[3] = device.productId;
        // An unknown product id puts an empty text into the entry, while device.name keeps what it
        // held.
        std::string name;
        if (const CDeviceDefinition* def = m_definitions.FindByProductId(device.productId)) {
            entry[2] = static_cast<uint8_t>(def->m_manufacturerId);
            entry[4] = static_cast<uint8_t>(def->m_extra[0]);
            entry[5] = static_cast<uint8_t>(def->m_extra[1]);
            device.name = def->m_manufacturerName + " - " + def->m_productName;
            name = device.name;
        }
        base::CopyTextToFixed(entry + 6, name, kTextSize);
        WriteU16(entry + 22, static_cast<uint16_t>(d));
        WriteU16(entry + 44, offset);
        WriteU16(entry + 46, kDeviceRecordWords);
    }
    WriteU16(&m_image[kEntryCountOffset], entries);

    // The order matters: the length is read from the finished entries and their count, the header
    // checksum covers both, and the closing checksum covers the length word and the header with
    // its checksum.
    const size_t length = CalcImageLength();
    WriteU16(&m_image[0], static_cast<uint16_t>(length / 2));
    WriteU16(&m_image[kHeaderChecksumOffset], CalcChecksum(&m_image[2], 98));
    SealConfigBlock(m_image.data(), length);
    return true;
}

size_t CQzCtrl::CalcImageLength() const
{
    // A received image can hold any count; the cap keeps the reads inside the table.
    const int count = std::min<int>(ReadU16(&m_image[kEntryCountOffset]), kEntries);
    size_t words = 0;
    for (int k = 0; k < count; ++k)
        words += EntryLengthWords(m_image.data(), k);
    size_t length = 202 + 2 * words;
    // Whatever the count says, the length reaches past every sub-record an
    // entry places, so that the closing checksum never lands on one.
    for (int k = 0; k < kEntries; ++k) {
        // With only device 2 on, the count is 2 and the sum covers entries 0 and 1: 202 + 2 * 402
        // = 1006. Entry 2 lies at word 511 with 9 words, which lifts the length to 2 * 520 + 2 =
        // 1042.
        const size_t len = EntryLengthWords(m_image.data(), k);
        if (len)
            length = std::max(length, 2 * (EntryOffsetWords(m_image.data(), k) + len) + 2);
    }
    return std::clamp(length, kMinImageLength, kControllerImageSize);
}

bool CQzCtrl::SetFromInstrument(const uint8_t* image)
{
    if (std::memcmp(image + 2, kHeaderTag, 2) != 0)
        return false;
    const uint16_t words = ReadU16(image);
    // The word count includes the checksum word, so one less is summed, and at most 1124 words fit
    // before byte 2248. The checksum is read from that fixed place whatever the count.
    if (words == 0 || 2 * static_cast<size_t>(words - 1) > kReceivedChecksumOffset ||
        CalcChecksum(image, words - 1) != ReadU16(image + kReceivedChecksumOffset))
        return false;

    // The station sub-record must be whole and inside the image, and carry good blocks.
    const uint16_t stationOffset = EntryOffsetWords(image, 0);
    if (EntryLengthWords(image, 0) != kStationRecordWords || !FitsImage(stationOffset, kStationRecordWords))
        return false;
    const uint8_t* station = image + 2 * stationOffset;
    if (!IsConfigBlock(station + kStationHardware, kHardwareConfigSize, kHardwareConfigId, true) ||
        !IsConfigBlock(station + kStationHead, kHeadConfigSize, kHeadConfigId, true) ||
        !IsConfigBlock(station + kStationUser, kUserConfigSize, kUserConfigId, true))
        return false;
    for (int d = 0; d < kDevices; ++d) {
        const uint16_t len = EntryLengthWords(image, d + 1);
        // An enabled device's record must fit the image and its own 1031-byte buffer, so 515 words
        // at most. A device that is off is not tested, because its record is not copied below.
        if (m_devices[d].enabled &&
            (2 * static_cast<size_t>(len) > kDeviceRecordAreaSize || !FitsImage(EntryOffsetWords(image, d + 1), len)))
            return false;
    }

    std::memcpy(m_image.data(), image, kControllerImageSize);
    m_stationLabel = FixedText(image + 20, kTextSize);
    m_stationName = FixedText(image + EntryAt(0) + 6, kTextSize);
    m_stationId = ReadU16(image + 12);
    m_stationByte = image[EntryAt(0)];
    m_stationValueA = ReadU16(image + 36);
    m_stationValueB = ReadU16(image + 40);
    m_stationValueC = ReadU16(image + 38);
    // Name, setting and product id are taken for both devices, on or off; `enabled` is not changed
    // by an image.
    for (int d = 0; d < kDevices; ++d) {
        const uint8_t* entry = image + EntryAt(d + 1);
        m_devices[d].name = FixedText(entry + 6, kTextSize);
        m_devices[d].setting = entry[0];
        m_devices[d].productId = entry[3];
    }

    std::memcpy(m_station.data(), station, kStationRecordSize);
    std::memcpy(m_hardware.data(), station + kStationHardware, kHardwareConfigSize);
    std::memcpy(m_head.data(), station + kStationHead, kHeadConfigSize);
    std::memcpy(m_user.data(), station + kStationUser, kUserConfigSize);
    for (int d = 0; d < kDevices; ++d) {
        if (!m_devices[d].enabled)
            continue;
        // The new record may be shorter than the last one, so the rest of the buffer is cleared.
        m_deviceRecords[d].fill(0);
        std::memcpy(m_deviceRecords[d].data(), image + 2 * EntryOffsetWords(image, d + 1),
                    2 * EntryLengthWords(image, d + 1));
    }
    return true;
}

bool CQzCtrl::SetHardwareConfig(const uint8_t* hardware)
{
    if (!IsConfigBlock(hardware, kHardwareConfigSize, kHardwareConfigId, true))
        return false;
    // Only this copy changes; the hardware bytes inside m_station and m_image stay as they were.
    std::memcpy(m_hardware.data(), hardware, kHardwareConfigSize);
    return true;
}

} // namespace instrument
