/*
 * Answers the chart views' questions about their document from public members, so a test decides
 * what a view sees by assigning to them. The constructor leaves a consistent small plan with
 * matching record counts, and a test changes only what it is about. Each getter reads its member
 * at the moment of the call, so a change made between two calls on the view is there for the next
 * read. Configurations and records go out as references into this object, which therefore has to
 * outlive whoever keeps them.
 */
#pragma once

#include "displays/ChartSource.h"
#include "instrument/QzConf.h"
#include "planning/Config.h"
#include "records/AnalogInput.h"
#include "records/CurrentData.h"
#include "records/SensorData.h"
#include "records/WaveData.h"

#include <vector>

namespace displays::testkit {

// A document for the chart views: plain members a test sets as it likes.
class CFakeChartSource final : public CChartSource {
public:
    // Index of the user word in linkConf that SetStartCommand writes. It has to be the word the
    // code under test reads, or the setting has no effect.
    static constexpr size_t kStartCommandWord = 464;

    CFakeChartSource()
    {
        // The braces pass these values as int16_t or uint16_t instead of int; keep the type when
        // changing a number.
        plan.Set(planning::kBeams, int16_t{3});
        plan.Set(planning::kCells, int16_t{20});
        plan.Set(planning::kCellSize, 0.5);
        plan.Set(planning::kBlanking, 50.0);
        plan.Set(planning::kProfileInterval, uint16_t{1});
        plan.Set(planning::kFrequency, 1000000.0);
        plan.Set(planning::kSalinity, 35.0);
        SetStartCommand(1);
        // Both counts agree with kCells above. Lowering only m_cellsDecoded, say to 4, makes a
        // chart treat cells 4 and up as missing.
        current.m_cellsDecoded = 20;
        current.m_nCells = 20;
    }
    void SetStartCommand(int command) { linkConf.SetUserWord(kStartCommandWord, command); }

    const planning::CConfig& Plan() const override { return plan; }
    const instrument::CQzConf& LinkConf() const override { return linkConf; }
    const records::CCurrentData& CurrentData() const override { return current; }
    const records::CSensorData& SensorData() const override { return sensor; }
    const records::CWaveData& WaveData() const override { return wave; }
    // The span looks into the vector without copying it: a test that grows or replaces probeRecord
    // must fetch the span again.
    std::span<const uint8_t> ProbeCheckRecord() const override { return probeRecord; }
    std::span<const uint8_t> RangeRecord() const override { return rangeRecord; }
    // Any non-zero input selects the second element, so no argument can index past the array.
    const records::CAnalogInput& AnalogInput(int input) const override { return analog[input ? 1 : 0]; }
    AnalogDisplay AnalogScaling(int input) const override { return analogDisplay[input ? 1 : 0]; }
    ChartColors Colors() const override { return colors; }
    std::string MessageFontFace() const override { return "Sans"; }
    bool IsCollecting() const override { return collecting; }
    bool IsPlayingBack() const override { return playingBack; }
    bool IsModemCallPending() const override { return modemCall; }
    bool DistanceOption() const override { return dist; }
    bool BrenkOption() const override { return brenk; }
    int ChartTimeSpan() const override { return timeSpan; }
    void SetChartTimeSpan(int seconds) override { timeSpan = seconds; }
    int HistoryTimeSpan() const override { return historyTimeSpan; }

    planning::CConfig plan;
    instrument::CQzConf linkConf;
    records::CCurrentData current;
    records::CSensorData sensor;
    records::CWaveData wave;
    std::vector<uint8_t> probeRecord;
    std::vector<uint8_t> rangeRecord;
    records::CAnalogInput analog[2];
    // Name and unit differ between the inputs, so a test can tell from the text which one was
    // shown.
    AnalogDisplay analogDisplay[2] = {{"In1", "V", 0, 5}, {"In2", "mg/l", 0, 10}};
    ChartColors colors;
    bool collecting = true;
    bool playingBack = false;
    bool modemCall = false;
    bool dist = false;
    bool brenk = false;
    int timeSpan = 30;
    int historyTimeSpan = 7;
};

} // namespace displays::testkit
