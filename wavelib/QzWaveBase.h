/* QzWaveBase: processing of one ocean-wave burst at a time behind a plain C
 * interface. Records are packed, little-endian and owned by the caller; the
 * library keeps no pointer to them. One burst state per process, no locking:
 * call from one thread at a time. */
#ifndef QZWAVEBASE_H
#define QZWAVEBASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define QZWAVE_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
/* C spells the check _Static_assert, so the macro lets both languages verify the record sizes. */
#define QZWAVE_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* Keeps these functions exported when the library is built with hidden visibility as the default. */
#define QZWAVE_API __attribute__((visibility("default")))

/* Missing-value marker of every result (-9 in integer fields). */
#define QZWAVE_MISSING (-9.0f)

/* WaveProcessingMethod */
enum { WaveMethodPuv = 1, WaveMethodSuv = 2, WaveMethodMlm = 3, WaveMethodMlmSurface = 4 };

/* WaveSpectrumSelection */
enum { WaveSelectionPressure = 0, WaveSelectionVelocity = 1, WaveSelectionOptimized = 2, WaveSelectionSurface = 3 };

/* WaveErrorFlags bits */
enum {
    /* Each condition has a bit of its own, so several can be reported at once. This one means a
       mean pressure below 1. */
    WaveFlagShallow = 0x1,
    WaveFlagLowPressureSignal = 0x2,
    WaveFlagLowAmplitude = 0x4,
    /* The running sum of the pressure spectrum is a straight line within 5e-5. */
    WaveFlagFlatSpectrum = 0x8,
    /* A spectral parameter was out of range or not a number, or the spectrum had no peak. */
    WaveFlagParameterRange = 0x10,
    /* Replaces the other bits when a burst is rejected. */
    WaveFlagRejected = 0x20,
    /* The surface parameters were implausible or incomplete; all of them are then missing and the
       run goes on without the surface track. */
    WaveFlagSurfaceParameters = 0x40,
    /* Half the wavelength at the peak is shorter than the smallest channel separation. */
    WaveFlagAliasing = 0x80,
    WaveFlagNeverDecreasing = 0x100,
    /* The highest surface comes within 0.5 of the reach listed for the frequency. */
    WaveFlagRangeLimit = 0x200,
    /* The method asked for the surface track, but it was not usable. */
    WaveFlagSurfaceMissing = 0x400,
    /* Pitch and roll together incline the instrument by more than 10 degrees. */
    WaveFlagTilt = 0x800
};

#pragma pack(push, 1)

/* Seven 4-byte fields, sixteen matrix entries and two more 2-byte fields make 64 bytes. The flat
   twin has no argument for options. */
typedef struct WaveInstrumentConfig {
    int32_t pings;
    int32_t samplingCode;
    int32_t samples;
    float frequency;
    float slantAngle;
    int32_t instrumentType;
    int32_t coordinateSystem;
    int16_t matrix[16];
    int16_t blanking;
    uint16_t options;
} WaveInstrumentConfig;

typedef struct WaveProcPar {
    int32_t method;
    float fmin;
    float fmax;
    float fmin2;
    float fmax2;
    /* One step serves both frequency grids, which lets the processing convert an index of one grid
       to the other by a constant shift. */
    float df;
    float sensorHeight;
    float declination;
    int32_t bandWidth1;
    int32_t bandWidth2;
    /* A request, not the outcome: the run settles 2 to pressure or velocity, and PUV uses pressure
       whatever is asked. */
    int32_t selection;
    int32_t channelMask;
    int32_t directionBins;
    float pressureOffset;
    uint8_t convention;
    /* Fills the record up to 60 bytes. */
    uint8_t unused[3];
} WaveProcPar;

/* The numbers in the reserved and unused names are byte offsets. surfaceOffset starts at byte 39,
   so it is unaligned; go through the packed struct and not through a float pointer to the field. */
typedef struct WaveHeader {
    uint16_t samples;
    int16_t cellDistance;
    float reserved4;
    float reserved8;
    float heading;
    float pitch;
    float roll;
    float reserved24;
    int16_t cellSize;
    uint16_t reserved30[3];
    uint8_t unused36[2];
    uint8_t reserved38;
    float surfaceOffset;
} WaveHeader;

/* The single leading byte puts the floats at odd addresses, starting with pressure at byte 1. */
typedef struct WaveSample {
    uint8_t valid;
    float pressure;
    float distance1;
    float beam1;
    float beam2;
    float beam3;
    float fourth;
    uint16_t amplitude[4];
} WaveSample;

/* Not interchangeable with WaveSample: two velocities come before the pressure, which starts at
   byte 13, and there are three amplitudes in place of four. */
typedef struct WaveSampleSUV {
    uint8_t valid;
    uint8_t unused1[4];
    float velocityU;
    float velocityV;
    float pressure;
    float distance1;
    float beam1;
    float beam2;
    float beam3;
    float fourth;
    uint16_t amplitude[3];
} WaveSampleSUV;

/* The two arrays take 24576 bytes and the limits and switches the remaining 12. The caller has to
   provide the whole record, however short the burst is. */
typedef struct WavePreProcessData {
    float first[4096];
    float pressure[2048];
    float lowerLimit;
    float upperLimit;
    uint8_t useLimits;
    uint8_t surfaceUsable;
    uint8_t skipSurfaceCleaning;
    uint8_t accepted;
} WavePreProcessData;

/* Twenty-four fields of 4 bytes each. The flat twin ends at surfaceMean, so the last four fields
   can be had through this record only. */
typedef struct WavePar {
    float tm02;
    float tp;
    float dirTp;
    float sprTp;
    float meanDir;
    float unidirectivity;
    float hm0;
    float h3;
    float t3;
    float h10;
    float t10;
    float hmax;
    float tmax;
    float tz;
    float meanPressure;
    int32_t surfaceFirstScreen;
    int32_t surfaceReplaced;
    int32_t errorFlags;
    /* Can differ from the selection asked for, because the run may fall back to another method or
       spectrum. */
    int32_t selectionUsed;
    float surfaceMean;
    float surfaceMeanFirstHalf;
    float cutOffFrequency;
    int32_t waveCount;
    float hmean;
} WavePar;

/* The arrays have fixed capacity, 200 values for the first grid and 400 for the second; nf and nf2
   belong to these. The leading byte leaves the floats unaligned, starting at byte 9. */
typedef struct WaveSpectrum {
    uint8_t kind;
    int32_t nf;
    int32_t nf2;
    float pressure[200];
    float velocity[200];
    float surface[400];
    float direction[200];
    float spread[200];
    float fourier1[200]; /* -b1 */
    float fourier2[200]; /* -a1 */
    float fourier3[200]; /* -a2 */
    float fourier4[200]; /* b2 */
    /* The flat twin does not return this array. */
    float checkRatio[200];
} WaveSpectrum;

/* The 2-byte flag before selectionUsed leaves that field unaligned and gives the odd size of 42
   bytes. The flat twin has neither the band limits nor selectionUsed. */
typedef struct WaveBandEst {
    float fLow;
    float fHigh;
    float hm0;
    float tm02;
    float tp;
    float dirPeak;
    float meanDir;
    float sprPeak;
    float meanSpread;
    uint16_t flag;
    int32_t selectionUsed;
} WaveBandEst;

typedef struct WaveMeanCurrent {
    int32_t mode;
    float value[3];
} WaveMeanCurrent;

/* The library reads only `count` values; callers may pass a shorter record. */
typedef struct WaveSpectraUsed {
    /* Decides which of the two counts applies: countLow for 0 and 1, countHigh for the rest. */
    int32_t selection;
    int32_t countLow;  /* selections 0 and 1 */
    int32_t countHigh; /* other selections */
    /* With a count of 100 the caller needs 12 + 400 = 412 bytes, not the full 1612. */
    float values[400];
} WaveSpectraUsed;

/* The library writes nf or nf2 values. */
typedef struct WaveScaledSpectrum {
    uint32_t multiplier;
    uint16_t values[400];
} WaveScaledSpectrum;

/* Each spectrum has its own multiplier, so the 16-bit values of two spectra need not be on a
   common scale. */
typedef struct WaveScaledSpectra {
    uint32_t pressureMultiplier;
    uint32_t velocityMultiplier;
    uint32_t surfaceMultiplier;
    uint16_t pressure[200];
    uint16_t velocity[200];
    uint16_t surface[400];
} WaveScaledSpectra;

#pragma pack(pop)

/* A changed field or a lost packing directive stops the build here instead of shifting the fields
   that callers read and write. */
QZWAVE_STATIC_ASSERT(sizeof(WaveInstrumentConfig) == 64, "WaveInstrumentConfig layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveProcPar) == 60, "WaveProcPar layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveHeader) == 43, "WaveHeader layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveSample) == 33, "WaveSample layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveSampleSUV) == 43, "WaveSampleSUV layout");
QZWAVE_STATIC_ASSERT(sizeof(WavePreProcessData) == 24588, "WavePreProcessData layout");
QZWAVE_STATIC_ASSERT(sizeof(WavePar) == 96, "WavePar layout");
/* 9 bytes of header, nine arrays of 200 floats and one of 400 make 8809. */
QZWAVE_STATIC_ASSERT(sizeof(WaveSpectrum) == 8809, "WaveSpectrum layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveBandEst) == 42, "WaveBandEst layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveMeanCurrent) == 16, "WaveMeanCurrent layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveSpectraUsed) == 12 + 4 * 400, "WaveSpectraUsed layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveScaledSpectrum) == 4 + 2 * 400, "WaveScaledSpectrum layout");
QZWAVE_STATIC_ASSERT(sizeof(WaveScaledSpectra) == 1612, "WaveScaledSpectra layout");

QZWAVE_API int32_t QZSetInstrumentConfig(const WaveInstrumentConfig* config);
QZWAVE_API int32_t QZSetProcPar(WaveProcPar* par);
QZWAVE_API int32_t QZSetWaveHeader(WaveHeader* header);
QZWAVE_API int32_t QZSetWaveSample(WaveSample* sample);
QZWAVE_API int32_t QZSetWaveSampleSUV(WaveSampleSUV* sample);
QZWAVE_API int32_t QZPreProcess(int32_t unused, WavePreProcessData* data);
QZWAVE_API int32_t QZPreProcessSUV(int32_t unused, WavePreProcessData* data);
/* Takes no record: it works on the burst state that the set and preprocess calls share. */
QZWAVE_API int32_t QZProcess(void);
QZWAVE_API int32_t QZProcessReturnInt(void);
QZWAVE_API int32_t QZProcessReturnIntLV(void);
QZWAVE_API int32_t QZSetSpectraUsed(const WaveSpectraUsed* spectra);
QZWAVE_API int32_t QZSetFourierCoefficientSpectra(WaveSpectrum* spectrum);
QZWAVE_API int32_t QZGetWavePar(WavePar* par);
QZWAVE_API int32_t QZGetWaveSpectrum(WaveSpectrum* spectrum);
QZWAVE_API int32_t QZGetBandEst(WaveBandEst* band);
QZWAVE_API int32_t QZGetMeanBurstCurrent(WaveMeanCurrent* current);
QZWAVE_API int32_t QZGetDirectionalSpectrum(WaveSpectrum* spectrum);
/* nf rows of 90 values each */
QZWAVE_API int32_t QZGetFullWaveDirSpectrum(float* table);
QZWAVE_API int32_t QZGetFullDirSpectraWithEnergy(float* table);
QZWAVE_API int32_t QZGetScaledEnergySpec(WaveScaledSpectrum* spectrum);
QZWAVE_API int32_t QZGetScaledEnergySpecAllType(WaveScaledSpectra* spectra);
/* Only the low 16 bits of length count, as a signed value. */
QZWAVE_API int32_t QZGetQzWaveBaseVer(char* buffer, int32_t length);

/* Flat-argument twins. */
QZWAVE_API int32_t QZSetInstrumentConfigLV(int32_t pings, int32_t samplingCode, int32_t samples, float frequency,
                                           float slantAngle, int32_t instrumentType, int32_t coordinateSystem,
                                           const int16_t* matrix16, int16_t blanking);
/* Carries the fields of WaveProcPar in the same order; convention is widened from one byte to 32
   bits. */
QZWAVE_API int32_t QZSetProcParLV(int32_t method, float fmin, float fmax, float fmin2, float fmax2, float df,
                                  float sensorHeight, float declination, int32_t bandWidth1, int32_t bandWidth2,
                                  int32_t selection, int32_t channelMask, int32_t directionBins, float pressureOffset,
                                  int32_t convention);
/* reserved30to37 points to eight bytes, the extent of reserved30 and unused36 in WaveHeader.
   surfaceOffset has no argument here. */
QZWAVE_API int32_t QZSetWaveHeaderLV(uint16_t samples, int16_t cellDistance, float reserved4, float reserved8,
                                     float heading, float pitch, float roll, float reserved24, int16_t cellSize,
                                     const uint8_t* reserved30to37, int32_t reserved38);
/* beams4 and amplitudes4 each need four elements, as many as the three beams and the fourth
   channel of WaveSample. */
QZWAVE_API int32_t QZSetWaveSampleLV(int32_t valid, float pressure, float distance1, const float* beams4,
                                     const uint16_t* amplitudes4);
/* Offers no argument for the pressure array of WavePreProcessData; the four switches are widened
   to 32 bits. */
QZWAVE_API int32_t QZPreProcessLV(int32_t unused, float* first4096, float lowerLimit, float upperLimit,
                                  int32_t useLimits, int32_t surfaceUsable, int32_t skipSurfaceCleaning,
                                  int32_t accepted);
QZWAVE_API int32_t QZGetWaveParLV(float* tm02, float* tp, float* dirTp, float* sprTp, float* meanDir,
                                  float* unidirectivity, float* hm0, float* h3, float* t3, float* h10, float* t10,
                                  float* hmax, float* tmax, float* tz, float* meanPressure, int32_t* surfaceFirstScreen,
                                  int32_t* surfaceReplaced, int32_t* errorFlags, int32_t* selectionUsed,
                                  float* surfaceMean);
QZWAVE_API int32_t QZGetWaveSpectrumLV(float* pressure, float* velocity, float* surface, float* direction,
                                       float* spread, float* fourier1, float* fourier2, float* fourier3,
                                       float* fourier4, int32_t* kind, int32_t* nf, int32_t* nf2);
/* No band limits come with this form: it evaluates the whole spectrum used. */
QZWAVE_API int32_t QZGetBandEstLV(float* hm0, float* tm02, float* tp, float* dirPeak, float* meanDir, float* sprPeak,
                                  float* meanSpread, uint16_t* flag);
/* The mode goes in by value, and the three values come back through the pointers. */
QZWAVE_API int32_t QZGetMeanBurstCurrentLV(int32_t mode, float* first, float* second, float* third);

#ifdef __cplusplus
}
#endif

#endif
