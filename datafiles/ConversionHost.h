#pragma once

#include "records/AnalogInput.h"

#include <array>
#include <string>

namespace datafiles {

using records::AnalogScalingSetting;

// The command-line options a conversion reads.
struct ConversionSwitches {
    bool keepLayout = false;          // dvl
    bool production = false;          // prod
    bool waveParameterFormat = false; // qw208
    bool optionBit = false;           // x
    bool waveProcessing = false;      // wp
    bool fourBeams = false;           // b4
};

// What the conversion dialogs need of the document.
class CConversionHost {
public:
    virtual ~CConversionHost() = default;
    virtual std::array<AnalogScalingSetting, 2> GetAnalogScaling() const = 0;
    // Stores the scaling in the settings and sets the two converters from it.
    virtual void SetAnalogScaling(const std::array<AnalogScalingSetting, 2>& scaling) = 0;
    // Copies of the two converters, for a run on another thread.
    virtual std::array<records::CAnalogInput, 2> GetAnalogInputs() const = 0;
    virtual ConversionSwitches GetConversionSwitches() const = 0;
    // The program and arguments of the text viewer the settings name; empty
    // for the desktop's.
    virtual std::string GetTextViewer() const { return {}; }
    // Stores the text viewer in the settings ("TextViewer").
    virtual void SetTextViewer(const std::string& viewer) { (void)viewer; }
};

} // namespace datafiles
