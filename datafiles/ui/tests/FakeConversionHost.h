/*
 * Keeps the document side of a conversion in memory for tests. Scaling written through the
 * interface can be read back, and the writes are counted, so a test sees whether the document was
 * changed.
 */
#pragma once

#include "datafiles/ConversionHost.h"

namespace datafiles::testing {

// A document that keeps the analog scaling and the switches it is given.
class FakeConversionHost : public CConversionHost {
public:
    FakeConversionHost()
    {
        m_scaling[0].label = "Analog In1";
        m_scaling[1].label = "Analog In2";
    }
    std::array<AnalogScalingSetting, 2> GetAnalogScaling() const override { return m_scaling; }
    // Carries conversion and offset over to the inputs, so that both getters agree after a write.
    // Labels stay in the scaling alone.
    void SetAnalogScaling(const std::array<AnalogScalingSetting, 2>& scaling) override
    {
        m_scaling = scaling;
        for (size_t i = 0; i < 2; ++i) {
            m_inputs[i].m_conversion = scaling[i].conversion;
            m_inputs[i].m_offset = scaling[i].offset;
        }
        ++m_scalingWrites;
    }
    std::array<records::CAnalogInput, 2> GetAnalogInputs() const override { return m_inputs; }
    ConversionSwitches GetConversionSwitches() const override { return m_switches; }

    std::array<AnalogScalingSetting, 2> m_scaling;
    std::array<records::CAnalogInput, 2> m_inputs{};
    ConversionSwitches m_switches;
    int m_scalingWrites = 0;
};

} // namespace datafiles::testing
