#pragma once

#include "datafiles/ConversionWriters.h"

#include <string>
#include <string_view>

namespace datafiles {

class CQzFile;

// The lines of every instrument family but the current profilers; each
// reads its record inside `args.size` only.

// Single-point current meters: ids 1, 112 and 128, and burst id 129.
std::string FormatPointLine(CQzFile& file, const LineArgs& args);
std::string FormatBurstPointLine(CQzFile& file, const LineArgs& args);

// Velocimeters and laboratory velocimeters.
std::string FormatVelocimeterSensorLine(const CQzFile& file, const LineArgs& args);
std::string FormatVelocimeterHeaderTail(const CQzFile& file);
std::string FormatVelocimeterLine(const CQzFile& file, const LineArgs& args);
// The same appended to `out`; a line that ends there (`args.xyz`) ends in `lineEnd`.
void AppendVelocimeterLine(const CQzFile& file, const LineArgs& args, std::string& out, std::string_view lineEnd);
std::string FormatLabHeaderText(const LineArgs& args);
std::string FormatLabVelocityLine(const CQzFile& file, const LineArgs& args);
// The two .adv header blocks, once a run; empty afterwards.
std::string WriteAdvHeader(CQzFile& file, const LineArgs& args);
std::string WriteAdvRecord(const CQzFile& file, const LineArgs& args);

// The inertial unit's columns and the attitude that ends their line.
std::string FormatImuColumns(CQzFile& file, const LineArgs& args, bool endLine);
std::string FormatAttitudeLine(const CQzFile& file, double heading, double pitch, double roll);
// The same appended to `out`, a line's end written as `lineEnd`.
void AppendImuColumns(CQzFile& file, const LineArgs& args, bool endLine, std::string& out, std::string_view lineEnd);
void AppendAttitudeLine(const CQzFile& file, double heading, double pitch, double roll, std::string& out,
                        std::string_view lineEnd);

// Wave bursts.
std::string FormatWaveHeaderLine(const CQzFile& file, const LineArgs& args);
std::string FormatWaveSampleLine(const CQzFile& file, const LineArgs& args, bool timed);
// The same appended to `out`, ending in `lineEnd`.
void AppendWaveSampleLine(const CQzFile& file, const LineArgs& args, bool timed, std::string& out,
                          std::string_view lineEnd);
std::string FormatProfileSampleBlock(const CQzFile& file, const LineArgs& args);
std::string FormatWaveParametersLine(const CQzFile& file, const LineArgs& args);
std::string FormatWaveParametersShortLine(const CQzFile& file, const LineArgs& args);
std::string FormatWaveBandLine(const CQzFile& file, const LineArgs& args);
// The frequencies of a spectrum (0x62) or coefficient (0x63) record.
std::string FormatFrequencyLine(const CQzFile& file, const LineArgs& args);
std::string FormatEnergySpectrumLines(const CQzFile& file, const LineArgs& args);
std::string FormatFourierCoefficientLines(const CQzFile& file, const LineArgs& args);

// Single-beam velocity, range and stage, and probe checks.
std::string FormatMirloVelocityLine(const CQzFile& file, const LineArgs& args);
std::string FormatRangeLine(const CQzFile& file, const LineArgs& args);
std::string FormatStageLine(const CQzFile& file, const LineArgs& args);
std::string FormatBurstStageLine(const CQzFile& file, const LineArgs& args);
std::string FormatProbeCheckLines(const CQzFile& file, const LineArgs& args);

} // namespace datafiles
