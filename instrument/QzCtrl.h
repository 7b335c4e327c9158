#pragma once

#include "instrument/DeviceDefinitions.h"
#include "instrument/QzConf.h"
#include "platform/Clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace instrument {

// The controller's station configuration as the controller keeps it: a header
// of tagged entries and the sub-records they point at.
constexpr size_t kControllerImageSize = 2250;
constexpr size_t kStationRecordSize = 804;
constexpr size_t kDeviceRecordAreaSize = 1031;
using ControllerImage = std::array<uint8_t, kControllerImageSize>;

// A controller in front of the instrument: station texts, two auxiliary
// devices, the image read with "GS" and written with "WS", and the
// controller's own copy of the device definitions.
class CQzCtrl {
public:
    static constexpr int kDevices = 2;
    // Byte offset in the image at which a received image carries its checksum.
    static constexpr size_t kReceivedChecksumOffset = 2248;
    static constexpr size_t kMinImageLength = 1024;

    struct Device {
        bool enabled = false;
        uint8_t setting = 0;
        std::string name;
        uint8_t productId = 0;
    };

    // The clock dates the default image; it must outlive the controller.
    explicit CQzCtrl(const platform::Clock& clock = platform::SystemClock::Instance());
    virtual ~CQzCtrl() = default;
    CQzCtrl(const CQzCtrl&) = default;
    CQzCtrl& operator=(const CQzCtrl&) = default;

    // Builds the default image from the members; the image's clock is the
    // PC's local time.
    bool InitDefaults();
    // Bytes of the image to send: the header, every sub-record an entry
    // places and the closing checksum; at least 1024.
    size_t CalcImageLength() const;
    // Takes a 2250-byte image read from the controller. The image is tested
    // whole first (header tag, checksum, sub-record bounds, the three blocks
    // of the station sub-record); a refused image changes nothing.
    bool SetFromInstrument(const uint8_t* image);
    // A hardware block with a good checksum becomes the controller's.
    bool SetHardwareConfig(const uint8_t* hardware);

    const ControllerImage& GetImage() const { return m_image; }
    const std::array<uint8_t, kStationRecordSize>& GetStationRecord() const { return m_station; }
    const std::array<uint8_t, kDeviceRecordAreaSize>& GetDeviceRecord(int index) const
    {
        return m_deviceRecords[index];
    }
    const HardwareConfigBlock& GetHardwareConfig() const { return m_hardware; }
    const HeadConfigBlock& GetHeadConfig() const { return m_head; }
    const UserConfigBlock& GetUserConfig() const { return m_user; }
    CDeviceDefinitions& GetDeviceDefinitions() { return m_definitions; }
    const CDeviceDefinitions& GetDeviceDefinitions() const { return m_definitions; }

    // Station settings and the two devices (index 0 is device 1).
    int32_t m_flag = 1;
    std::string m_stationLabel = "Head ID";
    uint16_t m_stationId = 1;
    uint8_t m_stationByte = 1;
    std::string m_stationName = "Velmora - Ravk";
    Device m_devices[kDevices] = {{false, 2, "AI#1", 0}, {false, 3, "AI#2", 0}};
    uint16_t m_stationValueA = 60;
    int32_t m_value1024 = 1024;
    uint16_t m_stationValueB = 3;
    uint16_t m_stationValueC = 0;

private:
    const platform::Clock* m_clock;
    CDeviceDefinitions m_definitions;
    ControllerImage m_image{};
    std::array<uint8_t, kStationRecordSize> m_station{};
    std::array<uint8_t, kDeviceRecordAreaSize> m_deviceRecords[kDevices]{};
    HardwareConfigBlock m_hardware{};
    HeadConfigBlock m_head{};
    UserConfigBlock m_user{};
};

} // namespace instrument
