// Drives the wave library's entry points with a burst taken from arbitrary
// bytes: the instrument configuration, processing parameters, burst header
// and samples as they stand (hostile counts included), then every result.
//
// Input: one byte of options (bit 0 velocity-sample bursts, bit 1 the
// processing's limits, bit 2 spectra given by the caller), the three
// records, then samples up to the end.
#include "wavelib/QzWaveBase.h"
#include "wavelib/WaveBurst.h"

#include "tests/fuzz/FuzzFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A cursor over the fuzzer's bytes, which it does not own: `data` must outlive it. `Take` advances
// by at most `Left()`, so `m_pos` stays within `m_size` and the subtraction in `Left` cannot wrap.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Left() const { return m_size - m_pos; }
    // The next record; zeros where the input ends.
    template <class T> T Take()
    {
        // Starting from zeros lets a record be cut short by the end of the input: with 3 bytes
        // left, a four-byte record gets those 3 and a zero. Once nothing is left, the result is
        // all zeros. The raw copy needs `T` to be trivially copyable.
        T value{};
        const size_t n = std::min(sizeof value, Left());
        std::memcpy(&value, m_data + m_pos, n);
        m_pos += n;
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The counterpart of `Input::Take`: it writes the object's bytes as they lie in memory, padding
// included, so a seed fits the record layout of the build that made it.
template <class T> void Append(std::string& seed, const T& value)
{
    seed.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A burst of 1024 samples of a swell of 10 s over 12 m of water.
std::string SwellSeed(uint8_t options, int32_t method)
{
    // The order of the appends from here on must match the order in which `LLVMFuzzerTestOneInput`
    // takes them: options, configuration, parameters, header, samples. A record out of place would
    // shift the fields of those behind it.
    std::string seed(1, static_cast<char>(options));
    WaveInstrumentConfig config{};
    config.pings = 4;
    config.samplingCode = 2;
    config.samples = 1024;
    config.frequency = 600000.0f;
    config.instrumentType = 3;
    // The diagonal of a 3 by 3 matrix; the other entries stay zero.
    config.matrix[0] = config.matrix[4] = config.matrix[8] = 4096;
    config.blanking = 10;
    Append(seed, config);
    WaveProcPar par{};
    par.method = method;
    par.fmin = 0.02f;
    par.fmax = 0.49f;
    par.fmin2 = 0.02f;
    par.fmax2 = 0.99f;
    par.df = 0.01f;
    par.bandWidth1 = par.bandWidth2 = 32;
    par.channelMask = 7;
    par.directionBins = 72;
    Append(seed, par);
    WaveHeader header{};
    header.samples = 1024;
    header.cellDistance = 1000;
    header.cellSize = 100;
    Append(seed, header);
    for (int i = 0; i < 1024; ++i) {
        // One turn takes 20 samples and the amplitude is 0.5. At i = 5 the sine is 1, so the swell
        // is 0.5, the pressure 12.5, `beam1` 0.15, `beam2` -0.1 and `distance1` 11.5: the distance
        // falls as the pressure rises.
        const float swell = 0.5f * std::sin(2.0f * 3.14159265f * static_cast<float>(i) / 20.0f);
        // The same bit picks the record type when the input is read back. If the two tests
        // differed, the samples would be cut at the wrong size.
        if (options & 1) {
            WaveSampleSUV s{};
            s.valid = 1;
            s.velocityU = s.beam1 = 0.3f * swell;
            s.velocityV = s.beam2 = -0.2f * swell;
            s.pressure = 12.0f + swell;
            s.distance1 = s.fourth = 12.0f - swell;
            s.amplitude[0] = s.amplitude[1] = s.amplitude[2] = 120;
            Append(seed, s);
        } else {
            WaveSample s{};
            s.valid = 1;
            s.pressure = 12.0f + swell;
            s.beam1 = 0.3f * swell;
            s.beam2 = -0.2f * swell;
            s.distance1 = s.fourth = 12.0f - swell;
            s.amplitude[0] = s.amplitude[1] = s.amplitude[2] = s.amplitude[3] = 120;
            Append(seed, s);
        }
    }
    return seed;
}

} // namespace

// Each seed pairs an options byte with a method, so that the start already covers plain samples
// (0), SUV samples (1), limits (2) and given spectra (4).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Seed("puv", SwellSeed(0, WaveMethodPuv));
    fuzz::Seed("suv", SwellSeed(1, WaveMethodSuv));
    fuzz::Seed("mlm-limits", SwellSeed(2, WaveMethodMlm));
    fuzz::Seed("surface-spectra", SwellSeed(4, WaveMethodMlmSurface));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The setters take no handle, so the library holds the burst between calls. The reset comes
    // first so that a run depends on its own input and not on the one before it.
    wave::ResetBurst();
    Input in(data, size);
    const uint8_t options = in.Take<uint8_t>();
    const bool suv = options & 1;
    const auto config = in.Take<WaveInstrumentConfig>();
    auto par = in.Take<WaveProcPar>();
    auto header = in.Take<WaveHeader>();
    QZSetInstrumentConfig(&config);
    QZSetProcPar(&par);
    QZSetWaveHeader(&header);
    // More samples than the header holds, up to what the library could take.
    for (int i = 0; i < 4200 && in.Left() > 0; ++i) {
        // The kind of sample is fixed for the whole burst. The last one may be padded with zeros,
        // as the loop goes on while a single byte is left.
        if (suv) {
            auto s = in.Take<WaveSampleSUV>();
            QZSetWaveSampleSUV(&s);
        } else {
            auto s = in.Take<WaveSample>();
            QZSetWaveSample(&s);
        }
    }

    auto pre = std::make_unique<WavePreProcessData>();
    // Options of 2 give 1 here. The limits below are filled in either way; the seeds' pressure of
    // 11.5 to 12.5 lies between them.
    pre->useLimits = (options >> 1) & 1;
    pre->lowerLimit = -1.0f;
    pre->upperLimit = 50.0f;
    if (suv)
        QZPreProcessSUV(0, pre.get());
    else
        QZPreProcess(0, pre.get());
    // Given spectra are handed over before `QZProcess`, so that the processing runs with them in
    // place.
    if (options & 4) {
        WaveSpectraUsed used{};
        // The options byte serves again as selection and counts: 4 gives selection 0 and counts of
        // 4, 255 gives selection 31 and counts of 255. The counts thus stay below the 400 values
        // filled in.
        used.selection = options >> 3;
        used.countLow = used.countHigh = options;
        for (int i = 0; i < 400; ++i)
            used.values[i] = static_cast<float>(i % 17) * 0.01f;
        QZSetSpectraUsed(&used);
        auto given = std::make_unique<WaveSpectrum>();
        given->nf = given->nf2 = options;
        QZSetFourierCoefficientSpectra(given.get());
    }
    QZProcess();
    QZProcessReturnInt();

    // The results are fetched whatever the processing returned, so the getters also run after a
    // burst it could not use.
    WavePar result{};
    QZGetWavePar(&result);
    auto spectrum = std::make_unique<WaveSpectrum>();
    QZGetWaveSpectrum(spectrum.get());
    QZGetDirectionalSpectrum(spectrum.get());
    WaveBandEst band{};
    // The band takes in the seeds' swell, whose 10 s period is 0.1 Hz.
    band.fLow = 0.05f;
    band.fHigh = 0.3f;
    QZGetBandEst(&band);
    WaveMeanCurrent current{};
    // Modes 0 to 2; the seeds' options 0, 1, 2 and 4 give 0, 1, 2 and 1.
    current.mode = options % 3;
    QZGetMeanBurstCurrent(&current);
    // Room for 18000 values. Both calls below get a bare pointer without a size, so the table must
    // be large enough beforehand; the second call reuses it.
    std::vector<float> table(200 * 90);
    QZGetFullWaveDirSpectrum(table.data());
    QZGetFullDirSpectraWithEnergy(table.data());
    WaveScaledSpectrum scaled{};
    QZGetScaledEnergySpec(&scaled);
    WaveScaledSpectra all{};
    QZGetScaledEnergySpecAllType(&all);
    char version[64];
    // The length passed runs from 0 to 63, so it stays below the buffer's size and includes the
    // empty case.
    QZGetQzWaveBaseVer(version, static_cast<int32_t>(options % sizeof version));
    return 0;
}
