/*
 * Collects one wave burst: a header sets the scales and the number of samples, then each sample
 * record fills the next slot until the burst is full. Bad samples take a slot too, so that the
 * later ones keep their place in time. FinishBurst then judges whether the burst is usable, and
 * further samples are ignored until the next header.
 */
#include "records/WaveData.h"

#include "instrument/BcdClock.h"

#include <algorithm>
#include <cmath>

namespace records {

namespace {

constexpr double kCellPositionStep = 0.02288818359375;
constexpr double kSurfaceWindowStep = 0.02390625;
constexpr double kPressureWrap = 65.535;
constexpr size_t kHeaderLength = 57;
constexpr size_t kSampleLength = 22;

// Bursts hold 2048, 1024, 512 or up to 512 samples.
int RoundSampleCount(int n)
{
    // For example 3000 gives 2048, 1500 gives 1024 and 700 gives 512, while 300 stays 300.
    if (n > 2048)
        return 2048;
    if (n > 1024 && n < 2048)
        return 1024;
    if (n > 512 && n < 1024)
        return 512;
    return n;
}

bool IsSampleId(uint8_t id)
{
    return id == instrument::kIdWaveSample || id == instrument::kIdWaveSample24;
}

} // namespace

bool CWaveData::Decode(const base::SYSTEMTIME* overrideTime, const uint8_t* record, size_t available, bool sampleValid)
{
    const RecordView r = RecordView::Framed(record, available, 3);
    if (r.IsEmpty() || (IsSampleId(r.Id()) && !r.Has(kSampleLength)) ||
        (r.Id() == instrument::kIdWaveHeader && !r.Has(kHeaderLength))) {
        // A damaged record still recognisable as a sample uses up its slot as invalid; dropping it
        // would shift the samples after it.
        if (record && available >= 2 && record[0] == instrument::kSync && IsSampleId(record[1]) && !m_finished &&
            !m_valid)
            TakeSample(nullptr);
        return false;
    }
    if (r.Id() == instrument::kIdWaveHeader) {
        DecodeHeader(overrideTime, r);
        return true;
    }
    if (!IsSampleId(r.Id()) || m_finished || m_valid)
        return true;
    TakeSample(sampleValid ? &r : nullptr);
    return true;
}

void CWaveData::DecodeHeader(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    instrument::BcdClockToSystemTime(0, m_recordClock, r.At(4));
    m_time = overrideTime ? *overrideTime : m_recordClock;
    const uint8_t flags = r.U8(56);
    const double cosAngle = std::cos(m_beamAngle * M_PI / 180.0);
    m_numberOfSamples = RoundSampleCount(r.U16(10));
    m_rawCellPosition = r.U16(12);
    // With a raw position of 100, the flag gives 10.0; without it the result is 228.88 less the
    // pressure offset.
    m_cellPosition =
        (flags & 0x40) ? m_rawCellPosition * 0.1 : m_rawCellPosition * 100 * kCellPositionStep - m_pressureOffset;
    m_battery = r.U16(14) * 0.1;
    m_soundSpeed = r.U16(16) * 0.1;
    m_heading = r.U16(18) * 0.1;
    m_pitch = r.S16(20) * 0.1;
    m_roll = r.S16(22) * 0.1;
    // A 16-bit word in steps of 0.001 ends at 65.535, so a flag bit marks values beyond it: raw
    // 1000 with the flag set is 66.535.
    m_minPressure = r.U16(24) * 0.001 + ((flags & 0x04) ? kPressureWrap : 0.0);
    m_maxPressure = r.U16(26) * 0.001 + ((flags & 0x02) ? kPressureWrap : 0.0);
    m_temperature = r.S16(28) * 0.01;
    m_rawCellSize = r.U16(30);
    if (flags & 0x40) {
        m_cellSize = m_rawCellSize * 0.001;
    } else if (!(m_headFrequency > 0.0)) {
        // Without a head frequency there is no cell size, rather than an infinite one.
        m_cellSize = 0.0;
    } else {
        // For a head frequency of 1000 and a raw size of 256 this gives 750 / 15.686 = 47.81,
        // before the slant correction.
        m_cellSize = 750.0 / (m_headFrequency * 4.0 / 255.0) * (m_rawCellSize / 256.0);
        if (m_slantCorrection)
            m_cellSize *= cosAngle;
    }
    m_cellPositionSlant = m_rawCellPosition * kCellPositionStep * cosAngle;
    m_cellPositionPlain = m_rawCellPosition * kCellPositionStep;
    m_surfaceWindow = {r.U16(46) * kSurfaceWindowStep, r.U16(44) * kSurfaceWindowStep};
    m_distanceOffset = r.U16(54) * 0.01;
    for (int i = 0; i < 4; ++i) {
        m_noise[i] = r.U8(32 + i);
        m_furtherWords[i] = r.U16(36 + 2 * i);
    }
    m_timeStep = (flags & 0x01) ? 0.2 : 0.1;

    // A new header discards a burst that was still being filled.
    m_secondFlag = 0;
    m_finished = 0;
    m_valid = 0;
    m_sampleIndex = 0;
    m_invalidCount = 0;
    m_samples.fill(WaveSample{});
    m_expectedSamples = m_numberOfSamples;
}

void CWaveData::TakeSample(const RecordView* r)
{
    // A burst of 0 samples, or samples before any header, have no slot.
    const int slots = std::min<int>(m_expectedSamples, kMaxSamples);
    if (m_sampleIndex < 0 || m_sampleIndex >= slots)
        return;
    WaveSample& s = m_samples[m_sampleIndex];
    if (r) {
        const bool compact = r->Id() == instrument::kIdWaveSample24;
        s.pressure = r->S16(10) * 0.001;
        for (int i = 0; i < 3; ++i) {
            s.velocity[i] = r->S16(12 + 2 * i) * 0.001;
            s.amplitude[i] = r->U8(18 + i);
        }
        s.quality = r->U8(21);
        s.distance1 = r->U16(4) * 0.001 + m_distanceOffset;
        s.distance2 = r->U16(6) * 0.001 + m_distanceOffset;
        s.distance3 = r->U16(16) * 0.001 + m_distanceOffset;
        s.qualityCopy = r->U8(21);
        const auto wired = [](int kind) { return kind == 2 || kind == 3; };
        // Compact records use bytes 8 and 9 for two signed values instead, so their analog input
        // is 0.
        s.analogInput = !compact && (wired(m_analogInput1Kind) || wired(m_analogInput2Kind)) ? r->U16(8) : 0;
        s.extraValue = compact ? r->S16(2) * 0.1 : 0.0;
        s.furtherValues =
            compact ? std::array<double, 2>{r->S8(8) * m_timeStep, r->S8(9) * m_timeStep} : std::array<double, 2>{};
        s.valid = 1;
    } else {
        // Copying the previous slot carries the last good sample through a run of bad ones; the
        // valid mark still tells them apart.
        if (m_repeatInvalid)
            s = m_sampleIndex > 0 ? m_samples[m_sampleIndex - 1] : WaveSample{};
        s.valid = 0;
        ++m_invalidCount;
    }
    ++m_sampleIndex;
    if (m_sampleIndex >= slots)
        FinishBurst();
}

void CWaveData::FinishBurst()
{
    // A second call would count the missing samples again.
    if (m_finished)
        return;
    const int n = std::min<int>(m_expectedSamples, kMaxSamples);
    const int i = m_sampleIndex;
    m_valid = 1;
    if (!m_repeatInvalid) {
        m_invalidCount += std::max(n - i, 0);
        m_finished = 1;
        return;
    }
    if (i < n) {
        // Up to 5 percent missing at the end is filled with the last sample: of 1024, 51 are
        // filled but 52 reject the burst. Integer division makes the limit 0 for bursts under 20
        // samples.
        if (n - i > n * 5 / 100) {
            m_valid = 0;
            m_invalidCount += n - i;
        } else {
            const WaveSample last = i > 0 ? m_samples[i - 1] : WaveSample{};
            for (int k = i; k < n; ++k) {
                m_samples[k] = last;
                m_samples[k].valid = 0;
                ++m_invalidCount;
            }
        }
    }
    // Counts bad and filled samples together: with 1024, 102 are accepted and 103 are not.
    if (m_invalidCount > n * 10 / 100)
        m_valid = 0;
    m_finished = 1;
}

} // namespace records
