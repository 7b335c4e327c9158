/*
 * Decides which output files a record needs and keeps them in one array indexed by Output. OpenFor
 * maps a record id and the selected export bits to outputs, and Open creates those not open yet
 * from a prefix and an extension. The files raise a shared flag when they fail, which lets
 * FirstError answer cheaply while nothing has gone wrong. CloseAll saves the first error it meets,
 * since a file that is opened again forgets its own.
 */
#include "datafiles/OutputSet.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace datafiles {
namespace {

// Indexed by Output, so the order must follow the enum; the assertion below checks the count but
// not the order.
constexpr const char* kExtensions[] = {
    ".hdr", ".ssl", ".dat", "_ENU.dat", ".csv", ".nmea", ".dia", ".sen", ".qsh", ".whd", ".wad", ".wap",
    ".wbd", ".was", ".wcf", ".lev",     ".stg", ".pck",  ".hr2", ".v1",  ".v2",  ".v3",  ".v4",  ".a1",
    ".a2",  ".a3",  ".a4",  ".c1",      ".c2",  ".c3",   ".c4",  ".ra1", ".ra2", ".ra3", ".ra4", ".adv",
};
static_assert(std::size(kExtensions) == static_cast<size_t>(Output::Count));

bool IsProfileId(int id)
{
    // 39 lies between the two ranges and is not a profile id.
    return (id >= 32 && id <= 38) || (id >= 40 && id <= 43);
}

} // namespace

std::string OutputName(Output output, const std::string& base)
{
    return base + kExtensions[static_cast<size_t>(output)];
}

std::string NumberedPrefix(const std::string& base, int counter)
{
    char digits[16];
    // Pads to at least three digits and lets larger numbers grow: 7 gives "007", 1234 gives
    // "1234". Sixteen characters hold any 32-bit int with its sign.
    std::snprintf(digits, sizeof digits, "%3.3d", counter);
    return base + digits;
}

bool OutputSet::Open(Output o, const std::string& prefix, std::string& errorText)
{
    OutputFile& f = (*this)[o];
    // An output that is already open keeps its file, even when the prefix differs; a new set needs
    // CloseAll first.
    if (f.IsOpen())
        return true;
    const std::string path = OutputName(o, prefix);
    // Adv is the one output opened in binary mode, so its line feeds are not expanded.
    if (f.Open(path, o != Output::Adv))
        return true;
    errorText = path + "\rUnable to open file.";
    return false;
}

bool OutputSet::OpenFor(int id, ExportFileTypes bits, int beams, const std::string& prefix, bool enuOutput,
                        std::string& errorText, bool* csvOpened)
{
    // BeamOutput adds the beam to the enum value, so a fifth velocity beam would land on
    // Amplitude1.
    beams = std::clamp(beams, 0, 4);
    const auto open = [&](ExportFileTypes bit, std::initializer_list<Output> outputs) {
        // An output that is not selected counts as success, so the calls below can be chained with
        // && and stop at the first real failure.
        if (!(bits & bit))
            return true;
        for (Output o : outputs) {
            if (!Open(o, prefix, errorText))
                return false;
        }
        return true;
    };
    const auto openBeams = [&](ExportFileTypes bit, Output first, int count) {
        if (!(bits & bit))
            return true;
        for (int b = 0; b < count; ++b) {
            if (!Open(BeamOutput(first, b), prefix, errorText))
                return false;
        }
        return true;
    };

    switch (id) {
    case 0:
    case 4:
    case 5:
        return open(kExportHeader, {Output::Header});
    case 1:
    case 112:
    case 129:
    case 64:
        return open(kExportVelocity, {Output::Data});
    case 2:
    case 17:
        return open(kExportSensors, {Output::Sensors});
    case 128:
        return open(kExportDiagnostics, {Output::Diagnostics});
    case 8:
    case 9:
    case 16:
    case 81:
        if (!open(kExportVelocity, {Output::Data}) || (enuOutput && !open(kExportVelocity, {Output::EnuData})))
            return false;
        return open(kExportAdv, {Output::Adv});
    case 18:
        return open(kExportVelocity, {Output::VelocimeterHeader}) && open(kExportAdv, {Output::Adv});
    case 80:
        return open(kExportAdv, {Output::Adv});
    case 48:
    case 54:
    case 57:
        return open(kExportWave, {Output::WaveSamples});
    case 49:
        // The pressure levels only go with wave header processing.
        return open(kExportWave, {Output::WaveHeader}) &&
               ((bits & (kExportWave | kExportWaveProcessing | kExportWaveSpectrum)) == 0 ||
                open(kExportQhrm, {Output::WaveLevels}));
    case 65:
        return openBeams(kExportRange, Output::Range1, beams);
    case 66:
        return open(kExportSensors, {Output::Stage});
    case 96:
        return open(kExportWave, {Output::WaveParameters});
    case 97:
        return open(kExportWave, {Output::WaveBands});
    case 98:
        return open(kExportWave, {Output::WaveSpectra});
    case 99:
        return open(kExportWave, {Output::WaveFourier});
    case 7:
        return open(kExportVelocity, {Output::ProbeCheck});
    default:
        break;
    }
    // Ids known neither here nor above need no file, which is not an error.
    if (!IsProfileId(id))
        return true;
    if (!openBeams(kExportVelocity, Output::Velocity1, beams) || (id == 42 && !open(kExportVelocity, {Output::Hr2})))
        return false;
    if (!openBeams(kExportAmplitude, Output::Amplitude1, beams))
        return false;
    // Correlation files are opened for these two ids alone, although both share the velocity and
    // amplitude files with the other profile ids.
    if ((id == 42 || id == 43) && !openBeams(kExportCorrelation, Output::Correlation1, beams))
        return false;
    if (!open(kExportSensors, {Output::Sensors}) || !open(kExportProfile, {Output::Data}))
        return false;
    // Taken before the open: afterwards a file created now looks the same as one left from an
    // earlier record. An earlier failure returns without touching csvOpened.
    const bool csvWasOpen = IsOpen(Output::Csv);
    if (!open(kExportProfileCsv, {Output::Csv}))
        return false;
    if (csvOpened)
        *csvOpened = !csvWasOpen && IsOpen(Output::Csv);
    return open(kExportNmea, {Output::Nmea});
}

void OutputSet::CloseAll(bool closeHeader)
{
    for (size_t i = 0; i < m_files.size(); ++i) {
        // The summary header and the state log span every burst set of a run.
        const bool runWide = i == static_cast<size_t>(Output::Header) || i == static_cast<size_t>(Output::StateLog);
        if (runWide && !closeHeader)
            continue;
        OutputFile& f = m_files[i];
        // Close comes before the m_closeError test, so later files are still closed once an error
        // is held. The errno and the path can be read after Close because the file keeps both
        // until it is opened again.
        if (f.IsOpen() && !f.Close() && m_closeError == 0) {
            m_closeError = f.Error();
            m_closeErrorPath = f.Path();
        }
    }
}

OutputSet::OutputSet()
{
    // The files keep a pointer to this member, which is one reason why a set cannot be copied.
    for (OutputFile& f : m_files)
        f.ReportFailuresTo(&m_anyFailure);
}

int OutputSet::FirstError(std::string* path) const
{
    // Asked after every record: the files are looked at only after a failure.
    if (m_anyFailure.load(std::memory_order_relaxed)) {
        for (const OutputFile& f : m_files) {
            // Closed files are passed over: CloseAll has already taken their error into
            // m_closeError. Error() also waits for text still owed to the file.
            if (f.IsOpen() && f.Error() != 0) {
                if (path)
                    *path = f.Path();
                return f.Error();
            }
        }
    }
    if (path && m_closeError)
        *path = m_closeErrorPath;
    return m_closeError;
}

} // namespace datafiles
