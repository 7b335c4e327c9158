#pragma once

#include "datafiles/ExportFileTypes.h"
#include "datafiles/OutputFile.h"

#include <array>
#include <atomic>
#include <string>

namespace datafiles {

// The outputs of one conversion: one base name, one extension each.
enum class Output {
    Header,
    StateLog,
    Data,
    EnuData,
    Csv,
    Nmea,
    Diagnostics,
    Sensors,
    VelocimeterHeader,
    WaveHeader,
    WaveSamples,
    WaveParameters,
    WaveBands,
    WaveSpectra,
    WaveFourier,
    WaveLevels,
    Stage,
    ProbeCheck,
    Hr2,
    Velocity1,
    Velocity2,
    Velocity3,
    Velocity4,
    Amplitude1,
    Amplitude2,
    Amplitude3,
    Amplitude4,
    Correlation1,
    Correlation2,
    Correlation3,
    Correlation4,
    Range1,
    Range2,
    Range3,
    Range4,
    Adv,
    Count
};

// The per-beam output of `first` (Velocity1, Amplitude1, ...) for beam 0 to 3.
constexpr Output BeamOutput(Output first, int beam)
{
    return static_cast<Output>(static_cast<int>(first) + beam);
}

// The file name of an output: base and its extension.
std::string OutputName(Output output, const std::string& base);

// The prefix of a numbered output set: base and a three-digit counter.
std::string NumberedPrefix(const std::string& base, int counter);

class OutputSet {
public:
    OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    OutputFile& operator[](Output o) { return m_files[static_cast<size_t>(o)]; }
    const OutputFile& operator[](Output o) const { return m_files[static_cast<size_t>(o)]; }
    bool IsOpen(Output o) const { return (*this)[o].IsOpen(); }
    void Write(Output o, std::string_view text) { (*this)[o].Write(text); }
    void WriteAsIs(Output o, std::string_view text) { (*this)[o].WriteAsIs(text); }

    // Opens, for a record id, the outputs that `bits` select and that are not
    // open yet; `beams` (at most 4) numbers the per-beam files. The first file
    // that cannot be created ends the call with its path and
    // "\rUnable to open file." in `errorText`; earlier ones stay open.
    // `csvOpened` is set when this call created the .csv file.
    bool OpenFor(int recordId, ExportFileTypes bits, int beams, const std::string& prefix, bool enuOutput,
                 std::string& errorText, bool* csvOpened = nullptr);
    bool Open(Output o, const std::string& prefix, std::string& errorText);
    // Closes every open file, the summary header and the state log only with
    // `closeHeader`.
    // The first write or close error seen, with its output, is kept.
    void CloseAll(bool closeHeader);
    // The first failed output and its errno, or 0.
    int FirstError(std::string* path = nullptr) const;

private:
    std::array<OutputFile, static_cast<size_t>(Output::Count)> m_files;
    std::atomic<bool> m_anyFailure{false}; // raised by the files
    int m_closeError = 0;
    std::string m_closeErrorPath;
};

} // namespace datafiles
