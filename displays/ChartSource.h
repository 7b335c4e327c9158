#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace instrument {
class CQzConf;
}
namespace planning {
class CConfig;
}
namespace records {
class CAnalogInput;
class CCurrentData;
class CSensorData;
class CWaveData;
} // namespace records

namespace displays {

// The chart colours of the document's scheme, each 0xFF over a colour reference.
struct ChartColors {
    static constexpr int kSubsets = 10;
    uint32_t back = 0xFFF3F3F3;
    uint32_t text = 0xFF000000;
    uint32_t area1 = 0xFF808080;
    uint32_t area2 = 0xFFFFFFFF;
    std::array<uint32_t, kSubsets> subsets{0xFF800000, 0xFF0000FF, 0xFF008000, 0xFFFF00FF, 0xFFFFFF00,
                                           0xFF00FFFF, 0xFF000080, 0xFF008000, 0xFF800000, 0xFF800080};
};

// What the analog sweep shows of one input besides its converter.
struct AnalogDisplay {
    std::string label;
    std::string unit;
    double min = 0.0;
    double max = 65535.0;
};

// What the chart views read of the document, and the one setting they write
// back. The document's copies are read on the window's thread only.
class CChartSource {
public:
    virtual ~CChartSource() = default;

    virtual const planning::CConfig& Plan() const = 0;
    // The configuration image of the instrument link (its start command).
    virtual const instrument::CQzConf& LinkConf() const = 0;
    virtual const records::CCurrentData& CurrentData() const = 0;
    virtual const records::CSensorData& SensorData() const = 0;
    virtual const records::CWaveData& WaveData() const = 0;
    // The copies of the newest probe-check (id 3) and range (id 0x42) records.
    virtual std::span<const uint8_t> ProbeCheckRecord() const = 0;
    virtual std::span<const uint8_t> RangeRecord() const = 0;

    virtual const records::CAnalogInput& AnalogInput(int input) const = 0; // 0 or 1
    virtual AnalogDisplay AnalogScaling(int input) const = 0;
    virtual ChartColors Colors() const = 0;
    virtual std::string MessageFontFace() const = 0;

    virtual bool IsCollecting() const = 0;
    virtual bool IsPlayingBack() const = 0;
    virtual bool IsModemCallPending() const = 0;
    virtual bool DistanceOption() const = 0; // "dist": the Distance and Range profile tabs
    virtual bool BrenkOption() const = 0;    // "brenk": drawing style 6 of the sweeps

    // Seconds ("TimeSpan") and days ("HistoryTimeSpan").
    virtual int ChartTimeSpan() const = 0;
    virtual void SetChartTimeSpan(int seconds) = 0;
    virtual int HistoryTimeSpan() const = 0;
};

} // namespace displays
