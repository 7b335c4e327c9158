#pragma once

#include "base/SystemTime.h"

#include <string>
#include <vector>

namespace datafiles {

// What the conversion options dialog edits: the time window, the outputs and
// the options. Each flag is the state of the check box of the same name.
struct ConvertChoices {
    base::OleDateTime m_from;
    base::OleDateTime m_to;
    bool m_bAmplitude = false;
    bool m_bDiagnostics = false;
    bool m_bHeader = false;
    bool m_bRange = false;
    bool m_bSensors = false;
    bool m_bVelocity = true;
    bool m_bWave = false;
    bool m_bIncludeVelocityTime = false;
    bool m_bProfileInterpolation = false;
    bool m_bQhrm = false;
    bool m_bWaveSpectrum = false;
    bool m_bAnalogScaling = false;
    bool m_bProfile = false;
    bool m_bProfileCsv = false;
    std::string m_strDelimiter = ";";
    bool m_bIgnoreTimeDiscrepancies = false;
    bool m_bNmea = false;

    // The flag behind a check box of dialog 229; null for other ids.
    bool* Flag(int controlId);
};

// How one control of the dialog shows.
struct OptionControl {
    int id;
    bool enabled = true;
    bool visible = true;
    std::string caption; // empty: the template's
};

// The dialog's controls as an instrument type offers them; the flags of the
// choices the type cannot have are cleared.
std::vector<OptionControl> AdaptToInstrumentType(ConvertChoices& choices, int instrumentType, bool waveProcessing);

// A zero date switches its half of the time window off.
bool IsZeroDate(const base::OleDateTime& date);

} // namespace datafiles
