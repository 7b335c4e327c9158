/*
 * Works out how the conversion options dialog should look for an instrument type and clears the
 * choices that type cannot have. A table row per type lists the boxes to disable, hide and clear,
 * and AdaptToInstrumentType applies it on top of the state set by the dates. Control entries are
 * created on first mention and changed by later steps, so the order of the steps decides the
 * result. Flag links a check box id to the boolean it edits, which lets the table clear choices by
 * id.
 */
#include "datafiles/ConvertOptions.h"

#include "resources/DialogIds.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <tuple>

namespace datafiles {

namespace {

using namespace resources;

// 0.5 s divided by the 86400 s of a day.
constexpr double kHalfSecond = 5.787037037037037e-6; // days

constexpr int kAmplitude = IDC_CONVERT_AMPLITUDE, kDiagnostics = IDC_CONVERT_DIAGNOSTICS;
constexpr int kRange = IDC_CONVERT_RANGE, kSensors = IDC_CONVERT_SENSORS, kWave = IDC_CONVERT_WAVE;
constexpr int kVelocityTime = IDC_CONVERT_VELOCITY_TIME, kInterpolation = IDC_CONVERT_INTERPOLATION;
constexpr int kQhrm = IDC_CONVERT_QHRM, kSpectrum = IDC_CONVERT_WAVE_SPECTRUM;
constexpr int kProfile = IDC_CONVERT_PROFILE, kCsv = IDC_CONVERT_PROFILE_CSV;
constexpr int kIgnore = IDC_CONVERT_IGNORE_DISCREPANCIES, kNmea = IDC_CONVERT_NMEA;

// What one instrument type takes away.
struct TypeRow {
    // Disabling leaves the flag behind the box as it was; only the cleared list resets flags.
    std::initializer_list<int> disabled;
    // These are disabled as well as made invisible.
    std::initializer_list<int> hidden;
    // These only become invisible, and their enabled state is left alone.
    std::initializer_list<int> hiddenButEnabled;
    // Each id here needs a case in ConvertChoices::Flag, since the returned pointer is used
    // without a null test.
    std::initializer_list<int> cleared;
};

// Rows 1 and 6 both use this list. Copying an initializer_list copies no elements, so the rows
// rely on this constant's array, which lasts for the whole program.
constexpr std::initializer_list<int> kVelocimeterCleared = {
    kProfile, kCsv, kDiagnostics, kRange, kWave, kNmea, kSpectrum, kVelocityTime, kInterpolation, kIgnore};

// The instrument type is the index, so rows must stay in type order, and a new type needs its row
// at the matching position.
const TypeRow kRows[] = {
    // 0 single-point current meter
    {{kProfile, kCsv, kAmplitude, kRange, kSensors, kWave, kSpectrum, kQhrm, kVelocityTime, kInterpolation, kNmea},
     {kSpectrum, kQhrm},
     {},
     {kInterpolation, kSpectrum, kNmea, kWave, kRange, kIgnore, kVelocityTime}},
    // 1 velocimeter
    {{kProfile, kCsv, kNmea, kAmplitude, kDiagnostics, kRange, kWave, kSpectrum, kInterpolation, kIgnore,
      kVelocityTime},
     {kSpectrum},
     {kQhrm},
     kVelocimeterCleared},
    // 2 current profiler
    {{kDiagnostics, kRange, kQhrm}, {kQhrm}, {}, {kDiagnostics, kRange, kIgnore, kVelocityTime}},
    // 3 wave and current profiler; its hidden boxes are chosen below
    {{kDiagnostics, kRange}, {}, {}, {kDiagnostics, kRange}},
    // 4 single-beam
    {{kProfile, kCsv, kNmea, kAmplitude, kDiagnostics, kWave, kSpectrum, kQhrm, kVelocityTime, kInterpolation},
     {kSpectrum, kQhrm},
     {},
     {kProfile, kCsv, kDiagnostics, kWave, kSpectrum, kNmea, kInterpolation, kIgnore, kVelocityTime}},
    // 5 long-range profiler
    {{kRange, kWave, kSpectrum, kNmea, kQhrm, kVelocityTime, kInterpolation},
     {kSpectrum, kQhrm},
     {},
     {kDiagnostics, kInterpolation, kSpectrum, kNmea, kWave, kRange, kIgnore, kVelocityTime}},
    // 6 laboratory velocimeter: the file-mark box keeps its place hidden
    {{kProfile, kCsv, kNmea, kAmplitude, kDiagnostics, kRange, kWave, kInterpolation, kIgnore, IDC_CONVERT_FROM,
      IDC_CONVERT_TO},
     {IDC_CONVERT_TO},
     {kSpectrum},
     kVelocimeterCleared},
};

using Controls = std::map<int, OptionControl>;

// The first mention creates an enabled, visible control without a caption; later mentions return
// that same entry, so changes add up. Controls never mentioned are absent from the result.
OptionControl& Control(Controls& controls, int id)
{
    return controls.try_emplace(id, OptionControl{id, true, true, {}}).first->second;
}

std::vector<OptionControl> InIdOrder(const Controls& controls)
{
    std::vector<OptionControl> list;
    for (const auto& entry : controls)
        list.push_back(entry.second);
    return list;
}

} // namespace

bool* ConvertChoices::Flag(int id)
{
    switch (id) {
    case IDC_CONVERT_AMPLITUDE:
        return &m_bAmplitude;
    case IDC_CONVERT_DIAGNOSTICS:
        return &m_bDiagnostics;
    case IDC_CONVERT_HEADER:
        return &m_bHeader;
    case IDC_CONVERT_RANGE:
        return &m_bRange;
    case IDC_CONVERT_SENSORS:
        return &m_bSensors;
    case IDC_CONVERT_VELOCITY:
        return &m_bVelocity;
    case IDC_CONVERT_WAVE:
        return &m_bWave;
    case IDC_CONVERT_VELOCITY_TIME:
        return &m_bIncludeVelocityTime;
    case IDC_CONVERT_INTERPOLATION:
        return &m_bProfileInterpolation;
    case IDC_CONVERT_QHRM:
        return &m_bQhrm;
    case IDC_CONVERT_WAVE_SPECTRUM:
        return &m_bWaveSpectrum;
    case IDC_CONVERT_ANALOG_SCALING:
        return &m_bAnalogScaling;
    case IDC_CONVERT_PROFILE:
        return &m_bProfile;
    case IDC_CONVERT_PROFILE_CSV:
        return &m_bProfileCsv;
    case IDC_CONVERT_IGNORE_DISCREPANCIES:
        return &m_bIgnoreTimeDiscrepancies;
    case IDC_CONVERT_NMEA:
        return &m_bNmea;
    default:
        return nullptr;
    }
}

// Values within half a second of zero on either side count: 0.4 s is about 4.6e-6 days and passes,
// 1 s is about 1.16e-5 and does not. An invalid date is not a zero date.
bool IsZeroDate(const base::OleDateTime& date)
{
    return date.valid && std::fabs(date.date) < kHalfSecond;
}

std::vector<OptionControl> AdaptToInstrumentType(ConvertChoices& choices, int type, bool waveProcessing)
{
    Controls controls; // a map keeps its entries where they are
    // Each end of the window is judged alone, and a zero date disables its label together with its
    // edit field.
    for (const auto& [date, label, edit] : {std::tuple{&choices.m_from, IDC_CONVERT_FROM_LABEL, IDC_CONVERT_FROM},
                                            std::tuple{&choices.m_to, IDC_CONVERT_TO_LABEL, IDC_CONVERT_TO}}) {
        if (IsZeroDate(*date)) {
            Control(controls, label).enabled = false;
            Control(controls, edit).enabled = false;
        }
    }
    // The reference is used again for type 6 after many insertions, which a map permits.
    OptionControl& allData = Control(controls, IDC_CONVERT_ALL_DATA);
    allData.enabled = allData.visible = false;
    allData.caption = "N/A (all data)";

    // An unknown type, such as -1 or 7, gets only the date and all-data entries, and its choices
    // stay untouched.
    if (type < 0 || type >= static_cast<int>(std::size(kRows)))
        return InIdOrder(controls);
    const TypeRow& row = kRows[type];
    for (int id : row.disabled)
        Control(controls, id).enabled = false;
    for (int id : row.hidden) {
        OptionControl& c = Control(controls, id);
        c.visible = c.enabled = false;
    }
    // A copy, because type 3 may replace the list while the table is constant. Without wave
    // processing its two boxes are hidden but stay enabled; with it, the row's empty list leaves
    // both showing.
    std::vector<int> hiddenButEnabled(row.hiddenButEnabled);
    if (type == 3 && !waveProcessing)
        hiddenButEnabled = {kQhrm, kSpectrum};
    for (int id : hiddenButEnabled)
        Control(controls, id).visible = false;
    // This changes the caller's choices, not just the look of the dialog.
    for (int id : row.cleared)
        *choices.Flag(id) = false;

    // A caption changes only the text: for type 6 the box labelled QEL still edits m_bQhrm.
    switch (type) {
    case 1:
        Control(controls, kSpectrum).caption = "Wave spectrum";
        break;
    case 3:
        Control(controls, kQhrm).caption = "QHRM";
        break;
    case 6:
        Control(controls, kQhrm).caption = "QEL";
        Control(controls, kSpectrum).caption = "Include file mark";
        // The row has hidden the end date's edit field, and this text becomes visible while
        // remaining disabled.
        allData.visible = true;
        break;
    default:
        break;
    }
    return InIdOrder(controls);
}

} // namespace datafiles
