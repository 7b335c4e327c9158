#pragma once

#include "base/SystemTime.h"
#include "records/DataRecord.h"
#include "records/RecordView.h"

#include <array>
#include <cstdint>
#include <string>

namespace instrument {
class CQzConf;
}

namespace records {

// One cell of a profile: per beam velocity (m/s), amplitude (counts and dB)
// and correlation (%), and their means over the beams.
struct CellSlot {
    std::array<double, kMaxBeams> velocity{};
    std::array<uint16_t, kMaxBeams> amplitude{};
    std::array<double, kMaxBeams> amplitudeDb{};
    std::array<uint16_t, kMaxBeams> correlation{};
    uint16_t meanAmplitude = 0;
    double meanAmplitudeDb = 0.0;
    uint16_t meanCorrelation = 0;
};

// Everything of a current-profile record that a copy carries.
struct CurrentDataValues {
    // Slots 0-127 hold the cells; slot 128 the per-beam header measurement of 0x2A.
    static constexpr int kSlots = kMaxCells + 1;
    static constexpr int kHeaderSlot = kMaxCells;

    // Configuration, set by the owner before decoding.
    int32_t m_instrumentType = 0;
    int32_t m_nBeams = 3;
    int32_t m_nCells = 1;
    uint8_t m_zCell = 0;
    uint8_t m_highResolution = 0;
    uint8_t m_secondGeneration = 0;
    uint8_t m_headVariant = 0;
    uint8_t m_correlationsPresent = 0;
    int32_t m_coordinateSystem = 0;
    // User word 16, the average interval.
    int32_t m_userWord16 = 1;
    // Vertical blanking: the distance offset of the cells.
    double m_cellDistanceOffset = 1.0;
    double m_cellSize = 1.0;
    double m_velocityScale = 0.001;
    int32_t m_analogInput1Kind = 0;
    int32_t m_analogInput2Kind = 0;
    std::array<int16_t, 9> m_headMatrix{};

    // Decoded values.
    base::SYSTEMTIME m_time{};
    base::SYSTEMTIME m_recordClock{};
    int32_t m_cellsDecoded = 0;
    int32_t m_counterLowByte = 0;
    int32_t m_counter = 0;
    uint16_t m_status = 0;
    uint16_t m_analogValue1 = 0;
    uint16_t m_analogValue2 = 0;
    double m_pressure = 0.0;
    std::array<double, 4> m_beamValues{};
    // Extra values 1 to 6 of 0x28, 0x29 and 0x42; 3 and 4 are the distance
    // (m) and its quality.
    std::array<double, 6> m_extraValues{};
    float m_echoPeak = 0.0f;
    std::array<uint16_t, kMaxBeams> m_noise{};
    std::array<CellSlot, kSlots> m_cells{};
    std::array<uint8_t, kMaxCells> m_cellModes{};
    std::array<double, 4> m_extVelocities{};
    std::array<double, 4> m_extValues{};
    std::array<uint8_t, 4> m_extBytes{};
    uint8_t m_extByte50 = 0;
    int16_t m_extWord51 = 0;
    std::array<double, 3> m_imuVelocity{};
    // Burst counters of the last 0x2B record: bursts seen (backward steps of
    // the ensemble number) and the ensemble number within the burst.
    uint8_t m_hasBurstCounters = 0;
    int32_t m_burstNumber = 0;
    int32_t m_sampleNumber = 0;

    // Averaging of 0x2B and 0x6A.
    uint8_t m_averaging = 0;
    int32_t m_averageCount = 0;
    int32_t m_largestAverageCount = 0;
    std::array<uint8_t, 512> m_cellFlags{};
    std::array<int32_t, kMaxCells> m_maskedCount{};
    std::array<uint32_t, kMaxCells * kMaxBeams> m_amplitudeSum{};
    std::array<uint32_t, kMaxCells * kMaxBeams> m_correlationSum{};
    double m_pressureSum = 0.0;

    uint8_t m_newData = 0;
};

// The current-profile record: velocities, amplitudes and correlations per
// beam and cell, decoded from the instrument's records by id.
class CCurrentData : public CDataRecord, public CurrentDataValues {
public:
    CCurrentData() { Init(); }

    void Init();
    // The configuration members from an instrument's configuration image.
    void Configure(const instrument::CQzConf& conf);
    void ClearProfiles();
    void Copy(const CCurrentData& other) { static_cast<CurrentDataValues&>(*this) = other; }

    // Decodes one framed record of `available` bytes. False when it is no
    // valid record or its cells differ from the expected cells; then only the
    // cells-decoded member changes (back to the expected cells).
    bool Decode(const base::SYSTEMTIME* overrideTime, const uint8_t* record, size_t available);

    void AverageAmplitudes();
    void AverageCorrelations();
    // Closes an open average of 0x2B records as the next ensemble's first
    // record would; nothing when none is open.
    void FinishAverage();

    // A cell prints -9 when its 0x6A mode byte is 1, except cell 0 when
    // cells count from zero.
    bool IsCellMasked(int cell) const;
    // Number of decoded cells that fit the slots.
    int CellCount() const;
    // Horizontal speed (m/s) and direction (degrees) of a decoded cell; 0 in
    // beam coordinates.
    void SpeedDirection(int cell, double& speed, double& direction) const;
    // Printed number and distance (m) of a cell.
    int CellNumber(int cell) const;
    double CellDistance(int cell) const;
    double GetDistance() const { return m_extraValues[2]; }
    int16_t GetDistanceQuality() const { return static_cast<int16_t>(m_extraValues[3]); }

    // Text output; every line ends with "\n".
    std::string FormatVelocityLine(int beam, int burstCounter, int ensembleCounter) const;
    std::string FormatAmplitudeLine(int beam, int burstCounter, int ensembleCounter) const;
    std::string FormatCorrelationLine(int beam, int burstCounter, int ensembleCounter) const;
    std::string FormatProfileLine(int burstCounter, int ensembleCounter) const;
    std::string FormatCsvHeader(const std::string& delimiter) const;
    std::string FormatCsvLine(const std::string& delimiter) const { return FormatCsvHeader(delimiter); }
    std::string FormatSpeedDirectionLine(const std::string& delimiter) const;
    std::string FormatNmeaCells() const;

private:
    bool DecodeRecord(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    void TakeClock(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    double Db(int beam, uint16_t amplitude) const { return (amplitude - m_noise[beam]) * 0.43; }
    void DecodeSinglePoint(const RecordView& r, size_t velocityAt, size_t amplitudeAt);
    void DecodeVelocimeter(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    void StepCounter(uint8_t lowByte);
    // Velocities from `at` (int16 per beam and cell), then the amplitudes and
    // the correlations (one byte per beam and cell each).
    void DecodeCells(const RecordView& r, size_t at, int cells, double scale, bool correlations);
    void AverageOverBeams(bool amplitudes);
    bool DecodeHighResolution(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    bool DecodeEnsemble(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    bool DecodeQuality(const RecordView& r);
    bool DecodeLabProfile(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    std::string FormatBeamLine(int beam, int burstCounter, int ensembleCounter, int what) const;
};

} // namespace records
