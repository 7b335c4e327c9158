#pragma once

#include "base/SystemTime.h"
#include "datafiles/ExportFileTypes.h"

#include <cstdint>
#include <string>

namespace datafiles {

class CQzFile;

// The per-kind lines that the run asks its writers for; the run opens the
// outputs, applies the window and the counters, and writes what it gets.
enum class RecordLine {
    SinglePointVelocity,    // id 1, 112 -> .dat
    SinglePointBurst,       // id 129 -> .dat
    SinglePointDiagnostics, // id 128 -> .dia
    VelocimeterSensor,      // id 17 -> .sen
    VelocimeterHeaderEnd,   // completes a pending .qsh line
    VelocimeterVelocity,    // id 16 -> .dat
    LabVelocimeterHeader,   // id 80, kept for the summary header
    AdvHeader,              // id 80 -> .adv (bytes)
    LabVelocimeter,         // id 81 -> .dat
    AdvRecord,              // id 81 -> .adv (bytes)
    ImuRaw,                 // id 113 -> .dat, the unit's columns ending the line
    ImuColumns,             // id 113 -> .dat, _ENU.dat, the unit's columns, the line left open
    ImuAttitude,            // id 113 -> .dat, _ENU.dat, heading, pitch and roll ending the line
    ProbeCheck,             // id 7 -> .pck
    MirloVelocity,          // id 64 -> .dat
    Range,                  // id 65 -> .ra(beam + 1)
    Stage,                  // id 66 -> .stg
    StageBurst,             // id 66 of a wave profiler -> .stg
    WaveHeader,             // id 49 -> .whd
    WaveSampleCells,        // id 57 -> .wad
    WaveSampleTimed,        // ids 48, 54 with sample times -> .wad
    WaveSampleCounted,      // ids 48, 54 -> .wad
    WaveParameters,         // id 96 -> .wap
    WaveBands,              // id 97 -> .wbd
    WaveSpectrum,           // id 98 -> .was
    WaveFourier,            // id 99 -> .wcf
    NmeaWaveParameters,     // id 96 -> .nmea
    NmeaWaveBands,          // id 97 -> .nmea
    NmeaWaveSpectrum,       // id 98 -> .nmea
    NmeaWaveFourier,        // id 99 -> .nmea
};

// What a line is made of besides the reader's own members.
struct LineArgs {
    const uint8_t* record = nullptr;
    int size = 0;
    base::SYSTEMTIME time{};
    int burst = 0;
    int sample = 0;
    int beam = 0;
    int cells = 0;
    bool valid = true;
    double temperature = 0;
    // A velocimeter line in the instrument's XYZ: no inertial-unit columns
    // follow, so the line ends.
    bool xyz = false;
    double velocities[4] = {0, 0, 0, 0};
    double heading = 0, pitch = 0, roll = 0; // degrees, from the inertial unit
};

// The writers the conversion run calls besides the current-profile lines it
// formats itself: the summary header, the state log, the per-beam cell files,
// the sentences, the repair and truncation offers and the lines of every
// other record kind. Each does nothing until an implementation plugs in, so
// that the run's dispatch stays in one place.
class ConversionWriters {
public:
    virtual ~ConversionWriters() = default;

    virtual bool OpenStateLog(CQzFile&, const std::string& /*base*/) { return true; }
    // A record handed to the log; the window's ends as OLE dates, 0 when open.
    virtual void LogStateEvents(CQzFile&, const uint8_t* /*record*/, double /*windowStart*/, double /*windowEnd*/) {}
    virtual void CloseStateLog(CQzFile&) {}
    virtual void WriteSummaryHeader(CQzFile&, const std::string& /*base*/, ExportFileTypes) {}
    virtual void OfferTruncation(CQzFile&) {}
    // Writes a repaired copy; true with `path` naming it.
    virtual bool RepairHeader(CQzFile&, std::string& /*path*/) { return false; }
    // The per-beam files and the .sen line of a raw profile record.
    virtual void WriteCellFiles(CQzFile&, const uint8_t* /*record*/, ExportFileTypes, int /*burst*/, int /*sample*/) {}
    virtual void UpdateBoundaryDistances(CQzFile&) {}
    // A velocimeter burst header starts its line: the header writer's burst
    // accumulators start again.
    virtual void StartVelocimeterBurst(CQzFile&) {}
    // Writes the sentences of a raw profile record to the open .nmea output.
    virtual void WriteProfileNmea(CQzFile&, const uint8_t* /*record*/, int /*burst*/, int /*sample*/) {}
    // The line (or the bytes) of one record kind; empty writes nothing.
    virtual std::string FormatLine(CQzFile&, RecordLine, const LineArgs&) { return {}; }
    // The same appended to `out`, so that lines written once a sample can
    // reuse one buffer; true when its line ends are CR LF already.
    virtual bool AppendLine(CQzFile& file, RecordLine kind, const LineArgs& args, std::string& out)
    {
        out += FormatLine(file, kind, args);
        return false;
    }
};

} // namespace datafiles
