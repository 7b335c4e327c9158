#pragma once

#include "displays/ChartSource.h"

namespace app {

struct ColorScheme;

class CDeployDoc;

// The document as the chart views see it: its record copies, plan, colours
// and settings.
class CDocChartSource final : public displays::CChartSource {
public:
    explicit CDocChartSource(CDeployDoc& doc) : m_doc(doc) {}

    const planning::CConfig& Plan() const override;
    const instrument::CQzConf& LinkConf() const override;
    const records::CCurrentData& CurrentData() const override;
    const records::CSensorData& SensorData() const override;
    const records::CWaveData& WaveData() const override;
    std::span<const uint8_t> ProbeCheckRecord() const override;
    std::span<const uint8_t> RangeRecord() const override;
    const records::CAnalogInput& AnalogInput(int input) const override;
    displays::AnalogDisplay AnalogScaling(int input) const override;
    displays::ChartColors Colors() const override;
    std::string MessageFontFace() const override;
    bool IsCollecting() const override;
    bool IsPlayingBack() const override;
    bool IsModemCallPending() const override;
    bool DistanceOption() const override;
    bool BrenkOption() const override;
    int ChartTimeSpan() const override;
    void SetChartTimeSpan(int seconds) override;
    int HistoryTimeSpan() const override;

private:
    CDeployDoc& m_doc;
};

// The chart colours of a scheme.
displays::ChartColors ChartColorsOf(const ColorScheme& scheme);

} // namespace app
