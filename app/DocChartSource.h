/*
 * Declares the adapter that lets views read one document without knowing its class. A single
 * object serves two interfaces, CChartSource for the charts and CDataSource for the tables, so the
 * main frame can give the same pointer to the upper and lower pane holders.
 */
#pragma once

#include "displays/ChartSource.h"
#include "displays/DataSource.h"

namespace app {

struct ColorScheme;

class CDeployDoc;

// The document as the chart and data views see it: its record copies, plan,
// colours and settings.
class CDocChartSource final : public displays::CChartSource, public displays::CDataSource {
public:
    // Keeps only a reference, so the document has to outlive this object and any view that still
    // reads through it.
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
    // Writes into the document's settings, so ChartTimeSpan returns the new value at once;
    // redrawing the charts is a separate step.
    void SetChartTimeSpan(int seconds) override;
    int HistoryTimeSpan() const override;

    // ---- the tables and the profile list
    bool IsLinkConfigLoaded() const override;
    const instrument::CQzConf& DocConf() const override;
    int WaveSampleIndex() const override;
    displays::DataViewColors ViewColors() const override;
    platform::LogFont ViewFont() const override;
    void SetViewFont(const platform::LogFont& font) override;
    bool IsDiskRecording() const override;
    displays::RecordingState Recording() const override;
    std::string FileNameText() const override;
    bool HasMemoryCardModule() const override;
    uint64_t MemoryCardCapacity() const override;
    std::string SdCardVersion() const override;
    bool ProdOption() const override;
    bool XOption() const override;
    // Not a plain getter: it has the document make the summary anew on each call before returning
    // it.
    std::string DeploymentSummary() override;

private:
    // Not const, because the setters and DeploymentSummary change the document through it.
    CDeployDoc& m_doc;
};

// The chart colours of a scheme.
displays::ChartColors ChartColorsOf(const ColorScheme& scheme);
// The data-view colours of a scheme.
displays::DataViewColors DataViewColorsOf(const ColorScheme& scheme);

} // namespace app
