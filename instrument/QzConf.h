#pragma once

#include "instrument/ConfigTypes.h"
#include "instrument/DataStructure.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class Clock;
}

namespace instrument {

// The configuration blocks, byte for byte in the instrument's layout.
constexpr size_t kHardwareConfigSize = 48;
constexpr size_t kHeadConfigSize = 224;
constexpr size_t kExtHeadConfigSize = 96;
constexpr size_t kUserConfigSize = 512;
using HardwareConfigBlock = std::array<uint8_t, kHardwareConfigSize>;
using HeadConfigBlock = std::array<uint8_t, kHeadConfigSize>;
using ExtHeadConfigBlock = std::array<uint8_t, kExtHeadConfigSize>;
using UserConfigBlock = std::array<uint8_t, kUserConfigSize>;
static_assert(sizeof(HardwareConfigBlock) == 48 && sizeof(HeadConfigBlock) == 224 && sizeof(ExtHeadConfigBlock) == 96 &&
              sizeof(UserConfigBlock) == 512);

// Block ids (byte 1 of each block).
constexpr uint8_t kHardwareConfigId = kIdHardwareConfig;
constexpr uint8_t kHardwareConfigAltId = kIdAltHardwareConfig;
constexpr uint8_t kHeadConfigId = kIdHeadConfig;
constexpr uint8_t kExtHeadConfigId = kIdExtHeadConfig;
constexpr uint8_t kUserConfigId = kIdUserConfig;

constexpr int kSoundSpeedTableEntries = 90;

// True when `block` (of `size` bytes) starts A5 id with a size field of
// size/2 words and, when `checkChecksum`, ends with the checksum of the words
// before it.
bool IsConfigBlock(const uint8_t* block, size_t size, uint8_t id, bool checkChecksum);
// Writes the checksum of the block's words before its last one into that one.
void SealConfigBlock(uint8_t* block, size_t size);

// A fixed text field as text: its bytes up to the first zero.
std::string FixedText(const uint8_t* field, size_t size);

// The PC's local date and time as a BcdClock; all 0x99 when it cannot be
// converted.
void LocalTimeToBcdClock(uint8_t clock[6], const platform::Clock& pcClock);

// The serial test behind type 3 in the detection: the first n characters
// (up to a zero byte) contain "T-Wrenk", or start with 'N' and a digit.
bool IsSpecialWaveSerial(const char* text, size_t n);

// An instrument's configuration: the type and the four blocks. Copied by value.
// Fields are little-endian words at byte offsets inside the blocks; the
// accessors by offset throw std::out_of_range for a field outside its block.
class CQzConf {
public:
    CQzConf();
    virtual ~CQzConf() = default;
    CQzConf(const CQzConf&) = default;
    CQzConf& operator=(const CQzConf&) = default;

    int32_t GetInstrumentType() const { return m_instrumentType; }
    void SetInstrumentType(int32_t type) { m_instrumentType = type; }
    // Non-zero: the block setters test checksums.
    int32_t GetChecksumChecking() const { return m_checksumChecking; }
    void SetChecksumChecking(int32_t on) { m_checksumChecking = on; }
    // The plan's extended-range pulse switch, compared with the probe variant.
    int32_t GetProbeFlag() const { return m_probeFlag; }
    void SetProbeFlag(int32_t flag) { m_probeFlag = flag; }

    // Raw blocks, for owners that read or write them as bytes.
    HardwareConfigBlock& Hardware() { return m_hardware; }
    const HardwareConfigBlock& Hardware() const { return m_hardware; }
    HeadConfigBlock& Head() { return m_head; }
    const HeadConfigBlock& Head() const { return m_head; }
    ExtHeadConfigBlock& ExtHead() { return m_extHead; }
    const ExtHeadConfigBlock& ExtHead() const { return m_extHead; }
    UserConfigBlock& User() { return m_user; }
    const UserConfigBlock& User() const { return m_user; }

    // Words and bits by byte offset. Setters store the low 16 bits, so
    // negative values land as two's complement.
    uint16_t GetHardwareWord(size_t offset) const;
    uint16_t GetHeadWord(size_t offset) const;
    void SetHeadWord(size_t offset, int32_t value);
    uint16_t GetUserWord(size_t offset) const;
    int16_t GetUserShort(size_t offset) const { return static_cast<int16_t>(GetUserWord(offset)); }
    void SetUserWord(size_t offset, int32_t value);
    uint32_t GetUserDword(size_t offset) const;
    void SetUserDword(size_t offset, uint32_t value);
    bool GetUserBit(size_t offset, int bit) const { return (GetUserWord(offset) >> bit) & 1; }
    void SetUserBit(size_t offset, int bit, bool on);

    // Fresh checksums in the blocks' last words.
    void SealHardwareBlock() { SealConfigBlock(m_hardware.data(), m_hardware.size()); }
    void SealHeadBlock() { SealConfigBlock(m_head.data(), m_head.size()); }
    void SealExtHeadBlock() { SealConfigBlock(m_extHead.data(), m_extHead.size()); }
    void SealUserBlock() { SealConfigBlock(m_user.data(), m_user.size()); }

    // Block setters: 1 on success, 0 on refusal. A refusal changes nothing.
    // Hardware, head and user blocks together; the type is derived after.
    int SetConfiguration(const uint8_t* hardware, const uint8_t* head, const uint8_t* user);
    // Id 5 or 0xFD; the type is derived again when a head block is present.
    int SetHardwareConfig(const uint8_t* hardware);
    int SetHeadConfig(const uint8_t* head);
    int SetExtHeadConfig(const uint8_t* extHead);
    int SetUserConfig(const uint8_t* user);

    // Hardware block.
    std::string GetHardwareSerial() const;
    std::string GetLoggerId() const;
    std::string GetLoggerFirmwareVersion() const;
    int GetImuModel() const { return HardwareBit(18, 14); }
    int IsSdCardWriteProtected() const { return HardwareBit(18, 9); }
    int IsSdCardInserted() const { return HardwareBit(18, 10); }
    int IsSdCardReady() const { return HardwareBit(18, 11); }
    int IsSdhcCard() const { return HardwareBit(18, 12); }
    int IsSdCardSupported() const { return HardwareBit(18, 13); }
    bool HasInductiveModem() const;
    bool HasLogger() const;
    int16_t GetAnalogInput1A1() const { return static_cast<int16_t>(GetHardwareWord(20)); }
    uint16_t GetInternalCodeVersion() const { return GetHardwareWord(22); }
    uint16_t GetHardwareRevision() const { return GetHardwareWord(24); }
    uint64_t GetRecorderSize() const;
    int IsHighVelocityRange() const { return HardwareBit(28, 0); }
    // 1 battery, 2 12 V, 0 5 V.
    int GetPowerOutput() const;
    int HasAnalogInputCalibration() const { return HardwareBit(28, 3); }
    int16_t GetAnalogInput1A0() const { return static_cast<int16_t>(GetHardwareWord(32)); }
    int GetSyncDataOutDelay() const { return m_hardware[34]; }
    int GetSyncPowerDownDelay() const { return m_hardware[35]; }
    int16_t GetAnalogInput2A1() const { return static_cast<int16_t>(GetHardwareWord(36)); }
    int16_t GetAnalogInput2A0() const { return static_cast<int16_t>(GetHardwareWord(38)); }
    int GetSerialOutputDelay() const { return GetHardwareWord(40) & 0x0FFF; }
    int GetNumberOfResends() const { return GetHardwareWord(40) >> 12; }
    std::string GetFirmwareVersionString() const;
    double GetFirmwareVersion() const;
    std::string GetFirmwareVersionDisplay() const;
    bool HasSurfaceTracking() const;
    // Serial "ZT4Q" with 'P' next: a second-generation profiler.
    bool IsSecondGenerationProfiler() const;

    // Head block.
    bool HasPressureSensor() const { return GetHeadWord(4) & 0x0001; }
    bool HasCompass() const { return GetHeadWord(4) & 0x0002; }
    bool HasTiltSensor() const { return GetHeadWord(4) & 0x0004; }
    bool HasImu() const { return GetHeadWord(4) & 0x0100; }
    // kHz; a head that says 200 runs at 190. The block is not rewritten.
    int GetHeadFrequency() const;
    std::string GetHeadSerial() const;
    uint16_t GetNumberOfBeams() const { return GetHeadWord(220); }
    // Beam slant angle in degrees, 20 or 25.
    double GetBeamAngle() const;
    // Sets the program-wide BeamAngle from this head (an opened data file's
    // head decides the geometry of its conversions); returns it.
    double ApplyBeamAngle() const;

    // User block, each word at the offset in its name.
    uint16_t GetUserWord4() const { return GetUserWord(4); }
    uint16_t GetUserWord6() const { return GetUserWord(6); }
    uint16_t GetUserWord8() const { return GetUserWord(8); }
    uint16_t GetUserWord10() const { return GetUserWord(10); }
    uint16_t GetUserWord12() const { return GetUserWord(12); }
    uint16_t GetUserWord20() const { return GetUserWord(20); }
    uint16_t GetUserWord22() const { return GetUserWord(22); }
    uint16_t GetUserWord24() const { return GetUserWord(24); }
    uint16_t GetUserWord26() const { return GetUserWord(26); }
    uint16_t GetUserWord28() const { return GetUserWord(28); }
    uint16_t GetUserWord30() const { return GetUserWord(30); }
    uint16_t GetUserWord34() const { return GetUserWord(34); }
    uint16_t GetUserWord36() const { return GetUserWord(36); }
    uint32_t GetUserDword54() const { return GetUserDword(54); }
    uint16_t GetUserWord62() const { return GetUserWord(62); }
    uint16_t GetUserWord64() const { return GetUserWord(64); }
    uint16_t GetUserWord66() const { return GetUserWord(66); }
    uint16_t GetUserWord376() const { return GetUserWord(376); }
    uint16_t GetUserWord378() const { return GetUserWord(378); }
    uint16_t GetUserWord436() const { return GetUserWord(436); }
    uint16_t GetUserWord438() const { return GetUserWord(438); }
    uint16_t GetUserWord440() const { return GetUserWord(440); }
    uint16_t GetUserWord442() const { return GetUserWord(442); }
    uint16_t GetUserWord444() const { return GetUserWord(444); }
    uint16_t GetUserWord446() const { return GetUserWord(446); }
    uint16_t GetUserWord448() const { return GetUserWord(448); }
    uint16_t GetUserWord450() const { return GetUserWord(450); }
    uint16_t GetUserWord452() const { return GetUserWord(452); }
    uint16_t GetUserWord454() const { return GetUserWord(454); }
    uint16_t GetUserWord456() const { return GetUserWord(456); }
    uint16_t GetUserWord458() const { return GetUserWord(458); }
    uint16_t GetUserWord460() const { return GetUserWord(460); }
    uint16_t GetUserWord462() const { return GetUserWord(462); }
    uint16_t GetUserWord468() const { return GetUserWord(468); }
    uint16_t GetUserWord470() const { return GetUserWord(470); }
    uint16_t GetUserWord472() const { return GetUserWord(472); }
    uint16_t GetUserWord474() const { return GetUserWord(474); }
    uint16_t GetUserWord476() const { return GetUserWord(476); }
    uint16_t GetUserWord478() const { return GetUserWord(478); }
    uint16_t GetUserWord480() const { return GetUserWord(480); }
    uint16_t GetUserWord482() const { return GetUserWord(482); }
    uint16_t GetUserWord494() const { return GetUserWord(494); }
    uint16_t GetUserWord496() const { return GetUserWord(496); }
    uint16_t GetUserWord498() const { return GetUserWord(498); }
    uint16_t GetUserWord500() const { return GetUserWord(500); }
    uint16_t GetUserWord502() const { return GetUserWord(502); }
    uint16_t GetUserWord504() const { return GetUserWord(504); }
    uint16_t GetUserWord506() const { return GetUserWord(506); }
    uint16_t GetUserWord508() const { return GetUserWord(508); }
    uint16_t GetStartCommand() const { return GetUserWord(464); }
    uint16_t GetCrcDownloadFlags() const { return GetUserWord(466); }
    // The words at 468, 470, 472 and 474.
    void GetUserWords468(uint16_t out[4]) const;
    std::string GetDeploymentName() const { return FixedText(&m_user[40], 6); }
    std::string GetComments() const { return FixedText(&m_user[256], 80); }

    // User-block setters. Those returning bool refuse (false, block unchanged)
    // a value that does not fit its word or a zero divisor from the block.
    void SetStartTime(double oleDate);
    bool SetSoundSpeed(double metresPerSecond);
    bool SetSalinity(double salinity);
    void UpdateSoundSpeedTable();
    bool SetUserWord438Thousandths(double value);
    bool SetUserWord438Percent(int percent);
    bool SetUserWord444Scaled(double value);
    bool SetUserWord452Scaled(double value);
    // Kinds of analog inputs 1 and 2 from the assignment word (0 = none).
    void GetAnalogInputs(int& kind1, int& kind2) const;
    // The plan's two analog input settings into the assignment word.
    void SetAnalogInputs(int setting1, int setting2);

    // Defaults and detection. The default user block takes its start time
    // from `clock`'s local time; the head block must already be present.
    void SetDefaults(int32_t type, const platform::Clock& clock);
    void SetDefaults(int32_t type);
    void SetUserSystemDefaults();
    // Builds the head block for the object's type; returns its checksum.
    uint16_t MakeDefaultHeadConfig(const std::string& serial, int frequencyKHz, int beams);
    int32_t DetectInstrumentType();

private:
    int HardwareBit(size_t offset, int bit) const { return (GetHardwareWord(offset) >> bit) & 1; }
    // Word 14, halved when bit 5 of byte 24 is set: the divisor of 444 and 452.
    int ScaleDivisor() const;
    bool StoreRounded(size_t offset, double value);

    int32_t m_instrumentType = 0;
    int32_t m_checksumChecking = 1;
    int32_t m_probeFlag = 0;
    HardwareConfigBlock m_hardware{};
    HeadConfigBlock m_head{};
    ExtHeadConfigBlock m_extHead{};
    UserConfigBlock m_user{};
};

} // namespace instrument
