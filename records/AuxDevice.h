#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace records {

// Settings of one auxiliary serial device, kept byte for byte as the
// registry stores it.
class AuxDeviceRecord {
public:
    static constexpr size_t kSize = 96;
    static constexpr size_t kPortNameSize = 20;
    // The port page edits everything behind the first 8 bytes.
    static constexpr size_t kSerialPartOffset = 8;

    enum Offset : size_t {
        kType = 0,
        kTimeout = 16,
        kLatencyTimer = 20,
        kCommPort = 48,
        kBaudRate = 68,
        kDataBits = 76,
        kParity = 77,
        kStopBits = 78,
        kFlowCtrl = 79,
        kRtsControl = 80,
    };

    AuxDeviceRecord() { m_bytes.fill(0); }
    // A new device of the given type with the default serial settings.
    static AuxDeviceRecord MakeDefault(int32_t type);

    int32_t GetType() const { return GetI32(kType); }
    void SetType(int32_t v) { SetI32(kType, v); }
    int32_t GetTimeout() const { return GetI32(kTimeout); }
    void SetTimeout(int32_t v) { SetI32(kTimeout, v); }
    int32_t GetLatencyTimer() const { return GetI32(kLatencyTimer); }
    void SetLatencyTimer(int32_t v) { SetI32(kLatencyTimer, v); }
    // Up to 19 characters; the field always keeps a terminator.
    std::string GetCommPort() const;
    void SetCommPort(const std::string& port);
    int32_t GetBaudRate() const { return GetI32(kBaudRate); }
    void SetBaudRate(int32_t v) { SetI32(kBaudRate, v); }
    uint8_t GetDataBits() const { return m_bytes[kDataBits]; }
    void SetDataBits(uint8_t v) { m_bytes[kDataBits] = v; }
    uint8_t GetParity() const { return m_bytes[kParity]; }
    void SetParity(uint8_t v) { m_bytes[kParity] = v; }
    uint8_t GetStopBits() const { return m_bytes[kStopBits]; }
    void SetStopBits(uint8_t v) { m_bytes[kStopBits] = v; }
    uint8_t GetFlowCtrl() const { return m_bytes[kFlowCtrl]; }
    void SetFlowCtrl(uint8_t v) { m_bytes[kFlowCtrl] = v; }
    int32_t GetRtsControl() const { return GetI32(kRtsControl); }
    void SetRtsControl(int32_t v) { SetI32(kRtsControl, v); }

    std::array<uint8_t, kSize>& Bytes() { return m_bytes; }
    const std::array<uint8_t, kSize>& Bytes() const { return m_bytes; }
    bool operator==(const AuxDeviceRecord& other) const { return m_bytes == other.m_bytes; }

private:
    int32_t GetI32(size_t at) const;
    void SetI32(size_t at, int32_t v);

    std::array<uint8_t, kSize> m_bytes;
};
static_assert(sizeof(AuxDeviceRecord) == AuxDeviceRecord::kSize);

// The device types the program knows; slots 3 and 4 are empty.
constexpr int kAuxDeviceTypeCount = 5;
const char* AuxDeviceTypeName(int type);

// The document's list of auxiliary devices: a count and ten records.
struct AuxDeviceList {
    static constexpr int kMaxDevices = 10;

    // The devices held: the count as stored, kept to 0..kMaxDevices, since
    // it comes back from the settings.
    int Count() const;
    // Index of the device of that type, or -1.
    int FindType(int32_t type) const;
    // Appends a default device of the type unless one exists already (each
    // type at most once); index of the new device, or -1.
    int Add(int32_t type);
    // Removes one device; the later ones move down one place.
    void RemoveAt(int index);
    void RemoveAll() { m_count = 0; }

    int32_t m_count = 0;
    std::array<AuxDeviceRecord, kMaxDevices> m_devices{};
};

} // namespace records
