/*
 * Serves the data tables, the profile list and their tabbed holder from public members that a test
 * assigns directly. Getters read the members at the call, so a view that asks again sees the
 * change without being rebuilt. Two instrument configurations are kept apart, one for the link and
 * one for the document, and a separate flag tells whether the link's is loaded. The view font is
 * the one setting that travels back: what SetViewFont stores is what ViewFont returns next.
 */
#pragma once

#include "displays/DataSource.h"
#include "instrument/QzConf.h"
#include "planning/Config.h"
#include "records/AnalogInput.h"
#include "records/CurrentData.h"
#include "records/SensorData.h"
#include "records/WaveData.h"

namespace displays::testkit {

// A document for the tables and the profile list: plain members a test sets
// as it likes.
class CFakeDataSource final : public CDataSource {
public:
    static constexpr size_t kStartCommandWord = 464;

    CFakeDataSource()
    {
        plan.Set(planning::kBeams, int16_t{3});
        plan.Set(planning::kCells, int16_t{20});
        // The tables' plan names its coordinate system explicitly; a test overwrites it to get
        // another one.
        plan.Set(planning::kCoordinates, 0);
        plan.Set(planning::kCellSize, 1.0);
        plan.Set(planning::kBlanking, 50.0);
        plan.Set(planning::kSalinity, 35.0);
        SetStartCommand(1);
        current.m_cellsDecoded = 20;
        current.m_nCells = 20;
        font.faceName = "DejaVu Sans";
        // A negative height gives the character size in pixels: a description with -30 ends up as
        // a QFont of pixel size 30.
        font.height = -12;
    }
    // Writes to linkConf only. docConf keeps its own user words, so a test about the document's
    // image must set them there.
    void SetStartCommand(int command) { linkConf.SetUserWord(kStartCommandWord, command); }

    const planning::CConfig& Plan() const override { return plan; }
    const instrument::CQzConf& LinkConf() const override { return linkConf; }
    // Independent of what linkConf holds: writing words into linkConf does not set the flag, a
    // test has to do that as a second step.
    bool IsLinkConfigLoaded() const override { return linkConfigLoaded; }
    const instrument::CQzConf& DocConf() const override { return docConf; }
    const records::CCurrentData& CurrentData() const override { return current; }
    const records::CSensorData& SensorData() const override { return sensor; }
    const records::CWaveData& WaveData() const override { return wave; }
    // Handed out unchecked, so a test can offer -1 or an index past the burst and see how the view
    // copes.
    int WaveSampleIndex() const override { return waveSampleIndex; }
    // Zero selects the first input and anything else the second, here and in AnalogScaling, so
    // record and scaling stay paired.
    const records::CAnalogInput& AnalogInput(int input) const override { return analog[input ? 1 : 0]; }
    AnalogDisplay AnalogScaling(int input) const override { return analogDisplay[input ? 1 : 0]; }
    DataViewColors ViewColors() const override { return colors; }
    platform::LogFont ViewFont() const override { return font; }
    // Stores a copy and tells no view. A test that wants a visible table to change must also call
    // SetViewFont on the view or its holder.
    void SetViewFont(const platform::LogFont& f) override { font = f; }
    bool IsCollecting() const override { return collecting; }
    bool IsPlayingBack() const override { return playingBack; }
    bool IsDiskRecording() const override { return diskRecording; }
    RecordingState Recording() const override { return recording; }
    std::string FileNameText() const override { return fileNameText; }
    bool HasMemoryCardModule() const override { return memoryCard; }
    uint64_t MemoryCardCapacity() const override { return cardCapacity; }
    std::string SdCardVersion() const override { return sdCardVersion; }
    bool ProdOption() const override { return prod; }
    bool XOption() const override { return x; }
    std::string DeploymentSummary() override { return summary; }

    planning::CConfig plan;
    instrument::CQzConf linkConf;
    instrument::CQzConf docConf;
    bool linkConfigLoaded = false;
    records::CCurrentData current;
    records::CSensorData sensor;
    records::CWaveData wave;
    int waveSampleIndex = 0;
    records::CAnalogInput analog[2];
    AnalogDisplay analogDisplay[2] = {{"In1", "V", 0, 5}, {"In2", "mg/l", 0, 10}};
    DataViewColors colors;
    platform::LogFont font;
    bool collecting = true;
    bool playingBack = false;
    bool diskRecording = false;
    RecordingState recording;
    std::string fileNameText;
    bool memoryCard = false;
    uint64_t cardCapacity = 0;
    std::string sdCardVersion = "1.02";
    bool prod = false;
    bool x = false;
    std::string summary;
};

} // namespace displays::testkit
