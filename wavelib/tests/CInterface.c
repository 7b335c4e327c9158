/* A C caller of the library: the header compiled as C, every export looked up
 * with dlsym and called once in the order a caller uses them. */
#include "wavelib/QzWaveBase.h"

#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

/* A wrong offset stops the compilation and names the type and field, so the C view of each listed
   field is settled before the program runs. The fields are written in by value, so moving one in
   the header means changing its line here too. */
#define OFFSET(type, field, at) _Static_assert(offsetof(type, field) == (at), #type "." #field)

OFFSET(WaveInstrumentConfig, samplingCode, 4);
OFFSET(WaveInstrumentConfig, samples, 8);
OFFSET(WaveInstrumentConfig, frequency, 12);
OFFSET(WaveInstrumentConfig, slantAngle, 16);
OFFSET(WaveInstrumentConfig, instrumentType, 20);
OFFSET(WaveInstrumentConfig, coordinateSystem, 24);
OFFSET(WaveInstrumentConfig, matrix, 28);
OFFSET(WaveInstrumentConfig, blanking, 60);
OFFSET(WaveInstrumentConfig, options, 62);
OFFSET(WaveProcPar, fmin, 4);
OFFSET(WaveProcPar, fmax, 8);
OFFSET(WaveProcPar, fmin2, 12);
OFFSET(WaveProcPar, fmax2, 16);
OFFSET(WaveProcPar, df, 20);
OFFSET(WaveProcPar, sensorHeight, 24);
OFFSET(WaveProcPar, declination, 28);
OFFSET(WaveProcPar, bandWidth1, 32);
OFFSET(WaveProcPar, bandWidth2, 36);
OFFSET(WaveProcPar, selection, 40);
OFFSET(WaveProcPar, channelMask, 44);
OFFSET(WaveProcPar, directionBins, 48);
OFFSET(WaveProcPar, pressureOffset, 52);
OFFSET(WaveProcPar, convention, 56);
OFFSET(WaveHeader, cellDistance, 2);
OFFSET(WaveHeader, reserved4, 4);
OFFSET(WaveHeader, reserved8, 8);
OFFSET(WaveHeader, heading, 12);
OFFSET(WaveHeader, pitch, 16);
OFFSET(WaveHeader, roll, 20);
OFFSET(WaveHeader, reserved24, 24);
OFFSET(WaveHeader, cellSize, 28);
OFFSET(WaveHeader, reserved30, 30);
OFFSET(WaveHeader, unused36, 36);
OFFSET(WaveHeader, reserved38, 38);
OFFSET(WaveHeader, surfaceOffset, 39);
/* Pressure at byte 1 shows that the record is packed: natural alignment would put a four-byte
   float at byte 4, and this line would fail. */
OFFSET(WaveSample, pressure, 1);
OFFSET(WaveSample, distance1, 5);
OFFSET(WaveSample, beam1, 9);
OFFSET(WaveSample, beam2, 13);
OFFSET(WaveSample, beam3, 17);
OFFSET(WaveSample, fourth, 21);
OFFSET(WaveSample, amplitude, 25);
OFFSET(WaveSampleSUV, velocityU, 5);
OFFSET(WaveSampleSUV, velocityV, 9);
OFFSET(WaveSampleSUV, pressure, 13);
OFFSET(WaveSampleSUV, distance1, 17);
OFFSET(WaveSampleSUV, beam1, 21);
OFFSET(WaveSampleSUV, beam2, 25);
OFFSET(WaveSampleSUV, beam3, 29);
OFFSET(WaveSampleSUV, fourth, 33);
OFFSET(WaveSampleSUV, amplitude, 37);
/* The 16384 bytes ahead of pressure are room for 4096 four-byte values, and the 8192 bytes from
   here to lowerLimit hold 2048. These are the capacities kMaxSurface and kMaxSamples of the burst
   state, so they have to change together. */
OFFSET(WavePreProcessData, pressure, 16384);
OFFSET(WavePreProcessData, lowerLimit, 24576);
OFFSET(WavePreProcessData, upperLimit, 24580);
OFFSET(WavePreProcessData, useLimits, 24584);
OFFSET(WavePreProcessData, surfaceUsable, 24585);
OFFSET(WavePreProcessData, skipSurfaceCleaning, 24586);
OFFSET(WavePreProcessData, accepted, 24587);
OFFSET(WavePar, hm0, 24);
OFFSET(WavePar, tz, 52);
OFFSET(WavePar, meanPressure, 56);
OFFSET(WavePar, surfaceFirstScreen, 60);
OFFSET(WavePar, surfaceReplaced, 64);
OFFSET(WavePar, errorFlags, 68);
OFFSET(WavePar, selectionUsed, 72);
OFFSET(WavePar, surfaceMean, 76);
OFFSET(WavePar, surfaceMeanFirstHalf, 80);
OFFSET(WavePar, cutOffFrequency, 84);
OFFSET(WavePar, waveCount, 88);
OFFSET(WavePar, hmean, 92);
OFFSET(WaveSpectrum, nf, 1);
OFFSET(WaveSpectrum, nf2, 5);
OFFSET(WaveSpectrum, pressure, 9);
/* The steps between these offsets give the array lengths: 809 - 9 = 800 bytes is 200 floats on the
   first grid, while surface runs from 1609 to 3209, 1600 bytes or 400 floats on the second. */
OFFSET(WaveSpectrum, velocity, 809);
OFFSET(WaveSpectrum, surface, 1609);
OFFSET(WaveSpectrum, direction, 3209);
OFFSET(WaveSpectrum, spread, 4009);
OFFSET(WaveSpectrum, fourier1, 4809);
OFFSET(WaveSpectrum, fourier2, 5609);
OFFSET(WaveSpectrum, fourier3, 6409);
OFFSET(WaveSpectrum, fourier4, 7209);
OFFSET(WaveSpectrum, checkRatio, 8009);
OFFSET(WaveBandEst, hm0, 8);
OFFSET(WaveBandEst, meanSpread, 32);
OFFSET(WaveBandEst, flag, 36);
OFFSET(WaveBandEst, selectionUsed, 38);
OFFSET(WaveMeanCurrent, value, 4);
OFFSET(WaveSpectraUsed, countHigh, 8);
OFFSET(WaveSpectraUsed, values, 12);
OFFSET(WaveScaledSpectrum, values, 4);
OFFSET(WaveScaledSpectra, surfaceMultiplier, 8);
OFFSET(WaveScaledSpectra, pressure, 12);
OFFSET(WaveScaledSpectra, velocity, 412);
OFFSET(WaveScaledSpectra, surface, 812);

static void* g_library;
/* Counts missing exports and failed checks alike. A failure does not end the run at once, so one
   run can report several; main turns a count above zero into exit code 1. */
static int g_failures;

/* Returns null for a missing name after counting it, so the result must not be called until main
   has tested g_failures. */
static void* Find(const char* name)
{
    void* symbol = dlsym(g_library, name);
    if (!symbol) {
        fprintf(stderr, "missing export %s\n", name);
        ++g_failures;
    }
    return symbol;
}

/* Returns after a failure too, so later checks may run on the state that a failed call left
   behind. */
static void Check(int ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++g_failures;
    }
}

/* Function pointers from dlsym by copy: ISO C has no cast from an object pointer. */
#define BIND(name, args)                                                                                               \
    int32_t(*name##_) args;                                                                                            \
    do {                                                                                                               \
        void* symbol_ = Find(#name);                                                                                   \
        memcpy(&name##_, &symbol_, sizeof symbol_);                                                                    \
    } while (0)

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s library\n", argv[0]);
        return 2;
    }
    /* RTLD_NOW resolves the library's function references here, so an unresolved one fails at load
       and not at some later call. RTLD_LOCAL keeps its symbols out of the global scope; they are
       reached through the handle. */
    g_library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }

    /* Each BIND declares a local pointer with the export's name and a trailing underscore. dlsym
       knows no types, so an argument list that differs from the export is not diagnosed, neither
       here nor by the linker. */
    BIND(QZSetInstrumentConfig, (const WaveInstrumentConfig*));
    BIND(QZSetProcPar, (WaveProcPar*));
    BIND(QZSetWaveHeader, (WaveHeader*));
    BIND(QZSetWaveSample, (WaveSample*));
    BIND(QZSetWaveSampleSUV, (WaveSampleSUV*));
    BIND(QZPreProcess, (int32_t, WavePreProcessData*));
    BIND(QZPreProcessSUV, (int32_t, WavePreProcessData*));
    BIND(QZProcess, (void));
    BIND(QZProcessReturnInt, (void));
    BIND(QZProcessReturnIntLV, (void));
    BIND(QZSetSpectraUsed, (const WaveSpectraUsed*));
    BIND(QZSetFourierCoefficientSpectra, (WaveSpectrum*));
    BIND(QZGetWavePar, (WavePar*));
    BIND(QZGetWaveSpectrum, (WaveSpectrum*));
    BIND(QZGetBandEst, (WaveBandEst*));
    BIND(QZGetMeanBurstCurrent, (WaveMeanCurrent*));
    BIND(QZGetDirectionalSpectrum, (WaveSpectrum*));
    BIND(QZGetFullWaveDirSpectrum, (float*));
    BIND(QZGetFullDirSpectraWithEnergy, (float*));
    BIND(QZGetScaledEnergySpec, (WaveScaledSpectrum*));
    BIND(QZGetScaledEnergySpecAllType, (WaveScaledSpectra*));
    BIND(QZGetQzWaveBaseVer, (char*, int32_t));
    BIND(QZSetInstrumentConfigLV, (int32_t, int32_t, int32_t, float, float, int32_t, int32_t, const int16_t*, int16_t));
    BIND(QZSetProcParLV, (int32_t, float, float, float, float, float, float, float, int32_t, int32_t, int32_t, int32_t,
                          int32_t, float, int32_t));
    BIND(QZSetWaveHeaderLV,
         (uint16_t, int16_t, float, float, float, float, float, float, int16_t, const uint8_t*, int32_t));
    BIND(QZSetWaveSampleLV, (int32_t, float, float, const float*, const uint16_t*));
    BIND(QZPreProcessLV, (int32_t, float*, float, float, int32_t, int32_t, int32_t, int32_t));
    BIND(QZGetWaveParLV, (float*, float*, float*, float*, float*, float*, float*, float*, float*, float*, float*,
                          float*, float*, float*, float*, int32_t*, int32_t*, int32_t*, int32_t*, float*));
    BIND(QZGetWaveSpectrumLV,
         (float*, float*, float*, float*, float*, float*, float*, float*, float*, int32_t*, int32_t*, int32_t*));
    BIND(QZGetBandEstLV, (float*, float*, float*, float*, float*, float*, float*, uint16_t*));
    BIND(QZGetMeanBurstCurrentLV, (int32_t, float*, float*, float*));
    /* A missing export has left a null pointer, so the run must end before the first call. */
    if (g_failures)
        return 1;

    /* Static storage starts at zero, so fields not set below, such as samples and slantAngle, go
       in as zero. The other records rely on this too. */
    static WaveInstrumentConfig config;
    config.pings = 1;
    config.samplingCode = 2;
    config.frequency = 600000.0f;
    config.instrumentType = 3;
    /* Elements 0, 4 and 8 are the diagonal of a 3 by 3 matrix held in the first nine of the 16
       entries. */
    config.matrix[0] = config.matrix[4] = config.matrix[8] = 4096;
    config.blanking = 10;
    Check(QZSetInstrumentConfig_(&config) == 0, "QZSetInstrumentConfig");
    static WaveProcPar par;
    par.method = WaveMethodPuv;
    par.channelMask = 7;
    par.directionBins = 72;
    /* df goes in as zero and comes back as 0.01 in the caller's own record, which is why this
       parameter is not const. */
    Check(QZSetProcPar_(&par) == 0 && fabsf(par.df - 0.01f) < 1e-6f, "QZSetProcPar writes back the clamps");
    static WaveHeader header;
    header.samples = 1025;
    /* The odd count 1025 comes back as 1024, the length of the sample loop below. Success is 1
       here, not the 0 of the two setters before it. */
    Check(QZSetWaveHeader_(&header) == 1 && header.samples == 1024, "QZSetWaveHeader");

    static WaveSample sample;
    for (int i = 0; i < 1024; ++i) {
        sample.valid = 1;
        /* 64 whole cycles in 1024 samples make a period of 16 samples. Sampling code 2 means 2 Hz,
           so this is a wave of 8 s, or 0.125 Hz, with amplitude 0.5 around a mean of 10. */
        sample.pressure = 10.0f + 0.5f * sinf(2.0f * 3.14159265f * 64.0f * (float)i / 1024.0f);
        sample.distance1 = sample.fourth = sample.pressure;
        sample.amplitude[0] = sample.amplitude[1] = sample.amplitude[2] = 100;
        /* The return value is ignored; whether the burst arrived is judged by data.accepted after
           pre-processing. */
        QZSetWaveSample_(&sample);
    }
    static WaveSampleSUV suvSample;
    /* The burst already has its 1024 samples, so this one is surplus. The next check shows that it
       does not cost the burst its acceptance. */
    Check(QZSetWaveSampleSUV_(&suvSample) == 0, "QZSetWaveSampleSUV beyond the burst");
    static WavePreProcessData data;
    Check(QZPreProcess_(0, &data) == 0 && data.accepted == 1, "QZPreProcess accepts a full burst");
    /* This pre-processes the same burst a second time, with the record the first call has filled,
       and has to accept it again. */
    Check(QZPreProcessSUV_(0, &data) == 0 && data.accepted == 1, "QZPreProcessSUV");
    /* The process calls report success as 1, unlike the getters below, which return 0. */
    Check(QZProcess_() == 1, "QZProcess");
    Check(QZProcessReturnInt_() == 1 && QZProcessReturnIntLV_() == 1, "the process twins");

    static WaveSpectraUsed used;
    used.selection = 0;
    used.countLow = 3;
    Check(QZSetSpectraUsed_(&used) == 0, "QZSetSpectraUsed");
    static WaveSpectrum spectrum;
    Check(QZGetWaveSpectrum_(&spectrum) == 0 && spectrum.nf > 0, "QZGetWaveSpectrum");
    /* The record is the one just filled by QZGetWaveSpectrum, so the coefficients passed in are
       the library's own output; the order of these calls matters. */
    Check(QZSetFourierCoefficientSpectra_(&spectrum) == 0, "QZSetFourierCoefficientSpectra");
    Check(QZGetDirectionalSpectrum_(&spectrum) == 0, "QZGetDirectionalSpectrum");
    static WavePar result;
    Check(QZGetWavePar_(&result) == 0, "QZGetWavePar");
    static WaveBandEst band;
    /* The band from 0.05 to 0.3 Hz encloses the 0.125 Hz of the test wave. */
    band.fLow = 0.05f;
    band.fHigh = 0.3f;
    Check(QZGetBandEst_(&band) == 0, "QZGetBandEst after a processed burst");
    static WaveMeanCurrent current;
    current.mode = 1;
    Check(QZGetMeanBurstCurrent_(&current) == 0, "QZGetMeanBurstCurrent");
    /* Room for 200 frequencies with 90 direction slots each. The row length stays 90 although 72
       bins are configured. */
    static float table[200 * 90];
    Check(QZGetFullWaveDirSpectrum_(table) == 0, "QZGetFullWaveDirSpectrum");
    Check(QZGetFullDirSpectraWithEnergy_(table) == 0, "QZGetFullDirSpectraWithEnergy");
    static WaveScaledSpectrum scaled;
    Check(QZGetScaledEnergySpec_(&scaled) == 0, "QZGetScaledEnergySpec");
    static WaveScaledSpectra scaledAll;
    Check(QZGetScaledEnergySpecAllType_(&scaledAll) == 0, "QZGetScaledEnergySpecAllType");
    char version[16];
    /* The fill leaves no zero byte in the buffer, so the comparison passes only if the export
       writes its own terminator after the four characters. */
    memset(version, 'x', sizeof version);
    Check(QZGetQzWaveBaseVer_(version, (int32_t)sizeof version) == 0 && strcmp(version, "3.38") == 0,
          "QZGetQzWaveBaseVer");

    /* From here a second burst goes through the LV exports, which take separate arguments in place
       of records but work on the same shared state. */
    static const int16_t matrix[16] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    Check(QZSetInstrumentConfigLV_(1, 2, 1024, 600000.0f, 25.0f, 3, 0, matrix, 10) == 0, "QZSetInstrumentConfigLV");
    Check(QZSetProcParLV_(1, 0.02f, 0.5f, 0.02f, 1.0f, 0.01f, 0.5f, 0.0f, 32, 32, 0, 7, 72, 0.0f, 0) == 0,
          "QZSetProcParLV");
    static const uint8_t reserved[8];
    Check(QZSetWaveHeaderLV_(1024, 0, 0, 0, 0, 0, 0, 0, 0, reserved, 0) == 1, "QZSetWaveHeaderLV");
    const float beams[4] = {0.1f, 0.2f, 0.3f, 10.0f};
    const uint16_t amplitudes[4] = {100, 100, 100, 100};
    /* The remainder of i by 7 makes the pressure cycle from 10.00 to 10.06, so the series is not
       constant. */
    for (int i = 0; i < 1024; ++i)
        QZSetWaveSampleLV_(1, 10.0f + 0.01f * (float)(i % 7), 10.0f, beams, amplitudes);
    static float first[4096];
    /* The buffer starts at zero, so a nonzero first value shows that the call has written the
       series back. */
    Check(QZPreProcessLV_(0, first, 0, 0, 0, 0, 0, 0) == 0 && first[0] != 0.0f, "QZPreProcessLV");
    float f[15];
    int32_t counts[4];
    float surfaceMean;
    /* The 20 pointers are told apart by position alone. Comparing counts[3] with the selection
       from QZGetWavePar ties one position to its field; no process call lies between the two
       getters, so the values must agree. */
    Check(QZGetWaveParLV_(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &f[10], &f[11], &f[12],
                          &f[13], &f[14], &counts[0], &counts[1], &counts[2], &counts[3], &surfaceMean) == 0 &&
              counts[3] == result.selectionUsed,
          "QZGetWaveParLV");
    /* Each block takes 400 values, the length of the longer grid, so a spectrum on either grid
       fits. */
    static float blocks[9][400];
    int32_t kind, nf, nf2;
    Check(QZGetWaveSpectrumLV_(blocks[0], blocks[1], blocks[2], blocks[3], blocks[4], blocks[5], blocks[6], blocks[7],
                               blocks[8], &kind, &nf, &nf2) == 0 &&
              nf > 0 && nf2 > 0,
          "QZGetWaveSpectrumLV");
    uint16_t flag = 0;
    Check(QZGetBandEstLV_(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &flag) == 0, "QZGetBandEstLV");
    float v1 = 0, v2 = 0, v3 = 7;
    /* v3 starts at 7 as a marker: mode 2 must leave the third value untouched. v1 and v2 are not
       checked. */
    Check(QZGetMeanBurstCurrentLV_(2, &v1, &v2, &v3) == 0 && v3 == 7, "QZGetMeanBurstCurrentLV keeps other modes");

    /* The bound pointers are invalid from here on; just the failure count is still needed. */
    dlclose(g_library);
    if (g_failures)
        return 1;
    puts("all exports called");
    return 0;
}
