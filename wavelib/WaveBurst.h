#pragma once

#include "wavelib/QzWaveBase.h"

#include <cstdint>
#include <cstring>

// The one burst state that every export shares. All arrays are fixed: the
// library allocates nothing while it runs.
namespace wave {

constexpr int kMaxSamples = 2048;
constexpr int kMaxSurface = 4096;
constexpr int kMaxGrid1 = 200;
constexpr int kMaxGrid2 = 400;
constexpr int kMaxChannels = 6;
constexpr int kMaxDirections = 90;
constexpr int kMaxFlags = 1024;
constexpr int kMinAnalysedSamples = 512;
constexpr float kMissing = -9.0f;

enum ChannelKind : int32_t {
    kKindNone = 0,
    kKindSurface = 1,
    kKindBeam = 3,
    kKindPressure = 5,
};

struct CWaveBurst {
    // configuration
    int32_t pings = 0;
    int32_t samplingCode = 0;
    int32_t configuredSamples = 0;
    float frequency = 0;
    float slantAngle = 0;
    int32_t instrumentType = 0;
    int32_t coordinateSystem = 0;
    int16_t matrix[16] = {};
    int16_t blanking = 0;
    uint16_t options = 0;
    float blankDistance = 0;

    // processing parameters
    int32_t method = 0;
    double fmin = 0, fmax = 0, fmin2 = 0, fmax2 = 0, df = 0, sensorHeight = 0, declination = 0;
    int32_t bandWidth1 = 0, bandWidth2 = 0, selection = 0, channelMask = 0, directionBins = 0;
    float pressureOffset = 0;
    uint8_t convention = 0;
    int nf = 0, nf2 = 0;
    float grid1[kMaxGrid1] = {};
    float grid2[kMaxGrid2] = {};

    // burst intake
    int sampleCount = 0; // N
    int expectedCount = 0;
    int receivedCount = 0;
    int invalidCount = 0;
    bool accepted = false;
    float heading = 0, pitch = 0, roll = 0;
    float headerReserved[3] = {};
    int16_t cellDistanceCount = 0, cellSizeCount = 0;
    float cellSize = 0, cellDistance = 0, cellRange = 0;
    float surfaceOffset = 0;
    float pressure[kMaxSamples] = {};
    float beam[4][kMaxSamples] = {};
    float surfacePairs[kMaxSurface] = {};
    float velocityU[kMaxSamples] = {};
    float velocityV[kMaxSamples] = {};
    int32_t errorFlags = 0;

    // the series as received, so that pre-processing always starts from them
    bool rawKept = false;
    float rawPressure[kMaxSamples] = {};
    float rawSurfacePairs[kMaxSurface] = {};

    // caller's surface-track limits
    float lowerLimit = 0, upperLimit = 0;
    bool limitsInForce = false;

    // pre-processing results
    float meanPressure = 0;
    float waterDepth = 0;
    uint8_t surfaceUsable = 0;
    int32_t surfaceFirstScreen = 0, surfaceReplaced = 0, surfaceBadTotal = 0;
    float surfaceMean = 0, surfaceMeanFirstHalf = 0;
    float surfaceRate = 0;
    int surfaceCount = 0; // M

    // spectra
    float sampleRate = 0;
    float noiseLevel = 0;
    int channelCount = 0;
    int32_t channelKind[kMaxChannels] = {};
    float channelRe[kMaxChannels + 1][kMaxSamples / 2] = {}; // slot c + 1 for channel c
    float channelIm[kMaxChannels + 1][kMaxSamples / 2] = {};
    float surfaceRe[kMaxSurface / 2] = {};
    float surfaceIm[kMaxSurface / 2] = {};
    float cross[kMaxChannels][kMaxChannels] = {};
    double crossD[kMaxChannels][kMaxChannels] = {};
    float pressureAuto[kMaxGrid1] = {};
    float surfaceElevation[kMaxGrid2] = {};
    float fftBuffer[2 * kMaxSurface] = {};

    // channel array and geometry
    int arrayChannels = 0; // channels before the pressure channel that take part
    int velocityChannelCount = 0;
    float channelDirection[kMaxChannels][3] = {};
    float channelPosition[kMaxChannels][3] = {};
    float directionOffset = 0;
    float surfaceTiltFactor = 1;
    float tilt = 0;
    float work[4][kMaxSamples] = {};     // the velocity series as the array uses them
    float surfaceWork[kMaxSurface] = {}; // the surface track scaled by the tilt factor
    float waveNumber[kMaxGrid1] = {};
    float tfHorizontal[kMaxChannels] = {};
    float tfVertical[kMaxChannels] = {};
    float tfPressure[kMaxGrid1] = {};
    float surfaceVerticalResponse[kMaxGrid1] = {};
    double steeringRe[kMaxChannels][kMaxDirections] = {};
    double steeringIm[kMaxChannels][kMaxDirections] = {};
    float currentAlongWave[kMaxGrid1] = {};
    int analysedCount = 0;
    double distribution[kMaxDirections] = {};
    float model[kMaxChannels][kMaxChannels] = {}; // model cross-spectra of the distribution
    float meanDirectionToward = 0;                // mean direction before the display convention
    int axisCount = 0;                            // values of spectrumUsed on frequencyAxis
    bool axisIsGrid2 = false;
    float pressureLimit = 0; // pressure response limit of the tails

    // results reported by the getters
    bool processed = false;
    int32_t workingMethod = 0;
    int32_t selectionUsed = 0;
    float tm02 = 0, tp = 0, dirTp = 0, sprTp = 0, meanDir = 0, unidirectivity = 0, hm0 = 0, h3 = 0, t3 = 0, h10 = 0,
          t10 = 0, hmax = 0, tmax = 0, tz = 0, hmean = 0;
    int32_t waveCount = 0;
    float pressureElevation[kMaxGrid1] = {};
    float velocityElevation[kMaxGrid1] = {};
    float spectrumUsed[kMaxGrid2] = {};
    float frequencyAxis[kMaxGrid2] = {};
    float direction[kMaxGrid1] = {};
    float spread[kMaxGrid1] = {};
    float a1[kMaxGrid1] = {}, b1[kMaxGrid1] = {}, a2[kMaxGrid1] = {}, b2[kMaxGrid1] = {};
    double checkRatio[kMaxGrid1] = {};
    float directionTable[kMaxGrid1][kMaxDirections] = {};
    float meanCurrent[3] = {};
    int cutOffIndex = 0;
    float cutOffFrequency = 0;
};

// The process-wide state behind the C interface.
CWaveBurst& Burst();
// Back to the state of a freshly loaded library.
void ResetBurst();

// Velocity and pressure sample rate of the configuration; 0 when it has none.
float SampleRateOf(const CWaveBurst& burst);

} // namespace wave
