#pragma once

#include "records/DataRecord.h"
#include "records/RecordView.h"
#include "base/SystemTime.h"

#include <array>
#include <cstdint>

namespace records {

// One sample of a wave burst.
struct WaveSample {
    double pressure = 0.0;
    std::array<double, 3> velocity{};
    std::array<uint16_t, 3> amplitude{};
    uint16_t quality = 0;
    double distance1 = 0.0;
    double distance2 = 0.0;
    double distance3 = 0.0;
    uint16_t qualityCopy = 0;
    uint16_t analogInput = 0;
    double extraValue = 0.0;
    std::array<double, 2> furtherValues{};
    uint8_t valid = 0;
};

// Everything of a wave burst that a copy carries.
struct WaveValues {
    static constexpr int kMaxSamples = 2048;

    // Configuration, set by the owner before the burst.
    int32_t m_instrumentType = -1;
    int32_t m_samplingMode = 0;
    int32_t m_expectedSamples = 0;
    double m_headFrequency = 0.0;
    double m_beamAngle = 0.0;
    double m_pressureOffset = 0.0;
    int32_t m_analogInput1Kind = 0;
    int32_t m_analogInput2Kind = 0;
    int32_t m_modeWords = 0;
    uint8_t m_slantCorrection = 0;
    // Further settings the data-file reader gives before a run.
    int32_t m_coordinateSystem = 0; // of the samples' velocities: 0 ENU, 1 XYZ, 2 beam
    uint16_t m_userWord66 = 0;
    uint16_t m_userWord440 = 0;
    uint8_t m_secondGeneration = 0;
    // The head's transformation matrix as stored (head block bytes 30-61).
    std::array<int16_t, 16> m_headMatrix{};
    // The plan's derived wave cell size, its blanking (cm) and cell size (m).
    double m_planWaveCellSize = 0.0;
    double m_planBlanking = 0.0;
    double m_planCellSize = 0.0;

    // Burst header values of the last 0x31 record.
    base::SYSTEMTIME m_time{};
    base::SYSTEMTIME m_recordClock{};
    int32_t m_numberOfSamples = 0;
    uint16_t m_rawCellPosition = 0;
    double m_cellPosition = 0.0;
    double m_battery = 0.0;
    double m_soundSpeed = 0.0;
    double m_heading = 0.0;
    double m_pitch = 0.0;
    double m_roll = 0.0;
    double m_minPressure = 0.0;
    double m_maxPressure = 0.0;
    double m_temperature = 0.0;
    uint16_t m_rawCellSize = 0;
    double m_cellSize = 0.0;
    double m_cellPositionSlant = 0.0;
    double m_cellPositionPlain = 0.0;
    std::array<double, 2> m_surfaceWindow{};
    // The surface-tracking window offset (m), added to every sample distance.
    double m_distanceOffset = 0.0;
    std::array<uint8_t, 4> m_noise{};
    std::array<uint16_t, 4> m_furtherWords{};
    // Tilt scale of the samples, s: 0.2 or 0.1.
    double m_timeStep = 0.1;

    // Burst state.
    uint8_t m_repeatInvalid = 0;
    uint8_t m_secondFlag = 0;
    uint8_t m_finished = 0;
    uint8_t m_valid = 0;
    int32_t m_sampleIndex = 0;
    int32_t m_invalidCount = 0;

    std::array<WaveSample, kMaxSamples> m_samples{};
};

// One wave burst: its header and one slot per sample; decides when the burst
// is complete and whether it is valid, repeating the last good sample over
// short gaps.
class CWaveData : public CDataRecord, public WaveValues {
public:
    CWaveData() = default;

    void CopyFrom(const CWaveData& other) { static_cast<WaveValues&>(*this) = other; }

    // Decodes a header (0x31) or a sample (0x30, 0x36). A sample that fails
    // the record checks, or that the caller judges invalid, still takes its
    // slot as an invalid sample, so that later samples keep their places;
    // the result is then false.
    bool Decode(const base::SYSTEMTIME* overrideTime, const uint8_t* record, size_t available, bool sampleValid);
    void FinishBurst();

private:
    void DecodeHeader(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    void TakeSample(const RecordView* r);
};

} // namespace records
