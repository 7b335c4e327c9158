#include "wavelib/WaveBurst.h"

#include <memory>

namespace wave {

namespace {
CWaveBurst g_burst;
} // namespace

CWaveBurst& Burst()
{
    return g_burst;
}

void ResetBurst()
{
    // In place: the state is far too large for a temporary on the stack.
    std::destroy_at(&g_burst);
    std::construct_at(&g_burst);
}

float SampleRateOf(const CWaveBurst& burst)
{
    if (burst.samplingCode == 0)
        return burst.frequency == 400000.0f ? 0.75f : 0.0f;
    return burst.samplingCode > 0 ? static_cast<float>(burst.samplingCode) : 0.0f;
}

} // namespace wave
