/*
 * Writes the part of the header file that explains, column by column, the text files of a
 * conversion run. The column lists are constants in a small row notation; ColumnWriter turns a
 * list into numbered, aligned lines and Render does so for a whole ColumnText. FormatDescriptions
 * makes the choices: it goes from the instrument type to the outputs that the CQzFile reports as
 * written, picks the list that fits the plan and the head, and adds it as a titled block. The
 * flags and settings are only read here, so they have to be final before the call.
 */
#include "datafiles/ConversionTexts.h"

#include "datafiles/FileType.h"
#include "datafiles/OutputFile.h"
#include "datafiles/QzFile.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace datafiles {
namespace {

using namespace planning;

// A column list: rows separated by ';'. A row is a name with its unit in
// parentheses at the end; prefixes: "N:" restarts the numbering at N, "n:"
// numbers the row with the letter n, "~:" leaves it unnumbered, "wN:" numbers
// it N in a wider field; '"' starts a row written as it stands; "@date" is
// the six date rows, "..." two ellipsis rows, "@empty" an empty row. A row
// ending in '|' keeps its padding without a unit.
struct ColumnText {
    // True adds one line break after the last row. Block starts with a line break of its own, so a
    // list with true is followed by an empty line before the next rule of dashes, and a list with
    // false is not.
    bool endsWithLineBreak;
    // Views a string literal, so nothing is owned or freed. Numbers come from the position: a row
    // added or removed shifts those after it up to the next row with a fixed number, and a list
    // that continues this one through "N:" has to be changed along with it.
    std::string_view rows;
};

// Velocimeter header text
constexpr ColumnText kVelocimeterHeaderText{
    false, "@date;Burst counter;No of velocity samples;Noise amplitude (Beam1) (counts);Noise amplitude (Beam2) "
           "(counts);Noise amplitude (Beam3) (counts);Noise correlation (Beam1) (%);Noise correlation (Beam2) "
           "(%);Noise correlation (Beam3) (%);Dist from probe - start (Beam1) (counts);Dist from probe - start (Beam2) "
           "(counts);Dist from probe - start (Beam3) (counts);Dist from probe - start (Avg) (mm);Dist from s.vol - "
           "start (Avg) (mm);Dist from probe - end (Beam1) (counts);Dist from probe - end (Beam2) (counts);Dist from "
           "probe - end (Beam3) (counts);Dist from probe - end (Avg) (mm);Dist from s.vol - end (Avg) (mm)"};
// Velocimeter data text
constexpr ColumnText kVelocimeterDataText{
    false, "Burst counter;Ensemble counter (1-65536);Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) "
           "(m/s);Velocity (Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) "
           "(counts);SNR (Beam1) (dB);SNR (Beam2) (dB);SNR (Beam3) (dB);Correlation (Beam1) (%);Correlation (Beam2) "
           "(%);Correlation (Beam3) (%);Pressure (dbar);Analog input 1;Analog input 2;Checksum (1=failed)"};
// Orientation-matrix IMU text
constexpr ColumnText kOrientationMatrixIMUText{
    false,
    "19:Ensemble counter;Timer (s);Acceleration X (m/s^2);Acceleration Y (m/s^2);Acceleration Z (m/s^2);Angular Rate X "
    "(deg/s);Angular Rate Y (deg/s);Angular Rate Z (deg/s);Magnetometer X (Gauss);Magnetometer Y (Gauss);Magnetometer "
    "Z (Gauss);Orientation Matrix 1,1;Orientation Matrix 1,2;Orientation Matrix 1,3;Orientation Matrix 2,1;Orientation "
    "Matrix 2,2;Orientation Matrix 2,3;Orientation Matrix 3,1;Orientation Matrix 3,2;Orientation Matrix 3,3"};
// Stabilized IMU text
constexpr ColumnText kStabilizedIMUText{
    false,
    "19:Ensemble counter;Timer (s);Stabilized Acceleration X (m/s^2);Stabilized Acceleration Y (m/s^2);Stabilized "
    "Acceleration Z (m/s^2);Angular Rate X (deg/s);Angular Rate Y (deg/s);Angular Rate Z (deg/s);Stabilized "
    "Magnetometer X (Gauss);Stabilized Magnetometer Y (Gauss);Stabilized Magnetometer Z (Gauss)"};
// Delta IMU text with magnetic field
constexpr ColumnText kDeltaIMUTextWithMagneticField{
    false, "19:Ensemble counter;Timer (s);DeltaAngle X (deg);DeltaAngle Y (deg);DeltaAngle Z (deg);DeltaVelocity X "
           "(m/s);DeltaVelocity Y (m/s);DeltaVelocity Z (m/s);Magnetic Field X (Gauss);Magnetic Field Y "
           "(Gauss);Magnetic Field Z (Gauss)"};
// Delta IMU text with orientation matrix
constexpr ColumnText kDeltaIMUTextWithOrientationMatrix{
    false, "19:Ensemble counter;Timer (s);DeltaAngle X (deg);DeltaAngle Y (deg);DeltaAngle Z (deg);DeltaVelocity X "
           "(m/s);DeltaVelocity Y (m/s);DeltaVelocity Z (m/s);Orientation Matrix 1,1;Orientation Matrix "
           "1,2;Orientation Matrix 1,3;Orientation Matrix 2,1;Orientation Matrix 2,2;Orientation Matrix "
           "2,3;Orientation Matrix 3,1;Orientation Matrix 3,2;Orientation Matrix 3,3"};
// Attitude rows
constexpr ColumnText kAttitudeRows{false, "36:Heading (deg);Pitch (deg);Roll (deg)"};
// Velocimeter sensor text
constexpr ColumnText kVelocimeterSensorText{
    false, "@date;Error code;Status code;Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll "
           "(degrees);Temperature (degrees C);Analog input;Checksum (1=failed)"};
// Velocimeter sensor text without attitude
constexpr ColumnText kVelocimeterSensorTextWithoutAttitude{
    false, "@date;Error code;Status code;Battery voltage (V);Soundspeed (m/s);Temperature (degrees C);Analog "
           "input;Checksum (1=failed)"};
// Probe check text
constexpr ColumnText kProbeCheckText{
    false, "Sample|;Distance (mm);Amplitude Beam 1 (counts);Amplitude Beam 2 (counts);Amplitude Beam 3 (counts)"};
// Laboratory data text
constexpr ColumnText kLaboratoryDataText{
    true, "File mark (opt.) (1-16777216);Time (opt.) (s);Ensemble counter (1-16777216);Status;Velocity (Beam1|X) "
          "(m/s);Velocity (Beam2|Y) (m/s);Velocity (Beam3|Z) (m/s);Velocity (Beam4|Z2) (m/s);Amplitude (Beam1) "
          "(counts);Amplitude (Beam2) (counts);Amplitude (Beam3) (counts);Amplitude (Beam4) (counts);SNR (Beam1) "
          "(dB);SNR (Beam2) (dB);SNR (Beam3) (dB);SNR (Beam4) (dB);Correlation (Beam1) (%);Correlation (Beam2) "
          "(%);Correlation (Beam3) (%);Correlation (Beam4) (%)"};
// Laboratory sensor text
constexpr ColumnText kLaboratorySensorText{true,
                                           "Temperature (degrees C);Soundspeed (m/s);Distance (m);Quality (counts)"};
// High-rate text
constexpr ColumnText kHighRateText{
    false, "Month (1-12);Day (1-31);Year;Hour (0-23);Minute (0-59);Second (0-59.999);Velocity (Beam1) (m/s);Velocity "
           "(Beam2) (m/s);Velocity (Beam3) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude "
           "(Beam3) (counts);Correlation (Beam1) (%);Correlation (Beam2) (%);Correlation (Beam3) (%)"};
// Distance sensor text
constexpr ColumnText kDistanceSensorText{
    true, "@date;Error code;Status code;Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll "
          "(degrees);Distance (m);Distance Quality (counts);Temperature (degrees C);Analog input 1;Analog input 2"};
// High-resolution sensor text
constexpr ColumnText kHighResolutionSensorText{
    true, "Month (1-12);Day (1-31);Year;Hour (0-23);Minute (0-59);Second (0-59.999);Burst counter;Ensemble "
          "counter;Error code;Status code;Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll "
          "(degrees);Pressure (dbar);Temperature (degrees C);Analog input 1;Analog input 2"};
// Raw pressure sensor text
constexpr ColumnText kRawPressureSensorText{
    false, "@date;Error code;Status code;Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll "
           "(degrees);Pressure (dbar);Temperature (degrees C);Analog input 1;Analog input 2;Pressure Bridge out "
           "(counts);Pressure Bridge reference (counts);Pressure Raw (counts);Pressure Temperature (degrees C)"};
// Profiler sensor text
constexpr ColumnText kProfilerSensorText{
    true, "@date;Error code;Status code;Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll "
          "(degrees);Pressure (dbar);Temperature (degrees C);Analog input 1;Analog input 2"};
// High-resolution profile text
constexpr ColumnText kHighResolutionProfileText{
    false,
    "\"Header...;Month (1-12);Day (1-31);Year;Hour (0-23);Minute (0-59);Second (0-59);Burst counter;Ensemble "
    "counter;Error code;Status code;Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll "
    "(degrees);Pressure (dbar);Temperature (degrees C);Analog input 1;Analog input 2;Number of beams;Number of "
    "cells;@empty;\"Velocity profile...;1:Cell number;Cell position (m);Velocity (Beam1|X|East) (m/s);Velocity "
    "(Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude "
    "(Beam3) (counts);Correlation (Beam1) (%);w10:Correlation (Beam2) (%);w11:Correlation (Beam3) (%);w12:Speed "
    "(m/s);w13:Direction (degrees);w14:Spare;w15:Spare;w16:Spare;w17:Spare;w18:Spare;w19:Spare;\" ...repeated for all "
    "cells in profile."};
// Profile text
constexpr ColumnText kProfileText{
    false,
    "\"Header...;Month (1-12);Day (1-31);Year;Hour (0-23);Minute (0-59);Second (0-59);Error code;Status code;Battery "
    "voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll (degrees);Pressure (dbar);Temperature "
    "(degrees C);Analog input 1;Analog input 2;Number of beams;Number of cells;@empty;\"Velocity profile...;1:Cell "
    "number;Cell position (m);Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) "
    "(m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) (counts);Speed (m/s);w10:Direction "
    "(degrees);\" ...repeated for all cells in profile."};
// Profile CSV text
constexpr ColumnText kProfileCSVText{
    false, "DateTime|;Battery voltage (V);Heading (degrees);Pitch (degrees);Roll (degrees);Pressure (dbar);Temperature "
           "(degrees C);Analog input 1;Analog input 2;Speed cell 1 (m/s);Direction cell 1 (degrees);\"10-11 repeated "
           "for all cells in profile."};
// Clipped wave header text
constexpr ColumnText kClippedWaveHeaderText{
    true, "@date;Burst counter;No of wave data records;Cell position (m);Battery voltage (V);Soundspeed (m/s);Heading "
          "(degrees);Pitch (degrees);Roll (degrees);Minimum pressure (dbar);Maximum pressure (dbar);Temperature "
          "(degrees C);CellSize (m);Noise amplitude beam 1 (counts);Noise amplitude beam 2 (counts);Noise amplitude "
          "beam 3 (counts);Noise amplitude beam 4 (counts);AST window start (m);AST window size (m);AST window offset "
          "(m);AST window clipped (m)"};
// Wave header text
constexpr ColumnText kWaveHeaderText{
    true,
    "@date;Burst counter;No of wave data records;Cell position (m);Battery voltage (V);Soundspeed (m/s);Heading "
    "(degrees);Pitch (degrees);Roll (degrees);Minimum pressure (dbar);Maximum pressure (dbar);Temperature (degrees "
    "C);CellSize (m);Noise amplitude beam 1 (counts);Noise amplitude beam 2 (counts);Noise amplitude beam 3 "
    "(counts);Noise amplitude beam 4 (counts);AST window start (m);AST window size (m);AST window offset (m)"};
// Second-generation wave header text
constexpr ColumnText kSecondGenerationWaveHeaderText{
    false, "@date;Burst counter;No of wave data records;Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch "
           "(degrees);Roll (degrees);Temperature (degrees C)"};
// Timed surface-track text with SUV
constexpr ColumnText kTimedSurfaceTrackTextWithSUV{
    true, "@date;Pressure (dbar);AST Distance1 (Beam4) (m);AST Distance2 (Beam4) (m);AST Quality (Beam4) "
          "(counts);Heading (degrees);Pitch (degrees);Roll (degrees);Velocity (East) (m/s);Velocity (North) "
          "(m/s);Velocity (Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) (counts)"};
// Timed surface-track text
constexpr ColumnText kTimedSurfaceTrackText{
    true, "@date;Pressure (dbar);AST Distance1 (Beam4) (m);AST Distance2 (Beam4) (m);AST Quality (Beam4) "
          "(counts);Analog input;Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) "
          "(m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) (counts)"};
// Timed 3-beam text
constexpr ColumnText kTimed3BeamText{true,
                                     "@date;Pressure (dbar);Spare;Analog input;Velocity (Beam1|X|East) (m/s);Velocity "
                                     "(Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) (m/s);Velocity (N/A) (m/s)"};
// Timed 4-beam text
constexpr ColumnText kTimed4BeamText{
    true, "@date;Pressure (dbar);Spare;Analog input;Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) "
          "(m/s);Velocity (Beam3|Z|Up) (m/s);Velocity (Beam4) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) "
          "(counts);Amplitude (Beam3) (counts);Amplitude (Beam4) (counts)"};
// Counted surface-track text with SUV
constexpr ColumnText kCountedSurfaceTrackTextWithSUV{
    true,
    "Burst counter;Ensemble counter;Pressure (dbar);AST Distance1 (Beam4) (m);AST Distance2 (Beam4) (m);AST Quality "
    "(Beam4) (counts);Heading (degrees);Pitch (degrees);Roll (degrees);Velocity (East) (m/s);Velocity (North) "
    "(m/s);Velocity (Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) (counts)"};
// Counted surface-track text
constexpr ColumnText kCountedSurfaceTrackText{
    true, "Burst counter;Ensemble counter;Pressure (dbar);AST Distance1 (Beam4) (m);AST Distance2 (Beam4) (m);AST "
          "Quality (Beam4) (counts);Analog input;Velocity (Beam1) (m/s);Velocity (Beam2) (m/s);Velocity (Beam3) "
          "(m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) (counts)"};
// Counted 3-beam text
constexpr ColumnText kCounted3BeamText{
    true, "Burst counter;Ensemble counter;Pressure (dbar);Spare;Analog input;Velocity (Beam1|X|East) (m/s);Velocity "
          "(Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) (m/s);Velocity (N/A) (m/s);Amplitude (Beam1) (counts);Amplitude "
          "(Beam2) (counts);Amplitude (Beam3) (counts);Amplitude (N/A) (counts)"};
// Counted 4-beam text
constexpr ColumnText kCounted4BeamText{
    true, "Burst counter;Ensemble counter;Pressure (dbar);Spare;Analog input;Velocity (Beam1) (m/s);Velocity (Beam2) "
          "(m/s);Velocity (Beam3) (m/s);Velocity (Beam4) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) "
          "(counts);Amplitude (Beam3) (counts);Amplitude (Beam4) (counts)"};
// Surface-track stage text
constexpr ColumnText kSurfaceTrackStageText{
    true, "Burst counter;Unused;Pressure (dbar);AST Distance1 (Beam4) (m);AST Distance2 (Beam4) (m);AST Quality "
          "(Beam4) (counts);Unused;Velocity (Beam1) (m/s);Velocity (Beam2) (m/s);Velocity (Beam3) (m/s);Amplitude "
          "(Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) (counts);Amplitude Cell 1 (counts);Amplitude "
          "Cell 2 (counts);...;~:Amplitude Cell n (counts)"};
// Mirlo data text
constexpr ColumnText kMirloDataText{
    true, "@date;Error code;Status code;Battery voltage (V);Soundspeed (m/s);Temperature (degrees C);Analog input "
          "1;Analog input 2;Velocity Cell 1 (Beam1|X) (m/s);Velocity Cell 1 (Beam2|Y) (m/s);Amplitude Cell 1 (Beam1) "
          "(counts);Amplitude Cell 1 (Beam2) (counts);...;~:Velocity Cell n (Beam1|X) (m/s);~:Velocity Cell n "
          "(Beam2|Y) (m/s);~:Amplitude Cell n (Beam1) (counts);~:Amplitude Cell n (Beam2) (counts)"};
// Mirlo stage sensor text
constexpr ColumnText kMirloStageSensorText{
    true,
    "@date;Blanking (m);Pitch (degrees);Roll (degrees);Pressure (dbar);Stage (m);Quality (counts);StageP (m);QualityP "
    "(counts);Sound speed (m/s);Stage meas above threshold (%);Press meas above threshold (%);Spare 1;Spare 2;Spare 3"};
// Mirlo stage profile text
constexpr ColumnText kMirloStageProfileText{
    true, "Blanking (m);Pitch (degrees);Roll (degrees);Pressure (dbar);Stage (m);Quality (counts);Stage (P) "
          "(m);Quality (P) (counts);Sound speed (m/s);Spare 1;Spare 2;Spare 3;Spare 4;Spare 5;Amplitude Cell 1 "
          "(counts);Amplitude Cell 2 (counts);...;~:Amplitude Cell n (counts)"};
// Mirlo range text
constexpr ColumnText kMirloRangeText{
    true, "@date;Number of beams|;Blanking (m);Noise amplitude beam 1 (counts);Noise amplitude beam 2 (counts);Noise "
          "amplitude beam 3 (counts);Noise amplitude beam 4 (counts);Amplitude Cell 1 (counts);Amplitude Cell 2 "
          "(counts);...;~:Amplitude Cell n (counts)"};
// Point text
constexpr ColumnText kPointText{
    false, "@date;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) (m/s);Velocity "
           "(Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) "
           "(counts);Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll (degrees);Pressure "
           "(dbar);Temperature (degrees C);Analog input 1;Analog input 2;Speed (m/s);Direction (degrees)"};
// Point text with conductivity
constexpr ColumnText kPointTextWithConductivity{
    false, "@date;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) (m/s);Velocity "
           "(Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) "
           "(counts);Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll (degrees);Pressure "
           "(dbar);Temperature (degrees C);Analog input 1;Conductivity (S/m);Salinity;Speed (m/s);Direction (degrees)"};
// Point text with used sound speed
constexpr ColumnText kPointTextWithUsedSoundSpeed{
    false,
    "@date;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) "
    "(m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) (counts);Battery voltage "
    "(V);Soundspeed (m/s);Soundspeed used (m/s);Heading (degrees);Pitch (degrees);Roll (degrees);Pressure "
    "(dbar);Pressure (m);Temperature (degrees C);Analog input 1;Analog input 2;Speed (m/s);Direction (degrees)"};
// Point text with used sound speed and conductivity
constexpr ColumnText kPointTextWithUsedSoundSpeedAndConductivity{
    false, "@date;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) (m/s);Velocity "
           "(Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) "
           "(counts);Battery voltage (V);Soundspeed (m/s);Soundspeed used (m/s);Heading (degrees);Pitch (degrees);Roll "
           "(degrees);Pressure (dbar);Pressure (m);Temperature (degrees C);Analog input 1;Conductivity "
           "(S/m);Salinity;Speed (m/s);Direction (degrees)"};
// Point text with the multiparameter sonde
constexpr ColumnText kPointTextWithTheMultiparameterSonde{
    false, "@date;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity (Beam2|Y|North) (m/s);Velocity "
           "(Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude (Beam3) "
           "(counts);Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll (degrees);Pressure "
           "(dbar);Temperature (degrees C);Analog input 1;Analog input 2;Speed (m/s);Direction (degrees);Temperature "
           "(MS5) (degrees C);Oxygen (MS5) (mg/L);Turbidity (MS5) (NTU);Conductivity (MS5) (mS)"};
// Burst text
constexpr ColumnText kBurstText{
    false, "@date;Burst counter;Ensemble counter;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity "
           "(Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) "
           "(counts);Amplitude (Beam3) (counts);Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch "
           "(degrees);Roll (degrees);Pressure (dbar);Temperature (degrees C);Analog input 1;Analog input 2;Speed "
           "(m/s);Direction (degrees);Magnetometer X (counts);Magnetometer Y (counts);Magnetometer Z (counts)"};
// Burst text with conductivity
constexpr ColumnText kBurstTextWithConductivity{
    false,
    "@date;Burst counter;Ensemble counter;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity "
    "(Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude "
    "(Beam3) (counts);Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch (degrees);Roll (degrees);Pressure "
    "(dbar);Temperature (degrees C);Analog input 1;Conductivity (S/m);Salinity;Speed (m/s);Direction "
    "(degrees);Magnetometer X (counts);Magnetometer Y (counts);Magnetometer Z (counts)"};
// Burst text with used sound speed
constexpr ColumnText kBurstTextWithUsedSoundSpeed{
    false,
    "@date;Burst counter;Ensemble counter;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity "
    "(Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) (counts);Amplitude "
    "(Beam3) (counts);Battery voltage (V);Soundspeed (m/s);Soundspeed used (m/s);Heading (degrees);Pitch "
    "(degrees);Roll (degrees);Pressure (dbar);Pressure (m);Temperature (degrees C);Analog input 1;Analog input 2;Speed "
    "(m/s);Direction (degrees);Magnetometer X (counts);Magnetometer Y (counts);Magnetometer Z (counts)"};
// Burst text with used sound speed and conductivity
constexpr ColumnText kBurstTextWithUsedSoundSpeedAndConductivity{
    false, "@date;Burst counter;Ensemble counter;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity "
           "(Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) "
           "(counts);Amplitude (Beam3) (counts);Battery voltage (V);Soundspeed (m/s);Soundspeed used (m/s);Heading "
           "(degrees);Pitch (degrees);Roll (degrees);Pressure (dbar);Pressure (m);Temperature (degrees C);Analog input "
           "1;Conductivity (S/m);Salinity;Speed (m/s);Direction (degrees);Magnetometer X (counts);Magnetometer Y "
           "(counts);Magnetometer Z (counts)"};
// Burst text with the multiparameter sonde
constexpr ColumnText kBurstTextWithTheMultiparameterSonde{
    false, "@date;Burst counter;Ensemble counter;Error code;Status code;Velocity (Beam1|X|East) (m/s);Velocity "
           "(Beam2|Y|North) (m/s);Velocity (Beam3|Z|Up) (m/s);Amplitude (Beam1) (counts);Amplitude (Beam2) "
           "(counts);Amplitude (Beam3) (counts);Battery voltage (V);Soundspeed (m/s);Heading (degrees);Pitch "
           "(degrees);Roll (degrees);Pressure (dbar);Temperature (degrees C);Analog input 1;Analog input 2;Speed "
           "(m/s);Direction (degrees);Magnetometer X (counts);Magnetometer Y (counts);Magnetometer Z "
           "(counts);Temperature (MS5) (degrees C);Oxygen (MS5) (mg/L);Turbidity (MS5) (NTU);Conductivity (MS5) (mS)"};
// Wave parameter text
constexpr ColumnText kWaveParameterText{
    false,
    "@date;Spectrum type (0-Pressure, 1-Velocity, 3-AST);Significant height (Hm0) (m);Mean 1/3 height (H3) (m);Mean "
    "1/10 height (H10) (m);Maximum height (Hmax) (m);Mean Height (Hmean) (m);Mean  period (Tm02) (s);Peak period (Tp) "
    "(s);Mean zerocrossing period (Tz) (s);Mean 1/3 Period (T3) (s);Mean 1/10 Period (T10) (s);Maximum Period (Tmax) "
    "(s);Peak direction (DirTp) (deg);Directional spread (SprTp) (deg);Mean direction (Mdir) (deg);Unidirectivity "
    "index;Mean Pressure (dbar);Mean AST distance (m);Mean AST distance (Ice) (m);No Detects;Bad Detects;Number of "
    "Zero-Crossings;Current speed (wave cell) (m/s);Current direction (wave cell) (degrees);Error Code"};
// Short wave parameter text
constexpr ColumnText kShortWaveParameterText{
    false, "@date;Spectrum type (0-Pressure, 1-Velocity, 3-AST);Significant height (Hm0) (m);Mean 1/3 height (H3) "
           "(m);Mean 1/10 height (H10) (m);Maximum height (Hmax) (m);Mean  period (Tm02) (s);Peak period (Tp) (s);Mean "
           "zerocrossing period (Tz) (s);Peak direction (DirTp) (deg);Directional spread (SprTp) (deg);Mean direction "
           "(Mdir) (deg);Unidirectivity index;Mean Pressure (dbar);No Detects;Bad Detects;Current speed (wave cell) "
           "(m/s);Current direction (wave cell) (degrees);Error Code"};
// Wave band text
constexpr ColumnText kWaveBandText{
    false, "@date;Spectrum type (0-Pressure, 1-Velocity, 3-AST);Low frequency (Hz);High frequency (Hz);Significant "
           "height (Hm0) (m);Mean  period (Tm02) (s);Peak period (Tp) (s);Peak direction (DirTp) (deg);Directional "
           "spread (SprTp) (deg);Mean direction (Mdir) (deg);Error Code"};
// Wave spectrum text
constexpr ColumnText kWaveSpectrumText{
    false, "~:Frequency Vector (Hz);Power Spectrum (m^2/Hz);Power Spectrum (m^2/Hz);...;n:Power Spectrum (m^2/Hz)"};
// Fourier coefficient text
constexpr ColumnText kFourierCoefficientText{
    false, "\"Fourier Coefficients:;\" Burst 1  A1 [rows = # frequencies];\" Burst 1  B1 [rows = # frequencies];\" "
           "Burst 1  A2 [rows = # frequencies];\" Burst 1  B2 [rows = # frequencies];\"       .;\"       .;\" Burst n  "
           "A1 [rows = # frequencies];\" Burst n  B1 [rows = # frequencies];\" Burst n  A2 [rows = # frequencies];\" "
           "Burst n  B2 [rows = # frequencies]"};

// Takes six numbers wherever "@date" stands, so the row after it is 7 in a list that starts with
// it. It must not hold "@date" itself, or Row and Rows would call each other without end. Lists
// whose seconds have a fraction spell the six rows out instead.
constexpr std::string_view kDateRows = "Month (1-12);Day (1-31);Year;Hour (0-23);Minute (0-59);Second (0-59)";

// One numbered row: number field, three spaces, the name in 33 characters, the unit.
std::string NumberedRow(const std::string& number, std::string_view row)
{
    bool keepPadding = false;
    // Only a '|' at the very end is a mark and is cut off; those inside a name, as in
    // "(Beam1|X|East)", stay. "DateTime|" becomes "DateTime" and 25 blanks, 33 characters in all.
    if (!row.empty() && row.back() == '|') {
        keepPadding = true;
        row.remove_suffix(1);
    }
    std::string_view name = row;
    std::string_view unit;
    // The last " (" starts the unit, so earlier parentheses stay in the name: "Velocity
    // (Beam1|X|East) (m/s)" splits into a name of 23 characters and "(m/s)". The same rule moves a
    // range or a remark into the unit column, as in "Month (1-12)" or "Checksum (1=failed)". A row
    // that closes with ')' but has no " (" is all name.
    if (!row.empty() && row.back() == ')') {
        const size_t open = row.rfind(" (");
        if (open != std::string_view::npos) {
            name = row.substr(0, open);
            unit = row.substr(open + 1);
        }
    }
    std::string line = number + "   " + std::string(name);
    // A row with neither unit nor mark ends right after its name, so no blanks trail behind it.
    // Otherwise the padding puts the unit in column 39: two characters of number, three blanks and
    // 33 of name come before it.
    if (!unit.empty() || keepPadding) {
        // The test is needed because size() is unsigned: for a name of 35 characters, 33 - 35
        // would wrap to a huge count and append would throw. A name of 33 characters or more gets
        // no padding, and its unit follows without a blank.
        if (name.size() < 33)
            line.append(33 - name.size(), ' ');
        line += unit;
    }
    return line;
}

// Turns the row notation into lines and counts as it goes. Rows can be called again and goes on
// with the same numbering, which is how "@date" is expanded; Text only joins what has been
// gathered and leaves the state as it is. Each text takes a writer of its own, so that its numbers
// start at 1.
class ColumnWriter {
public:
    void Rows(std::string_view rows)
    {
        // Each turn cuts off the text up to the next ';'. Without one, find gives npos, substr
        // takes the whole rest and the loop ends. There is no escape, so a name can't hold a ';'.
        // One at the very end adds no row, but an empty row in the middle must not occur, because
        // Row calls front() on it: a blank line is written "@empty".
        while (!rows.empty()) {
            const size_t end = rows.find(';');
            Row(rows.substr(0, end));
            rows = end == std::string_view::npos ? std::string_view{} : rows.substr(end + 1);
        }
    }
    std::string Text(bool endsWithLineBreak)
    {
        std::string text;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            // Breaks go between the lines, not after each, so that the end of the text is left to
            // the flag alone.
            if (i)
                text += '\n';
            text += m_lines[i];
        }
        return endsWithLineBreak ? text + '\n' : text;
    }

private:
    void Row(std::string_view row)
    {
        // Goes back through Rows, so the date rows are counted like others: in "@date;Burst
        // counter" the counter is 7.
        if (row == "@date")
            return Rows(kDateRows);
        // The dots stand in column 6, under the names, and take no number. A row behind them needs
        // a mark such as "n:" or "~:", or it would count on as if no columns had been left out:
        // after rows 1 and 2 it would be 3.
        if (row == "...") {
            m_lines.emplace_back("     .");
            m_lines.emplace_back("     .");
            return;
        }
        // Tested before the search for a colon, since a literal row may hold one: the heading
        // "Fourier Coefficients:" would otherwise be numbered like a name. The quote is dropped,
        // blanks behind it are kept and the count does not move.
        if (row == "@empty" || row.front() == '"') {
            m_lines.emplace_back(row == "@empty" ? std::string_view{} : row.substr(1));
            return;
        }
        // Only the text before the first colon can be a mark. A row without a colon, or with a
        // prefix that none of the tests below knows, falls through to the last line and is
        // numbered with its full text.
        const size_t colon = row.find(':');
        const std::string_view mark = colon == std::string_view::npos ? std::string_view{} : row.substr(0, colon);
        // Works on m_next by reference: the row gets the present number, then the count goes up.
        // "19:Ensemble counter;Timer (s)" therefore gives 19 and 20.
        const auto numbered = [&](std::string_view rest) {
            m_lines.push_back(NumberedRow(Number(m_next, 2), rest));
            ++m_next;
        };
        // The blank before the n fills the two-character number field, so the name lines up with
        // numbered rows. Neither this mark nor "~" moves the count. The spectrum list uses both:
        // its frequency row has no number, the two rows after it are 1 and 2, and the last one is
        // n.
        if (mark == "n")
            return m_lines.push_back(NumberedRow(" n", row.substr(colon + 1)));
        if (mark == "~")
            return m_lines.push_back(NumberedRow("  ", row.substr(colon + 1)));
        // Digits must follow the 'w', because std::stoi throws when it finds none. A name that
        // begins with a small w and holds a colon would be read as such a mark too.
        if (!mark.empty() && mark.front() == 'w') {
            m_next = std::stoi(std::string(mark.substr(1)));
            // Three characters and two spaces less: the name stays in column 6.
            std::string line = NumberedRow(Number(m_next, 3), row.substr(colon + 1));
            // Index 3 is the first blank behind the three-character number: " 10   Speed" becomes
            // " 10  Speed", and the unit moves back to column 39 with it.
            line.erase(3, 1);
            m_lines.push_back(line);
            // The next row without a mark would have the right number but the narrow field again,
            // so a run of wide numbers marks each of its rows, as the high-resolution profile does
            // from w10 to w19.
            ++m_next;
            return;
        }
        // The cast matters because isdigit is undefined for negative values, which a signed char
        // gives for bytes above 127. "36:Heading (deg)" sets the count to 36 and the two rows
        // after it become 37 and 38; "1:Cell number" starts again in the middle of a list.
        if (!mark.empty() && std::isdigit(static_cast<unsigned char>(mark.front()))) {
            m_next = std::stoi(std::string(mark));
            return numbered(row.substr(colon + 1));
        }
        numbered(row);
    }
    // Right-aligns n with blanks. A number wider than its field is not cut and pushes the name to
    // the right. The sizes are compared before the subtraction because that is unsigned: for 100
    // in a field of 2, 2 - 3 would wrap to a huge count.
    static std::string Number(int n, int width)
    {
        std::string text = std::to_string(n);
        return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, ' ') + text;
    }

    // Finished lines in output order, without line breaks; Text adds those.
    std::vector<std::string> m_lines;
    // The number the next counted row gets. Counted rows raise it by one, and a mark with a number
    // sets it first.
    int m_next = 1;
};

// Uses a fresh writer for each call, so a text that continues another has to bring its own start
// number. The IMU lists do this with 19, behind the 18 rows of kVelocimeterDataText.
std::string Render(const ColumnText& text)
{
    ColumnWriter writer;
    writer.Rows(text.rows);
    return writer.Text(text.endsWithLineBreak);
}

// Two texts as one: the first's rows, a line break, then the second's.
std::string Render(const ColumnText& first, const ColumnText& second)
{
    // The numbering does not run on from the first text to the second. It fits for the
    // orientation-matrix list because its 17 rows from 19 on end at 35 and kAttitudeRows opens
    // with "36:". The break added here expects a first text that ends without one; otherwise an
    // empty line would come between the two.
    return Render(first) + "\n" + Render(second);
}

// Indexed by the beam, counted from 0. There are four entries, so a caller has to keep the beam
// below 4, as CellBlocks does with its limit.
const char* const kVelocityTags[] = {"(Beam1|X|East)", "(Beam2|Y|North)", "(Beam3|Z|Up)", "(Beam4|Z2|Up2)"};

// How the columns of a per-beam file begin. Plain names its cells from 1 and ZCell from 0;
// HighResolution puts a burst and an ensemble counter first, so that cell 1 is column 3 there.
enum class CellVariant { Plain, ZCell, HighResolution };

// The per-beam column text of one kind ("Velocity", "Amplitude", "Correlation").
std::string CellText(const char* kind, int beam, CellVariant variant)
{
    // The kind is a plain pointer and is wrapped in a string, because == on two char pointers
    // would compare addresses, not letters. Velocity takes its tag from the table; the other kinds
    // get the beam number only, counted from 1 in the text, so beam 0 is "(Beam1)".
    const std::string tag =
        std::string(kind) == "Velocity" ? kVelocityTags[beam] : "(Beam" + std::to_string(beam + 1) + ")";
    // A kind that is neither "Velocity" nor "Amplitude" falls to "(%)", so a new kind with another
    // unit needs a case here.
    const std::string unit =
        std::string(kind) == "Velocity" ? "(m/s)" : (std::string(kind) == "Amplitude" ? "(counts)" : "(%)");
    // The cell is passed as text because the last one is named "n". For "Amplitude", beam 1 and
    // cell "2" the result is "Amplitude Cell 2 (Beam2) (counts)", which NumberedRow later splits
    // before "(counts)".
    const auto cell = [&](const std::string& k) { return std::string(kind) + " Cell " + k + " " + tag + " " + unit; };
    std::string rows;
    if (variant == CellVariant::HighResolution)
        rows = "Burst counter;Ensemble counter;";
    // Two cells show the pattern; the dots and a row n stand for the rest. In the plain form rows
    // 1 and 2 are cells 1 and 2, with ZCell they are cells 0 and 1.
    rows += variant == CellVariant::ZCell ? cell("0") + ";" + cell("1") : cell("1") + ";" + cell("2");
    rows += ";...;n:" + cell("n");
    // Only the plain correlation text of the fourth beam ends in a line break, which leaves an
    // empty line behind that block; with three beams no correlation block has one.
    const bool lineBreak = variant == CellVariant::Plain && std::string(kind) == "Correlation" && beam == 3;
    ColumnWriter writer;
    writer.Rows(rows);
    return writer.Text(lineBreak);
}

// Chooses and writes the blocks for one file. Write is the entry and is meant to run once for an
// object, since a second call would write the heading and the blocks again. The methods for the
// instrument types only decide which lists apply; the layout of a block is left to Block.
class FormatDescriptions {
public:
    FormatDescriptions(const CQzFile& file, OutputFile& hdr, const std::string& base, ExportFileTypes bits)
        : m_file(file), m_hdr(hdr), m_base(base), m_bits(bits)
    {
    }

    void Write()
    {
        // No line break at the end, because each block begins with one. When no output was
        // written, the heading stands without blocks.
        m_hdr.Write("\nData file format");
        switch (m_file.m_nFileType) {
        case kTypeVelocimeter:
            Velocimeter();
            break;
        case kTypeLabVelocimeter:
            LabVelocimeter();
            break;
        case kTypeProfiler:
        case kTypeWaveProfiler:
        case kTypeLongRange:
            Profiler();
            break;
        case kTypeMirlo:
            Mirlo();
            break;
        // Takes the single-point type and also any code not listed above, so an unknown type is
        // described as a point meter instead of being left out.
        default:
            SinglePoint();
            break;
        }
        // Runs whatever the type, after the type's own blocks, so the wave results come last.
        WaveBlocks();
    }

private:
    // The leading line break ends whatever was written before, so a text need not end in one. With
    // the base "run1" and the extension ".sen" it writes a rule of 69 dashes, the line
    // "[run1.sen]" and the text, with nothing added behind it.
    void Block(const std::string& extension, const std::string& text)
    {
        m_hdr.Write("\n" + std::string(69, '-') + "\n[" + m_base + extension + "]\n" + text);
    }
    // T follows from the field's own type, so a caller names just the field and gets the value by
    // copy.
    template <class T> T Plan(Field<T> field) const { return m_file.plan[field]; }

    // Describes the velocimeter outputs. Two plan values shape the result: the option says whether
    // IMU columns exist at all, and imuType which list they use; imuType means nothing while the
    // option is 0.
    void Velocimeter()
    {
        const bool imu = Plan(kVelOption1254) != 0;
        const int imuType = Plan(kHeadChoice);
        if (m_file.m_bQshWritten)
            Block(".qsh", Render(kVelocimeterHeaderText));
        if (m_file.m_bVelocityWritten) {
            std::string text = Render(kVelocimeterDataText);
            // The IMU columns extend the same data line, so their list is joined to the .dat text
            // instead of opening a block of its own. The data list ends without a line break,
            // hence the "\n" before each addition.
            if (imu) {
                switch (imuType) {
                case 0:
                    text += "\n" + Render(kOrientationMatrixIMUText);
                    break;
                case 1:
                    text += "\n" + Render(kStabilizedIMUText);
                    break;
                case 2:
                    text += "\n" + Render(kDeltaIMUTextWithMagneticField);
                    break;
                case 3:
                    // Of the four types only this one ends its line with heading, pitch and roll,
                    // as columns 36 to 38. The sensor list below leaves the three out for it, so
                    // the two choices have to change together.
                    text += "\n" + Render(kDeltaIMUTextWithOrientationMatrix, kAttitudeRows);
                    break;
                // A type outside 0 to 3 adds no rows, and the text describes the first 18 columns
                // only.
                default:
                    break;
                }
            }
            Block(".dat", text);
        }
        // The option is tested as well, because the plan may hold type 3 while the option is off;
        // the list with heading, pitch and roll applies then. Without those three rows the
        // temperature is column 11 instead of 14.
        if (m_file.m_bSensorWritten)
            Block(".sen", Render(imu && imuType == 3 ? kVelocimeterSensorTextWithoutAttitude : kVelocimeterSensorText));
        if (m_file.m_bProbeCheckWritten)
            Block(".pck", Render(kProbeCheckText));
        // The lists used above all end without a line break, so the section is closed with one
        // here.
        m_hdr.Write("\n");
    }

    // Three blocks that depend on one flag each. The data and sensor lists end in a line break,
    // which sets an empty line behind them; the probe check list is shared with the other
    // velocimeters and has none.
    void LabVelocimeter()
    {
        if (m_file.m_bVelocityWritten)
            Block(".dat", Render(kLaboratoryDataText));
        if (m_file.m_bSensorWritten)
            Block(".sen", Render(kLaboratorySensorText));
        if (m_file.m_bProbeCheckWritten)
            Block(".pck", Render(kProbeCheckText));
    }

    // Writes one block for each beam, with the letter and the beam number as the extension: 'v'
    // and three beams give .v1, .v2 and .v3. zCellVariant says whether this kind may start at cell
    // 0; correlation passes false and so never does, whatever the plan holds.
    void CellBlocks(const char* kind, char letter, bool zCellVariant)
    {
        const bool highResolution = IsHighResolutionPlan(m_file);
        // High resolution wins over the Z cell: its list opens with the two counters and then
        // starts at cell 1, even where kZCell is set.
        const CellVariant variant = highResolution
                                        ? CellVariant::HighResolution
                                        : (zCellVariant && Plan(kZCell) != 0 ? CellVariant::ZCell : CellVariant::Plain);
        // The limit keeps the index inside the four entries of kVelocityTags. The explicit int
        // lets std::min compare the plan's value with 4 even if the field has another integer
        // type. With zero beams the loop writes nothing.
        const int beams = std::min<int>(Plan(kBeams), 4);
        for (int b = 0; b < beams; ++b)
            Block(std::string(".") + letter + std::to_string(b + 1), CellText(kind, b, variant));
    }

    // Describes the outputs of profilers, wave profilers and long-range files in a fixed order,
    // each under its own flag. Settings of the plan and the head change only which list a block
    // shows, not whether it appears; the one exception is the high-rate block, which also needs a
    // high-resolution plan.
    void Profiler()
    {
        const bool highResolution = IsHighResolutionPlan(m_file);
        if (m_file.m_bVelocityFilesWritten) {
            CellBlocks("Velocity", 'v', true);
            // This block has no flag of its own: it follows the velocity files and is left out
            // when they were not written.
            if (highResolution)
                Block(".hr2", Render(kHighRateText));
        }
        if (m_file.m_bAmplitudeFilesWritten)
            CellBlocks("Amplitude", 'a', true);
        if (m_file.m_bCorrelationFilesWritten)
            CellBlocks("Correlation", 'c', false);
        if (m_file.m_bSensorWritten) {
            // Both conditions are needed: bit 0x400 in word 4 of the head and the production flag.
            // With either one missing the ordinary sensor list is used, which lacks the last four
            // columns.
            const bool rawPressure = (m_file.conf.GetHeadWord(4) & 0x400) && m_file.m_bProduction;
            // The first match wins: a distance measurement hides high resolution, and high
            // resolution hides raw pressure. Several of these can hold at once, so changing the
            // order changes the list that is shown.
            Block(".sen", Render(Plan(kDistanceMeasurement) != 0 ? kDistanceSensorText
                                 : highResolution                ? kHighResolutionSensorText
                                 : rawPressure                   ? kRawPressureSensorText
                                                                 : kProfilerSensorText));
        }
        if (m_file.m_bVelocityWritten)
            Block(".dat", Render(highResolution ? kHighResolutionProfileText : kProfileText));
        if (m_file.m_bCsvWritten)
            Block(".csv", Render(kProfileCSVText));
        // A sentence instead of a column list, so it goes to Block without Render and gets no
        // number.
        if (m_file.m_bNmeaWritten)
            Block(".nmea", " Refer to Interface Guide for format description.");
        // The option bit is tested first and so overrides the second-generation format. Its list
        // is the ordinary wave header with one more column at the end, the clipped AST window as
        // column 26.
        if (m_file.m_bWaveHeaderWritten)
            Block(".whd", Render((m_bits & kExportOption)      ? kClippedWaveHeaderText
                                 : Plan(kSecondGenFormat) != 0 ? kSecondGenerationWaveHeaderText
                                                               : kWaveHeaderText));
        if (m_file.m_bWaveDataWritten)
            Block(".wad", Render(WaveSampleText()));
        if (m_file.m_bStageWritten)
            Block(".stg", Render(kSurfaceTrackStageText));
    }

    // Picks one of eight lists from three questions: time or counters, instrument generation, and
    // then SUV or the file type. The reference stays valid after the return because it names a
    // constant at namespace scope.
    const ColumnText& WaveSampleText() const
    {
        const bool suv = Plan(kWaveAst) != 0;
        // With the time a line opens with six date columns, without it with the burst and ensemble
        // counters; the pressure is column 7 in the first case and column 3 in the second.
        if (m_file.m_bIncludeVelocityTime) {
            if (Plan(kSecondGenInstrument) != 0)
                return suv ? kTimedSurfaceTrackTextWithSUV : kTimedSurfaceTrackText;
            // Only three types reach this method through Profiler, so anything but kTypeProfiler
            // is a wave profiler or a long-range file and takes the four-beam list. For a
            // second-generation instrument the type is not asked at all.
            return m_file.m_nFileType == kTypeProfiler ? kTimed3BeamText : kTimed4BeamText;
        }
        if (Plan(kSecondGenInstrument) != 0)
            return suv ? kCountedSurfaceTrackTextWithSUV : kCountedSurfaceTrackText;
        return m_file.m_nFileType == kTypeProfiler ? kCounted3BeamText : kCounted4BeamText;
    }

    // Each block depends on one flag and has one fixed list; no plan setting changes them. The
    // lists end in a line break, so an empty line separates the blocks.
    void Mirlo()
    {
        if (m_file.m_bVelocityWritten)
            Block(".dat", Render(kMirloDataText));
        if (m_file.m_bSensorWritten)
            Block(".sen", Render(kMirloStageSensorText));
        if (m_file.m_bStageWritten)
            Block(".stg", Render(kMirloStageProfileText));
        // The "[n]" is literal text and is not replaced by a number: with the base "run1" the
        // title reads "[run1.ra[n]]", and the block appears once.
        if (m_file.m_bRangeWritten)
            Block(".ra[n]", Render(kMirloRangeText));
    }

    // The third character of the head serial, or the serial's beginning,
    // marks heads that measure their own sound speed.
    bool SpecialHead() const
    {
        const std::string serial = m_file.conf.GetHeadSerial();
        const int code = m_file.conf.GetInstrumentType();
        // The length is tested first because a shorter serial has no third character. With code 0
        // "ABL12" answers true and "AB" false.
        if (code == 0)
            return serial.size() >= 3 && serial[2] == 'L';
        // With position 0, rfind can match only at the start, so these are prefix tests: "A3P100"
        // counts, "XA3P" does not. A code other than 0 and 2 gives false whatever the serial is.
        return code == 2 && (serial.rfind("A3P", 0) == 0 || serial.rfind("A6P", 0) == 0 || serial.rfind("H6P", 0) == 0);
    }

    // Chooses among ten lists, five for bursts and five for single points, from the head and two
    // configuration words. The choices differ in their columns, so a wrong one would shift the
    // numbers for the rest of the line.
    void SinglePoint()
    {
        const uint16_t mode = m_file.conf.GetUserWord(58);
        const uint16_t option = m_file.conf.GetUserWord(68);
        // Such a head adds two columns, the sound speed used and the pressure in metres; in the
        // point list the speed moves from column 24 to 26.
        const bool special = SpecialHead();
        // Conductivity and salinity stand in place of the second analog input, so the columns
        // after them move by one: in the point list the speed goes from 24 to 25.
        const bool conductivity = mode & 0x200;
        // Adds four columns at the end of the line, 26 to 29 in the point list, so no other column
        // moves.
        const bool sonde = option & 0x1000;
        if (m_file.m_bVelocityWritten) {
            const ColumnText* text = nullptr;
            // Bit 0x08 selects the burst lists, which put two counters behind the date and three
            // magnetometer columns behind the direction. In both halves the head and the
            // conductivity combine freely, while the sonde counts only if both are off. Mode 0x208
            // with an ordinary head gives the burst list with conductivity, even when the sonde
            // bit is set.
            if (mode & 0x08)
                text = special ? (conductivity ? &kBurstTextWithUsedSoundSpeedAndConductivity
                                               : &kBurstTextWithUsedSoundSpeed)
                               : (conductivity ? &kBurstTextWithConductivity
                                               : (sonde ? &kBurstTextWithTheMultiparameterSonde : &kBurstText));
            else
                text = special ? (conductivity ? &kPointTextWithUsedSoundSpeedAndConductivity
                                               : &kPointTextWithUsedSoundSpeed)
                               : (conductivity ? &kPointTextWithConductivity
                                               : (sonde ? &kPointTextWithTheMultiparameterSonde : &kPointText));
            // Both branches above assign a list in every case, so the pointer is not null here.
            Block(".dat", Render(*text));
        }
        // Uses the point layout even when the velocity file holds bursts: the mode bits and the
        // sonde are not looked at, only the head changes the list.
        if (m_file.m_bDiagnosticsWritten)
            Block(".dia", Render(special ? kPointTextWithUsedSoundSpeed : kPointText));
    }

    // Asks the output set which wave outputs are open at this moment, where the other blocks go by
    // flags on the file. It therefore has to run while IsOpen still answers true for the outputs
    // to be described.
    void WaveBlocks()
    {
        const OutputSet& outputs = m_file.Outputs();
        // The short list leaves out seven columns and has 24 instead of 31; the error code is the
        // last one in both.
        if (outputs.IsOpen(Output::WaveParameters))
            Block(".wap", Render(m_file.m_bWaveParameterFormat ? kShortWaveParameterText : kWaveParameterText));
        if (outputs.IsOpen(Output::WaveBands))
            Block(".wbd", Render(kWaveBandText));
        if (outputs.IsOpen(Output::WaveSpectra))
            Block(".was", Render(kWaveSpectrumText));
        // The rows of this list are literal, so they carry no numbers: they name the four groups
        // A1, B1, A2 and B2 that repeat for each burst, not the columns of a line.
        if (outputs.IsOpen(Output::WaveFourier))
            Block(".wcf", Render(kFourierCoefficientText));
    }

    // This and the next two are references, not copies: the file, the header output and the base
    // name belong to the caller and must outlive the object.
    const CQzFile& m_file;
    OutputFile& m_hdr;
    const std::string& m_base;
    // Only kExportOption is looked at, for the choice of the wave header list; which blocks appear
    // does not depend on these bits.
    ExportFileTypes m_bits;
};

} // namespace

// The object lives for this one statement, so the references it holds to the arguments can't
// outlast them. Since `file` is const, the call changes nothing but what goes into `hdr`.
void WriteFormatDescriptions(const CQzFile& file, OutputFile& hdr, const std::string& base, ExportFileTypes bits)
{
    FormatDescriptions(file, hdr, base, bits).Write();
}

} // namespace datafiles
