/*
 * Decodes framed instrument records into the cell slots and single values of a CCurrentData.
 * Configure takes the beam count, cell count and velocity scale from the configuration and has to
 * run before Decode, whose length checks rest on them. Decode frames the bytes, DecodeRecord picks
 * the layout by record id, and the helpers fill m_cells. State carries over between calls: noise
 * levels serve later lab profiles, counters extend what a record holds, and in averaging mode the
 * slots hold running sums until FinishAverage divides them.
 */
#include "records/CurrentData.h"

#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "instrument/ConfigTypes.h"
#include "instrument/QzConf.h"

#include <algorithm>
#include <cmath>

namespace records {

namespace {

// The cast cuts toward zero, so half is added away from zero first: 2.5 becomes 3 and -2.5 becomes
// -3.
int RoundHalfAway(double v)
{
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// Bytes a single-point record needs: one beam ends with its amplitude behind
// the velocity, two beams with two amplitudes, three with the amplitude block.
size_t SinglePointLength(int beams, size_t velocityAt, size_t amplitudeAt)
{
    // With velocities at 30 and amplitudes at 36, one beam needs 33 bytes, two need 36 and three
    // need 39.
    return beams == 1 ? velocityAt + 3 : beams == 2 ? velocityAt + 6 : amplitudeAt + 3;
}

} // namespace

void CCurrentData::Init()
{
    // Assigns only the value part of the object, so the arrays and sums are left to ClearProfiles.
    static_cast<CurrentDataValues&>(*this) = CurrentDataValues{};
    ClearProfiles();
}

void CCurrentData::Configure(const instrument::CQzConf& conf)
{
    m_instrumentType = conf.GetInstrumentType();
    const uint16_t options = conf.GetUserWord(68);
    const bool fourBeams = m_instrumentType == instrument::kTypeRavk || m_instrumentType == instrument::kTypeDorvanel ||
                           (m_instrumentType == instrument::kTypeQuorvel && (options & 0x0100));
    // A fourth beam is accepted only for the types above; for the others a stored 4 becomes 3.
    m_nBeams = std::min<int>(conf.GetUserWord(18), fourBeams ? 4 : 3);
    // Taken over without a limit. The profile decoders compare it with kMaxCells, and CellCount
    // clamps what others loop over.
    m_nCells = conf.GetUserWord34();
    m_zCell = (options & 0x8000) ? 1 : 0;
    // The head variant is the high-resolution one.
    m_highResolution = m_headVariant = conf.GetHardwareWord(30) == 0x6767 ? 1 : 0;
    m_secondGeneration = conf.IsSecondGenerationProfiler() ? 1 : 0;
    m_coordinateSystem = conf.GetUserWord(32);
    m_userWord16 = conf.GetUserWord(16);
    // With the bit set, a raw velocity of 1234 means 0.1234, otherwise 1.234.
    m_velocityScale = (conf.GetUserWord(58) & 0x0010) ? 0.0001 : 0.001;
    int kind1 = 0, kind2 = 0;
    conf.GetAnalogInputs(kind1, kind2);
    m_analogInput1Kind = kind1;
    m_analogInput2Kind = kind2;
    // The offsets advance by two bytes, 30, 32, 34 and so on, and the cast restores the sign of
    // each matrix element.
    for (size_t i = 0; i < m_headMatrix.size(); ++i)
        m_headMatrix[i] = static_cast<int16_t>(conf.GetHeadWord(30 + 2 * i));
}

// Also sets the averaging count and the sample counter to zero, so the next record starts a new
// average. The noise levels and m_counterLowByte are kept.
void CCurrentData::ClearProfiles()
{
    m_cells.fill(CellSlot{});
    m_cellFlags.fill(0);
    m_cellModes.fill(0);
    m_maskedCount.fill(0);
    m_amplitudeSum.fill(0);
    m_correlationSum.fill(0);
    m_pressure = 0.0;
    m_pressureSum = 0.0;
    m_counter = 0;
    m_averageCount = 0;
}

void CCurrentData::AverageAmplitudes()
{
    AverageOverBeams(true);
}

void CCurrentData::AverageCorrelations()
{
    AverageOverBeams(false);
}

void CCurrentData::AverageOverBeams(bool amplitudes)
{
    // Without beams there is nothing to average, and the divisions below would be by zero.
    const int beams = std::clamp<int>(m_nBeams, 0, kMaxBeams);
    if (beams == 0)
        return;
    for (int c = 0; c < CellCount(); ++c) {
        CellSlot& s = m_cells[c];
        int sum = 0;
        double db = 0.0;
        for (int b = 0; b < beams; ++b) {
            sum += amplitudes ? s.amplitude[b] : s.correlation[b];
            db += s.amplitudeDb[b];
        }
        if (amplitudes) {
            // Integer division drops the fraction: 100, 101 and 101 give 302 / 3 = 100. The dB
            // mean keeps its fraction.
            s.meanAmplitude = static_cast<uint16_t>(sum / beams);
            s.meanAmplitudeDb = db / beams;
        } else {
            s.meanCorrelation = static_cast<uint16_t>(sum / beams);
        }
    }
}

int CCurrentData::CellCount() const
{
    // After a failed decode m_cellsDecoded holds the configured count, which may lie outside the
    // slots, so it is limited here.
    return std::clamp<int>(m_cellsDecoded, 0, kMaxCells);
}

// Returns true and sets m_newData when the record was accepted. On failure m_newData is left as it
// was, so a caller has to look at the result.
bool CCurrentData::Decode(const base::SYSTEMTIME* overrideTime, const uint8_t* record, size_t available)
{
    const RecordView r = RecordView::Framed(record, available, m_nBeams);
    // A configuration outside the slots decodes nothing.
    const bool configured = m_nBeams >= 1 && m_nBeams <= kMaxBeams;
    // The order matters: DecodeRecord uses the beam count as a loop bound and in its length
    // checks, so it may run only after the count has been checked.
    if (r.IsEmpty() || !configured || !DecodeRecord(overrideTime, r)) {
        m_cellsDecoded = m_nCells;
        return false;
    }
    m_newData = 1;
    return true;
}

void CCurrentData::TakeClock(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    // The record's own clock is kept in m_recordClock even when the caller's time takes precedence
    // for m_time.
    instrument::BcdClockToSystemTime(0, m_recordClock, r.At(4));
    m_time = overrideTime ? *overrideTime : m_recordClock;
}

void CCurrentData::StepCounter(uint8_t lowByte)
{
    // An 8-bit sample counter extended by counting its wraps.
    int upper = m_counter / 256;
    // A byte smaller than the last one means a wrap: after 511 (1 * 256 + 255) a byte of 0 gives 2
    // * 256 = 512. An equal byte leaves the counter unchanged. The upper part restarts at 0 after
    // 65535.
    if (lowByte < m_counterLowByte)
        upper = upper >= 65535 ? 0 : upper + 1;
    m_counter = upper * 256 + lowByte;
    m_counterLowByte = lowByte;
}

// Fills slot 0 from a record with a single cell. The caller has already checked the length with
// SinglePointLength for the same two offsets.
void CCurrentData::DecodeSinglePoint(const RecordView& r, size_t velocityAt, size_t amplitudeAt)
{
    // amplitudeAt is where the amplitudes of three beams start.
    CellSlot& s = m_cells[0];
    m_cellsDecoded = 1;
    const double v = m_velocityScale;
    s.velocity[0] = r.S16(velocityAt) * v;
    int beams = 1;
    if (m_nBeams == 1) {
        s.amplitude[0] = r.U8(velocityAt + 2);
    } else if (m_nBeams == 2) {
        s.velocity[1] = r.S16(velocityAt + 2) * v;
        s.amplitude[0] = r.U8(velocityAt + 4);
        s.amplitude[1] = r.U8(velocityAt + 5);
        beams = 2;
    } else {
        s.velocity[1] = r.S16(velocityAt + 2) * v;
        s.velocity[2] = r.S16(velocityAt + 4) * v;
        for (int b = 0; b < 3; ++b)
            s.amplitude[b] = r.U8(amplitudeAt + b);
        beams = 3;
    }
    // Only the beams read above get a dB value.
    for (int b = 0; b < beams; ++b)
        s.amplitudeDb[b] = Db(b, s.amplitude[b]);
    m_status = r.U16(10);
    m_pressure = r.Pressure();
    AverageAmplitudes();
}

// Takes no clock from the record: without an override m_time keeps its earlier value. The counter
// comes from a single byte and is extended by StepCounter.
void CCurrentData::DecodeVelocimeter(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    if (overrideTime)
        m_time = *overrideTime;
    StepCounter(r.U8(3));
    m_cellsDecoded = 1;
    CellSlot& s = m_cells[0];
    const double v = m_velocityScale;
    s.velocity[0] = r.S16(10) * v;
    int beams = 1;
    if (m_nBeams == 1) {
        s.amplitude[0] = r.U8(12);
        s.correlation[0] = r.U8(13);
    } else if (m_nBeams == 2) {
        s.velocity[1] = r.S16(12) * v;
        s.amplitude[0] = r.U8(14);
        s.amplitude[1] = r.U8(15);
        s.correlation[0] = r.U8(16);
        s.correlation[1] = r.U8(17);
        beams = 2;
    } else {
        s.velocity[1] = r.S16(12) * v;
        s.velocity[2] = r.S16(14) * v;
        for (int b = 0; b < 3; ++b) {
            s.amplitude[b] = r.U8(16 + b);
            s.correlation[b] = r.U8(19 + b);
        }
        beams = 3;
    }
    for (int b = 0; b < beams; ++b)
        s.amplitudeDb[b] = Db(b, s.amplitude[b]);
    // The pressure has 24 bits, the top byte at 4 and the lower word at 6, in thousandths: a top
    // byte of 1 with a zero word gives 65.536.
    m_pressure = (r.U8(4) * 65536.0 + r.U16(6)) * 0.001;
    m_status = 0;
    m_analogValue1 = m_analogInput1Kind == 2 ? r.U16(8) : 0;
    // The second analog value is split over two separate bytes, the high one at 5 and the low one
    // at 2. An input of another kind reads as 0.
    m_analogValue2 = m_analogInput2Kind == 2 ? static_cast<uint16_t>(r.U8(5) * 256 + r.U8(2)) : 0;
    AverageAmplitudes();
    AverageCorrelations();
}

// Reads blocks ordered by beam and then cell: all velocities as 16-bit values, then all amplitudes
// as bytes, then the correlations if present. With 3 beams, 10 cells and a start at 118, beam 1
// cell 2 has k = 12, so its velocity is at 118 + 24 = 142 and its amplitude at 118 + 60 + 12 =
// 190. The caller checks the length and that the cells fit the slots.
void CCurrentData::DecodeCells(const RecordView& r, size_t at, int cells, double scale, bool correlations)
{
    const int beams = m_nBeams;
    const size_t bc = static_cast<size_t>(beams) * cells;
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            const size_t k = static_cast<size_t>(b) * cells + c;
            CellSlot& s = m_cells[c];
            s.velocity[b] = r.S16(at + 2 * k) * scale;
            s.amplitude[b] = r.U8(at + 2 * bc + k);
            s.amplitudeDb[b] = Db(b, s.amplitude[b]);
            if (correlations)
                s.correlation[b] = r.U8(at + 3 * bc + k);
        }
    }
    m_cellsDecoded = cells;
}

// Returns false if a record is too short or doesn't match the configured cells. Each layout makes
// this check before it writes a member, so a refused record leaves the earlier values in place.
bool CCurrentData::DecodeRecord(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    const int beams = m_nBeams;
    const uint8_t id = r.Id();
    // Cells implied by the length of the profile ids.
    const int sizeCells = instrument::CellsFromRecordSize(id, static_cast<int>(r.Length()), beams);
    const auto profileFits = [&](size_t header, size_t perBeamCell) {
        // The cell count derived from the length must equal the configured one. Its range is
        // tested before it enters the unsigned product. A header of 120 and 3 bytes per cell, for
        // 3 beams with 10 cells, needs 120 + 90 = 210 bytes.
        return sizeCells == m_nCells && sizeCells >= 0 && sizeCells <= kMaxCells &&
               r.Has(header + perBeamCell * static_cast<size_t>(beams) * sizeCells);
    };

    switch (id) {
    case 0x01:
    case 0x70:
    case 0x80:
        if (!r.Has(SinglePointLength(beams, 30, 36)))
            return false;
        TakeClock(overrideTime, r);
        DecodeSinglePoint(r, 30, 36);
        return true;
    case 0x81:
        if (!r.Has(SinglePointLength(beams, 40, 46)))
            return false;
        TakeClock(overrideTime, r);
        // This record carries a 16-bit counter of its own, so no wraps need counting.
        m_counter = r.U16(32);
        DecodeSinglePoint(r, 40, 46);
        return true;
    case 0x07: {
        const int samples = r.U16(4);
        const int peakBeams = std::min(beams, 3);
        // The length depends on the sample count in the record: 3 beams with 100 samples need 308
        // bytes. A fourth beam is not read.
        if (!r.Has(8 + static_cast<size_t>(peakBeams) * samples))
            return false;
        float peaks[4] = {};
        m_echoPeak = instrument::CombineEchoPeaks(r.At(8), peakBeams, samples, peaks);
        return true;
    }
    case 0x10:
        // Velocities, amplitudes and correlations of one, two or three beams.
        if (!r.Has(beams == 1 ? 14 : beams == 2 ? 18 : 22))
            return false;
        DecodeVelocimeter(overrideTime, r);
        return true;
    case 0x12:
    case 0x50:
    case 0x41: {
        // The noise bytes start two bytes later in record 0x41.
        const size_t at = id == 0x41 ? 14 : 12;
        if (!r.Has(at + 4))
            return false;
        for (int b = 0; b < kMaxBeams; ++b) {
            const uint8_t n = r.U8(at + b);
            // The levels are kept for later records; DecodeLabProfile divides by them, so 0x50
            // never stores a zero.
            m_noise[b] = id == 0x50 ? std::max<uint8_t>(n, 1) : n;
        }
        if (id != 0x41) {
            // These two ids restart the sample count, so the next StepCounter begins from zero;
            // 0x41 leaves it running.
            m_counter = 0;
            m_counterLowByte = 0;
        }
        return true;
    }
    case 0x20:
    case 0x24:
        if (!profileFits(120, 3))
            return false;
        TakeClock(overrideTime, r);
        // Profiles of this kind use a fixed scale of 0.001 instead of the configured one.
        DecodeCells(r, 118, sizeCells, 0.001, false);
        m_pressure = r.Pressure();
        if (id == 0x20 && m_secondGeneration) {
            for (int i = 0; i < 4; ++i) {
                m_extVelocities[i] = r.S16(38 + 2 * i) * 0.001;
                m_extValues[i] = r.S16(30 + 2 * i) * 0.01;
                m_extBytes[i] = r.U8(46 + i);
            }
            m_extByte50 = r.U8(50);
            m_extWord51 = r.S16(51);
        }
        AverageAmplitudes();
        return true;
    case 0x21:
    case 0x28:
        if (!profileFits(32, 3))
            return false;
        TakeClock(overrideTime, r);
        DecodeCells(r, 30, sizeCells, 0.001, false);
        if (id == 0x21) {
            m_pressure = r.Pressure();
        } else {
            // Record 0x28 supplies other values in place of a pressure, so the pressure is cleared
            // lest an older one remain.
            m_pressure = 0.0;
            m_extraValues[2] = r.U16(26) * 0.001;
            m_extraValues[3] = r.U8(24);
        }
        AverageAmplitudes();
        return true;
    case 0x29:
        if (!profileFits(120, 1))
            return false;
        TakeClock(overrideTime, r);
        for (int b = 0; b < beams; ++b) {
            for (int c = 0; c < sizeCells; ++c) {
                CellSlot& s = m_cells[c];
                // This record has amplitudes only, one byte per beam and cell. The slots are
                // reused, so velocities of an earlier record would otherwise stay.
                s.velocity[b] = 0.0;
                s.amplitude[b] = r.U8(118 + static_cast<size_t>(b) * sizeCells + c);
                s.amplitudeDb[b] = Db(b, s.amplitude[b]);
            }
        }
        m_cellsDecoded = sizeCells;
        for (int i = 0; i < 4; ++i)
            m_beamValues[i] = r.U16(30 + 2 * i) * 0.1;
        m_extraValues[1] = r.U16(38) * 0.001;
        m_extraValues[0] = r.U16(40) * 0.001;
        m_pressure = r.Pressure();
        AverageAmplitudes();
        return true;
    case 0x40:
        if (!profileFits(30, 3))
            return false;
        TakeClock(overrideTime, r);
        DecodeCells(r, 28, sizeCells, 0.001, false);
        m_status = r.U16(10);
        AverageAmplitudes();
        return true;
    case 0x2A:
        return DecodeHighResolution(overrideTime, r);
    case 0x2B:
        return DecodeEnsemble(overrideTime, r);
    case 0x42:
        // For this instrument type the record is accepted without reading it.
        if (m_instrumentType == instrument::kTypeRavk)
            return true;
        if (!r.Has(22))
            return false;
        m_pressure = r.U16(10) * 0.001;
        m_extraValues[2] = r.S16(12) * 0.001;
        m_extraValues[3] = r.S16(14);
        m_extraValues[4] = r.U16(18) * 0.001;
        m_extraValues[5] = r.U16(20);
        m_extraValues[1] = r.U16(4) * 0.001;
        return true;
    case 0x51:
        return DecodeLabProfile(overrideTime, r);
    case 0x6A:
        return DecodeQuality(r);
    default:
        // An id without a layout here is accepted too, and the decoded values keep their earlier
        // state.
        return true;
    }
}

bool CCurrentData::DecodeHighResolution(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    const int beams = m_nBeams;
    // The cell count comes from the record itself and not from its length, and it must match the
    // configuration.
    const int cells = r.U8(35);
    const size_t bc = static_cast<size_t>(beams) * cells;
    if (cells != m_nCells || cells > kMaxCells || !r.Has(54 + 4 * bc))
        return false;
    TakeClock(overrideTime, r);
    m_status = r.U16(10);
    double scale = m_velocityScale;
    if (m_secondGeneration) {
        m_cellSize = r.S16(48) * 0.001;
        m_cellDistanceOffset = r.S16(50) * 0.001;
        // For the second generation a bit in the record decides the velocity scale, overriding the
        // configured one.
        scale = (r.U8(25) & 0x02) ? 0.0001 : 0.001;
    }
    CellSlot& header = m_cells[kHeaderSlot];
    // The header has room for three beams: velocities at 36 to 41, amplitudes at 42 to 44 and
    // correlations at 45 to 47. A fourth would read into the neighbouring block.
    const int headerBeams = std::min<int>(r.U8(34), 3);
    for (int b = 0; b < headerBeams; ++b) {
        header.velocity[b] = r.S16(36 + 2 * b) * scale;
        header.amplitude[b] = r.U8(42 + b);
        header.correlation[b] = r.U8(45 + b);
        header.amplitudeDb[b] = Db(b, header.amplitude[b]);
    }
    DecodeCells(r, 54, cells, scale, true);
    m_pressure = r.Pressure();
    AverageAmplitudes();
    AverageCorrelations();
    return true;
}

// Handles one record of an ensemble in two ways. Without averaging it fills the slots like any
// profile; with averaging it adds to running sums, and the slots hold no finished values until
// FinishAverage has run.
bool CCurrentData::DecodeEnsemble(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    const int beams = m_nBeams;
    // The count is split into a low byte at 35 and a high byte at 52: 44 and 1 make 300 cells.
    const int cells = r.U8(35) + 256 * r.U8(52);
    const size_t bc = static_cast<size_t>(beams) * cells;
    if (cells != m_nCells || cells > kMaxCells || !r.Has(54 + 4 * bc))
        return false;
    const int32_t n = static_cast<int32_t>(r.U32(30));
    const double v = m_velocityScale;
    m_cellsDecoded = cells;

    if (!m_averaging) {
        // A sample number below the previous one marks a new burst. In this mode m_counterLowByte
        // counts bursts, not the low byte that StepCounter keeps there.
        if (n < m_counter)
            ++m_counterLowByte;
        m_counter = n;
        m_hasBurstCounters = 1;
        m_burstNumber = m_counterLowByte;
        m_sampleNumber = n;
        TakeClock(overrideTime, r);
        DecodeCells(r, 54, cells, v, true);
        // Replaces the dB values DecodeCells has just set: a raw amplitude of 120 becomes 60 dB.
        for (int c = 0; c < cells; ++c)
            for (int b = 0; b < beams; ++b)
                m_cells[c].amplitudeDb[b] = m_cells[c].amplitude[b] * 0.5; // 0.5 dB steps
        m_pressure = r.Pressure();
        AverageAmplitudes();
        AverageCorrelations();
        return true;
    }

    m_hasBurstCounters = 1;
    m_sampleNumber = n;
    // This record is not added to any sum here. FinishAverage sets the count back to 0, so when
    // the same record is decoded again it passes this test and opens the new average.
    if (n == 1 && m_averageCount > 0) {
        // The first record of the next ensemble closes the average; the
        // caller decodes it again to start the next one.
        FinishAverage();
        return true;
    }
    if (m_averageCount == 0) {
        // Every average starts from empty sums, also when its first record
        // is not number 1, so that a closed average never leaks into the next.
        ClearProfiles();
        m_cellsDecoded = cells;
        // The average bears the time of its first record.
        TakeClock(overrideTime, r);
    }
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            // Record data runs through all cells of one beam first, while the sum arrays keep the
            // beams of one cell together, so the two need different indices.
            const size_t k = static_cast<size_t>(b) * cells + c;
            CellSlot& s = m_cells[c];
            const uint8_t amplitude = r.U8(54 + 2 * bc + k);
            const uint8_t correlation = r.U8(54 + 3 * bc + k);
            // Velocity and dB are summed in the slot itself; amplitude and correlation go to
            // separate integer sums.
            s.velocity[b] += r.S16(54 + 2 * k) * v;
            s.amplitudeDb[b] += amplitude * 0.5;
            m_amplitudeSum[static_cast<size_t>(c) * kMaxBeams + b] += amplitude;
            m_correlationSum[static_cast<size_t>(c) * kMaxBeams + b] += correlation;
        }
    }
    ++m_averageCount;
    m_pressureSum += r.Pressure();
    return true;
}

// Turns the sums into means. Without any record it returns at once, which avoids a division by
// zero and leaves the slots alone.
void CCurrentData::FinishAverage()
{
    const int count = m_averageCount;
    if (count == 0)
        return;
    const int beams = std::clamp<int>(m_nBeams, 0, kMaxBeams);
    const int cells = std::clamp<int>(m_cellsDecoded, 0, kMaxCells);
    for (int c = 0; c < cells; ++c) {
        for (int b = 0; b < beams; ++b) {
            CellSlot& s = m_cells[c];
            const size_t k = static_cast<size_t>(c) * kMaxBeams + b;
            s.velocity[b] /= count;
            s.amplitudeDb[b] /= count;
            // Rounded, not cut: a sum of 301 over 2 records is 150.5 and becomes 151.
            s.amplitude[b] = static_cast<uint16_t>(RoundHalfAway(double(m_amplitudeSum[k]) / count));
            s.correlation[b] = static_cast<uint16_t>(RoundHalfAway(double(m_correlationSum[k]) / count));
        }
    }
    m_pressure = m_pressureSum / count;
    m_cellFlags.fill(0);
    m_largestAverageCount = std::max(m_largestAverageCount, count);
    // A count of zero marks the average as closed, and the next record then clears the slots
    // before it adds to them.
    m_averageCount = 0;
    AverageAmplitudes();
    AverageCorrelations();
}

bool CCurrentData::DecodeQuality(const RecordView& r)
{
    const int beams = m_nBeams;
    const int cells = r.U8(13);
    const size_t bc = static_cast<size_t>(beams) * cells;
    // With 3 beams and 10 cells the flags start at 14 + 210 + 60 = 284 and the modes at 294, so
    // the record needs 304 bytes.
    const size_t flagsAt = 14 + 7 * bc + 6 * static_cast<size_t>(cells);
    const size_t modesAt = flagsAt + cells;
    if (cells != m_nCells || cells > kMaxCells || !r.Has(modesAt + cells))
        return false;
    const double v = m_velocityScale;
    // The first record of an average starts from empty sums, as in DecodeEnsemble.
    if (m_averaging && m_averageCount == 0)
        ClearProfiles();
    m_cellsDecoded = cells;
    for (int c = 0; c < cells; ++c) {
        const uint8_t flags = r.U8(flagsAt + c);
        const uint8_t mode = r.U8(modesAt + c);
        if (m_averaging) {
            // Flags are merged, so one raised in a single record stays raised while the average
            // runs.
            m_cellFlags[c] |= flags;
            // While averaging, a cell with mode 1 is only counted as masked and adds nothing to
            // the sums.
            if (mode == 1) {
                ++m_maskedCount[c];
                continue;
            }
        } else {
            m_cellFlags[c] = flags;
            m_cellModes[c] = mode;
        }
        for (int b = 0; b < beams; ++b) {
            const size_t k = static_cast<size_t>(b) * cells + c;
            CellSlot& s = m_cells[c];
            const uint16_t quality = r.U16(14 + 2 * bc + 2 * k);
            const double velocity = r.S16(14 + 2 * k) * v;
            // 0xFFFF is not a measurement and stands for -9 dB; other values are hundredths, so
            // 2500 gives 25 dB.
            const double db = quality == 0xFFFF ? -9.0 : quality * 0.01;
            if (m_averaging) {
                s.velocity[b] += velocity;
                s.amplitudeDb[b] += db;
            } else {
                s.velocity[b] = velocity;
                s.amplitudeDb[b] = db;
            }
        }
    }
    // Counts once for each record, not for each cell.
    if (m_averaging)
        ++m_averageCount;
    return true;
}

bool CCurrentData::DecodeLabProfile(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    const int beams = m_nBeams;
    // Bits 2 to 4 of the byte hold the cell count less one: 0x0C gives 3 + 1 = 4, and the range is
    // 1 to 8. The configured cell count is not consulted.
    const int cells = ((r.U8(2) >> 2) & 0x07) + 1;
    const size_t bc = static_cast<size_t>(beams) * cells;
    if (!r.Has(4 + 4 * bc))
        return false;
    if (overrideTime)
        m_time = *overrideTime;
    StepCounter(r.U8(3));
    DecodeCells(r, 4, cells, m_velocityScale, true);
    // Replaces the dB values from DecodeCells by the ratio to the stored noise: an amplitude of
    // 100 over a noise of 10 gives 20 dB. A noise of 0 counts as 1, which avoids a division by
    // zero.
    for (int c = 0; c < cells; ++c)
        for (int b = 0; b < beams; ++b)
            m_cells[c].amplitudeDb[b] =
                20.0 * std::log10(m_cells[c].amplitude[b] / double(std::max<uint16_t>(m_noise[b], 1)));
    // The status is the whole byte, including the bits that gave the cell count.
    m_status = r.U8(2);
    AverageAmplitudes();
    AverageCorrelations();
    return true;
}

} // namespace records
