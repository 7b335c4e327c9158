// The C interface: each export forwards to the one burst state.
#include "wavelib/QzWaveBase.h"

#include "wavelib/Directional.h"
#include "wavelib/Intake.h"
#include "wavelib/Results.h"
#include "wavelib/Setup.h"
#include "wavelib/WaveRecords.h"

#include <cstring>

using wave::Burst;
using wave::Load;
using wave::Store;

extern "C" {

// Every export works on the state that Burst() returns, so a call builds on those before it and
// two bursts cannot be prepared side by side. The 0 returned here is fixed and says nothing about
// the configuration.
int32_t QZSetInstrumentConfig(const WaveInstrumentConfig* config)
{
    wave::SetInstrumentConfig(Burst(), config);
    return 0;
}

int32_t QZSetProcPar(WaveProcPar* par)
{
    wave::SetProcPar(Burst(), par);
    return 0;
}

// Returns 1 where the other setters return 0, so a caller cannot test all setters alike.
int32_t QZSetWaveHeader(WaveHeader* header)
{
    wave::SetWaveHeader(Burst(), header);
    return 1;
}

int32_t QZSetWaveSample(WaveSample* sample)
{
    wave::AddSample(Burst(), sample);
    return 0;
}

int32_t QZSetWaveSampleSUV(WaveSampleSUV* sample)
{
    wave::AddSampleSuv(Burst(), sample);
    return 0;
}

// The first argument is ignored. This form and the SUV one differ only in the flag handed to
// PreProcess.
int32_t QZPreProcess(int32_t, WavePreProcessData* data)
{
    wave::PreProcess(Burst(), data, false);
    return 0;
}

int32_t QZPreProcessSUV(int32_t, WavePreProcessData* data)
{
    wave::PreProcess(Burst(), data, true);
    return 0;
}

// This and the two exports below make the same call under different names and pass on its status.
// Calling a second one runs Process again on the same burst.
int32_t QZProcess(void)
{
    return wave::Process(Burst());
}

int32_t QZProcessReturnInt(void)
{
    return wave::Process(Burst());
}

int32_t QZProcessReturnIntLV(void)
{
    return wave::Process(Burst());
}

int32_t QZSetSpectraUsed(const WaveSpectraUsed* spectra)
{
    wave::SetSpectraUsed(Burst(), spectra);
    return 0;
}

// The record is output as well as input: direction and spread are filled in, and a frequency
// without its first two coefficients gets all four marked missing.
int32_t QZSetFourierCoefficientSpectra(WaveSpectrum* spectrum)
{
    wave::SetFourierCoefficients(Burst(), spectrum);
    return 0;
}

int32_t QZGetWavePar(WavePar* par)
{
    wave::GetWavePar(Burst(), par);
    return 0;
}

int32_t QZGetWaveSpectrum(WaveSpectrum* spectrum)
{
    wave::GetWaveSpectrum(Burst(), spectrum);
    return 0;
}

// Passes on the status of GetBandEst, unlike the getters around it, which return a fixed 0.
int32_t QZGetBandEst(WaveBandEst* band)
{
    return wave::GetBandEst(Burst(), band);
}

int32_t QZGetMeanBurstCurrent(WaveMeanCurrent* current)
{
    wave::GetMeanBurstCurrent(Burst(), current);
    return 0;
}

// The caller's record must already hold the Fourier coefficients, since directions are computed
// from it and not from those in the burst.
int32_t QZGetDirectionalSpectrum(WaveSpectrum* spectrum)
{
    wave::DirectionalSpectrum(Burst(), spectrum);
    return 0;
}

// The table needs room for kMaxDirections floats per frequency, even when fewer bins are in use.
// The call also fills the burst's own direction table.
int32_t QZGetFullWaveDirSpectrum(float* table)
{
    wave::FullWaveDirSpectrum(Burst(), table);
    return 0;
}

// Multiplies the direction table left by QZGetFullWaveDirSpectrum, so that export must be called
// first for the same burst. The table layout is the same.
int32_t QZGetFullDirSpectraWithEnergy(float* table)
{
    wave::FullDirSpectraWithEnergy(Burst(), table);
    return 0;
}

int32_t QZGetScaledEnergySpec(WaveScaledSpectrum* spectrum)
{
    wave::GetScaledSpectrum(Burst(), spectrum);
    return 0;
}

int32_t QZGetScaledEnergySpecAllType(WaveScaledSpectra* spectra)
{
    wave::GetScaledSpectraAll(Burst(), spectra);
    return 0;
}

int32_t QZGetQzWaveBaseVer(char* buffer, int32_t length)
{
    wave::CopyVersion(buffer, length);
    return 0;
}

// The LV forms take plain values and pointers in place of a structure, fill a local one and call
// the ordinary export, so both forms share one path and one state.
int32_t QZSetInstrumentConfigLV(int32_t pings, int32_t samplingCode, int32_t samples, float frequency, float slantAngle,
                                int32_t instrumentType, int32_t coordinateSystem, const int16_t* matrix16,
                                int16_t blanking)
{
    WaveInstrumentConfig config{};
    config.pings = pings;
    config.samplingCode = samplingCode;
    config.samples = samples;
    config.frequency = frequency;
    config.slantAngle = slantAngle;
    config.instrumentType = instrumentType;
    config.coordinateSystem = coordinateSystem;
    // The length comes from the structure, so the caller's array must hold at least that many
    // bytes.
    std::memcpy(config.matrix, matrix16, sizeof config.matrix);
    config.blanking = blanking;
    config.options = 0;
    return QZSetInstrumentConfig(&config);
}

// The structure is local and is not copied back, so anything SetProcPar changes in it stays
// invisible to this caller.
int32_t QZSetProcParLV(int32_t method, float fmin, float fmax, float fmin2, float fmax2, float df, float sensorHeight,
                       float declination, int32_t bandWidth1, int32_t bandWidth2, int32_t selection,
                       int32_t channelMask, int32_t directionBins, float pressureOffset, int32_t convention)
{
    WaveProcPar par{};
    par.method = method;
    par.fmin = fmin;
    par.fmax = fmax;
    par.fmin2 = fmin2;
    par.fmax2 = fmax2;
    par.df = df;
    par.sensorHeight = sensorHeight;
    par.declination = declination;
    par.bandWidth1 = bandWidth1;
    par.bandWidth2 = bandWidth2;
    par.selection = selection;
    par.channelMask = channelMask;
    par.directionBins = directionBins;
    par.pressureOffset = pressureOffset;
    // Reduces every nonzero value to 1: a caller's 2 is stored as 1.
    par.convention = convention != 0;
    return QZSetProcPar(&par);
}

int32_t QZSetWaveHeaderLV(uint16_t samples, int16_t cellDistance, float reserved4, float reserved8, float heading,
                          float pitch, float roll, float reserved24, int16_t cellSize, const uint8_t* reserved30to37,
                          int32_t reserved38)
{
    WaveHeader header{};
    header.samples = samples;
    header.cellDistance = cellDistance;
    header.reserved4 = reserved4;
    header.reserved8 = reserved8;
    header.heading = heading;
    header.pitch = pitch;
    header.roll = roll;
    header.reserved24 = reserved24;
    header.cellSize = cellSize;
    // The pointer may be null, which leaves the eight bytes zero. The copy is addressed from the
    // start of the structure because it is laid over a byte range, not assigned to one field.
    if (reserved30to37)
        std::memcpy(reinterpret_cast<uint8_t*>(&header) + offsetof(WaveHeader, reserved30), reserved30to37, 8);
    header.reserved38 = reserved38 != 0;
    header.surfaceOffset = 0;
    // Passes on the 1 that QZSetWaveHeader returns.
    return QZSetWaveHeader(&header);
}

// One call adds one sample. Both arrays are read without a null test: four floats, and eight bytes
// for four 16-bit amplitudes.
int32_t QZSetWaveSampleLV(int32_t valid, float pressure, float distance1, const float* beams4,
                          const uint16_t* amplitudes4)
{
    WaveSample sample{};
    sample.valid = valid != 0;
    sample.pressure = pressure;
    sample.distance1 = distance1;
    sample.beam1 = beams4[0];
    sample.beam2 = beams4[1];
    sample.beam3 = beams4[2];
    sample.fourth = beams4[3];
    std::memcpy(reinterpret_cast<uint8_t*>(&sample) + offsetof(WaveSample, amplitude), amplitudes4, 8);
    return QZSetWaveSample(&sample);
}

int32_t QZPreProcessLV(int32_t unused, float* first4096, float lowerLimit, float upperLimit, int32_t useLimits,
                       int32_t surfaceUsable, int32_t skipSurfaceCleaning, int32_t accepted)
{
    static WavePreProcessData data; // 24 KB: kept off the caller's stack
    // The static buffer keeps the values of the last call, so it is cleared first. It is shared by
    // all callers, so two calls must not overlap.
    std::memset(&data, 0, sizeof data);
    std::memcpy(data.first, first4096, sizeof data.first);
    data.lowerLimit = lowerLimit;
    data.upperLimit = upperLimit;
    data.useLimits = useLimits != 0;
    data.surfaceUsable = surfaceUsable != 0;
    data.skipSurfaceCleaning = skipSurfaceCleaning != 0;
    data.accepted = accepted != 0;
    const int32_t result = QZPreProcess(unused, &data);
    // The array is input and output: it is copied in above, and what PreProcess leaves in it is
    // returned here. It must hold as many floats as data.first.
    std::memcpy(first4096, data.first, sizeof data.first);
    return result;
}

int32_t QZGetWaveParLV(float* tm02, float* tp, float* dirTp, float* sprTp, float* meanDir, float* unidirectivity,
                       float* hm0, float* h3, float* t3, float* h10, float* t10, float* hmax, float* tmax, float* tz,
                       float* meanPressure, int32_t* surfaceFirstScreen, int32_t* surfaceReplaced, int32_t* errorFlags,
                       int32_t* selectionUsed, float* surfaceMean)
{
    WavePar par{};
    const int32_t result = QZGetWavePar(&par);
    // The order must match the fifteen consecutive floats of WavePar from tm02 on, since they are
    // read by position: i = 3 takes the fourth float into sprTp. A field inserted there would
    // shift all later outputs. Every pointer is written without a null test.
    float* floats[15] = {tm02, tp,  dirTp, sprTp, meanDir, unidirectivity, hm0, h3, t3,
                         h10,  t10, hmax,  tmax,  tz,      meanPressure};
    for (int i = 0; i < 15; ++i)
        *floats[i] = wave::LoadAt<float>(&par, offsetof(WavePar, tm02), i);
    *surfaceFirstScreen = Load<int32_t>(&par, offsetof(WavePar, surfaceFirstScreen));
    *surfaceReplaced = Load<int32_t>(&par, offsetof(WavePar, surfaceReplaced));
    *errorFlags = Load<int32_t>(&par, offsetof(WavePar, errorFlags));
    *selectionUsed = Load<int32_t>(&par, offsetof(WavePar, selectionUsed));
    *surfaceMean = Load<float>(&par, offsetof(WavePar, surfaceMean));
    return result;
}

int32_t QZGetWaveSpectrumLV(float* pressure, float* velocity, float* surface, float* direction, float* spread,
                            float* fourier1, float* fourier2, float* fourier3, float* fourier4, int32_t* kind,
                            int32_t* nf, int32_t* nf2)
{
    static WaveSpectrum spectrum; // 8.8 KB: kept off the caller's stack
    // The static record is shared between calls, so two of them must not overlap.
    const int32_t result = QZGetWaveSpectrum(&spectrum);
    const int n = Load<int32_t>(&spectrum, offsetof(WaveSpectrum, nf));
    const int n2 = Load<int32_t>(&spectrum, offsetof(WaveSpectrum, nf2));
    // The counts reach the caller only together with the data, so its arrays must be sized
    // beforehand for the largest grids in use.
    auto copy = [](float* to, const WaveSpectrum& from, size_t offset, int count) {
        std::memcpy(to, reinterpret_cast<const uint8_t*>(&from) + offset, sizeof(float) * static_cast<size_t>(count));
    };
    copy(pressure, spectrum, offsetof(WaveSpectrum, pressure), n);
    copy(velocity, spectrum, offsetof(WaveSpectrum, velocity), n);
    // Surface is the one array here with nf2 values; the others have nf.
    copy(surface, spectrum, offsetof(WaveSpectrum, surface), n2);
    copy(direction, spectrum, offsetof(WaveSpectrum, direction), n);
    copy(spread, spectrum, offsetof(WaveSpectrum, spread), n);
    copy(fourier1, spectrum, offsetof(WaveSpectrum, fourier1), n);
    copy(fourier2, spectrum, offsetof(WaveSpectrum, fourier2), n);
    copy(fourier3, spectrum, offsetof(WaveSpectrum, fourier3), n);
    copy(fourier4, spectrum, offsetof(WaveSpectrum, fourier4), n);
    *kind = Load<uint8_t>(&spectrum, offsetof(WaveSpectrum, kind));
    *nf = n;
    *nf2 = n2;
    return result;
}

int32_t QZGetBandEstLV(float* hm0, float* tm02, float* tp, float* dirPeak, float* meanDir, float* sprPeak,
                       float* meanSpread, uint16_t* flag)
{
    // No band limits come with this form: it evaluates the whole spectrum.
    WaveBandEst band{};
    band.fLow = 0.0f;
    band.fHigh = 1e30f;
    const int32_t result = QZGetBandEst(&band);
    // Ordered like the floats of WaveBandEst from hm0 on, with directions and spreads alternating:
    // dirPeak and meanDir come before sprPeak and meanSpread.
    float* outs[7] = {hm0, tm02, tp, dirPeak, meanDir, sprPeak, meanSpread};
    for (int i = 0; i < 7; ++i)
        *outs[i] = wave::LoadAt<float>(&band, offsetof(WaveBandEst, hm0), i);
    *flag = Load<uint16_t>(&band, offsetof(WaveBandEst, flag));
    return result;
}

// The three pointers carry values in and results out, so they must be set before the call, and the
// inputs are overwritten.
int32_t QZGetMeanBurstCurrentLV(int32_t mode, float* first, float* second, float* third)
{
    WaveMeanCurrent current{};
    current.mode = mode;
    float* values[3] = {first, second, third};
    for (int i = 0; i < 3; ++i)
        Store<float>(&current, offsetof(WaveMeanCurrent, value) + 4 * i, *values[i]);
    const int32_t result = QZGetMeanBurstCurrent(&current);
    for (int i = 0; i < 3; ++i)
        *values[i] = wave::LoadAt<float>(&current, offsetof(WaveMeanCurrent, value), i);
    return result;
}

} // extern "C"
