/*
 * Keeps the list of recordings to convert and the list of converted output sets, and runs the work
 * between them. Add merges memory card pieces, enters each path once and scans it for times, size
 * and type. The options methods turn choices into export bits, which Convert then applies to each
 * selected file, naming its outputs and recording the result. A single CQzFile reader serves both
 * scanning and converting, so only one file is open at a time. Sources are addressed by index, and
 * Remove shifts the indexes of later entries.
 */
#include "datafiles/ConversionBatch.h"

#include "base/TextFormat.h"
#include "datafiles/FileType.h"
#include "datafiles/MemoryCardMerge.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace datafiles {

namespace {

constexpr ExportFileTypes kDefaultBits = 0x437F;
// Differs from the plain default only by bit 0x80.
constexpr ExportFileTypes kDefaultBitsWithWaveProcessing = 0x43FF;
constexpr double kDaysWithoutStop = 365.0;

// The outputs the view box offers, in its order.
struct ViewRow {
    // FilesToView cuts the extension out of the label, so the text in parentheses must equal the
    // `extension` field.
    const char* extension;
    const char* label;
};

const ViewRow kViewRows[] = {
    {".hdr", "Header (.hdr)"},
    {".ssl", "System state (.ssl)"},
    {".dat", "Velocity (.dat)"},
    {".csv", "Profile (.csv)"},
    {".sen", "Sensor (.sen)"},
    {".dhd", "Diag header (.dhd)"},
    {".dia", "Diagnostics (.dia)"},
    {".hr2", "HR Lag2 (.hr2)"},
    {".qsh", "Vel header (.qsh)"},
    {".v1", "Velocity (.v1)"},
    {".v2", "Velocity (.v2)"},
    {".v3", "Velocity (.v3)"},
    {".v4", "Velocity (.v4)"},
    {".a1", "Amplitude (.a1)"},
    {".a2", "Amplitude (.a2)"},
    {".a3", "Amplitude (.a3)"},
    {".a4", "Amplitude (.a4)"},
    {".c1", "Correlation (.c1)"},
    {".c2", "Correlation (.c2)"},
    {".c3", "Correlation (.c3)"},
    {".c4", "Correlation (.c4)"},
    {".whd", "Wave header (.whd)"},
    {".wad", "Wave (.wad)"},
    {".wap", "Wave par (.wap)"},
    {".wds", "Wave dir spectrum (.wds)"},
    {".wbd", "Wave bands (.wbd)"},
    {".was", "Wave spectrum (.was)"},
    {".wcf", "Wave fourier (.wcf)"},
    {".stg", "Stage (.stg)"},
    {".pck", "Probe (.pck)"},
    {".ra1", "Range (.ra1)"},
    {".ra2", "Range (.ra2)"},
    {".ra3", "Range (.ra3)"},
    {".ra4", "Range (.ra4)"},
    {".qel", "QEL (.qel)"},
    {".nmea", "NMEA (.nmea)"},
};
static_assert(std::size(kViewRows) == 36);

std::string Lower(std::string text)
{
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string DateText(const base::OleDateTime& date)
{
    base::SYSTEMTIME t{};
    if (!date.valid || !base::OleDateToSystemTime(date.date, t))
        return {};
    return base::FormatLocaleDateTime(t);
}

std::string WithoutHeaderExtension(const std::string& headerPath)
{
    // The comparison is exact, which suits the names HeaderPathFor makes; other paths come back
    // unchanged.
    return headerPath.ends_with(".hdr") ? headerPath.substr(0, headerPath.size() - 4) : headerPath;
}

bool Exists(const std::string& path)
{
    // With an error code the check doesn't throw; a path that can't be examined counts as absent.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

CConversionBatch::CConversionBatch()
{
    // The reader keeps pointers into this object's array, so ConvertFile can refresh the inputs in
    // place. The batch must therefore stay where it was built.
    m_reader.m_pAnalog[0] = &m_analog[0];
    m_reader.m_pAnalog[1] = &m_analog[1];
}

void CConversionBatch::SetPrompt(platform::Prompt* prompt)
{
    m_pPrompt = prompt;
    m_reader.SetPrompt(prompt);
}

void CConversionBatch::SetCancelFlag(const std::atomic<bool>* cancel)
{
    // The flag is shared: the batch looks at it between files, the reader while it works through
    // one. It is not owned and must outlive the jobs.
    m_pCancel = cancel;
    m_reader.SetCancelFlag(cancel);
}

// ---- names

std::string CConversionBatch::FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CConversionBatch::FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "a.bin" gives ".", "/a.bin" gives "/" and "/data/a.bin" gives "/data".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool CConversionBatch::IsMemoryCardPiece(const std::string& path)
{
    return Lower(path).ends_with(".qxc");
}

std::string CConversionBatch::DisplayName(const std::string& path) const
{
    return m_bShowPathnames ? path : FileNameOf(path);
}

std::string CConversionBatch::DisplayName(const ConvertedEntry& entry) const
{
    return WithoutHeaderExtension(DisplayName(entry.headerPath));
}

std::string CConversionBatch::HeaderPathFor(size_t index) const
{
    const SourceEntry& source = m_sources[index];
    std::string folder = m_strFolder.empty() ? FolderOf(source.path) : m_strFolder;
    if (!folder.ends_with('/'))
        folder += '/';
    const std::string name = FileNameOf(source.path);
    // A name without a dot is used whole, since rfind then yields npos. "/data/run.bin" with
    // prefix "p_" and no output folder becomes "/data/p_run.hdr".
    const std::string base = folder + m_strPrefix + name.substr(0, name.rfind('.')) + m_strPostfix;
    // Only sets in the converted list count, not files on disk. A set made from the same source
    // doesn't block the name, so converting a file again reuses its own outputs.
    const auto heldByAnother = [&](const std::string& header) {
        return std::any_of(m_converted.begin(), m_converted.end(), [&](const ConvertedEntry& c) {
            return c.headerPath == header && c.sourcePath != source.path;
        });
    };
    std::string header = base + ".hdr";
    // Ends because each converted entry can block just one name.
    for (int n = 2; heldByAnother(header); ++n)
        header = base + "_" + std::to_string(n) + ".hdr";
    return header;
}

// ---- adding

ConversionSwitches CConversionBatch::Switches() const
{
    return m_pHost ? m_pHost->GetConversionSwitches() : ConversionSwitches{};
}

void CConversionBatch::PrepareReader()
{
    // Asked for before every open, so a change of the switches takes effect with the next file.
    const ConversionSwitches s = Switches();
    m_reader.m_bKeepLayout = s.keepLayout;
    m_reader.m_bProduction = s.production;
    m_reader.m_bWaveParameterFormat = s.waveParameterFormat;
    if (s.fourBeams)
        m_reader.m_nBeams = 4;
}

void CConversionBatch::Tell(const std::string& text) const
{
    // Without a prompt the message is dropped and the job goes on.
    if (m_pPrompt)
        m_pPrompt->Ask(text, platform::Buttons::Ok, platform::Icon::Warning);
}

size_t CConversionBatch::FindOrAddSource(const std::string& path)
{
    // Paths are compared as text, so two spellings of one file make two entries.
    auto it = std::find_if(m_sources.begin(), m_sources.end(), [&](const SourceEntry& s) { return s.path == path; });
    if (it != m_sources.end())
        return static_cast<size_t>(it - m_sources.begin());
    m_sources.emplace_back().path = path;
    return m_sources.size() - 1;
}

std::vector<size_t> CConversionBatch::Add(const std::vector<AddRequest>& files)
{
    std::vector<size_t> touched;
    for (const AddRequest& request : files) {
        if (Cancelled())
            break;
        std::string path = request.path;
        if (IsMemoryCardPiece(path)) {
            std::string error;
            const auto mayReplace = [this](const std::string& existing) {
                // With no prompt the answer is no, so nothing is replaced without consent.
                return m_pPrompt &&
                       m_pPrompt->Ask(existing + " already exists.\rDo you want to replace it?",
                                      platform::Buttons::YesNo, platform::Icon::Question) == platform::IDYES;
            };
            if (m_progress)
                m_progress(FileNameOf(path), 0);
            path = MergeMemoryCardFiles(path, request.mergeFolder, mayReplace, &error);
            // An empty path means the merge gave no file. The user is told only if there is an
            // error text, and the remaining files are still handled.
            if (path.empty()) {
                if (!error.empty())
                    Tell(error);
                continue;
            }
        }
        // The first file added sets the output folder for later ones too. For a memory card this
        // is the folder of the merged file, not of the piece.
        if (m_strFolder.empty())
            m_strFolder = FolderOf(path);
        const size_t index = FindOrAddSource(path);
        // The result isn't needed here: an entry whose scan failed stays in the list and is
        // reported as touched.
        ScanFile(index);
        touched.push_back(index);
    }
    return touched;
}

bool CConversionBatch::ScanFile(size_t index)
{
    SourceEntry& entry = m_sources[index];
    // Taken before the entry is reset below, because the failure message still needs it.
    const std::string name = DisplayName(entry.path);
    if (name.empty())
        return false;
    if (m_progress)
        m_progress(FileNameOf(entry.path), 0);
    PrepareReader();
    // Open works on a copy and may leave another path in it; that one is stored on success.
    std::string path = entry.path;
    const bool opened = m_reader.Open(path, m_bChecksumControl, true);
    const std::string original = entry.path;
    // Clears the columns of an earlier scan. After a failed open only the path remains, with blank
    // texts and type -1.
    entry = SourceEntry{};
    entry.path = opened ? path : original;
    if (!opened) {
        Tell(name + "\rFile not found or invalid file type.");
        return false;
    }
    const double first = m_reader.m_dFirstRecordTime;
    const double last = m_reader.m_dLastRecordTime;
    entry.startText = entry.stopText = "not found";
    // A record time of 0 means none was found; the start then keeps its default date of 0 and the
    // text "not found".
    if (first != 0) {
        entry.start = base::OleDateTime{first, true};
        entry.startText = DateText(entry.start);
    }
    if (last != 0) {
        entry.stop = base::OleDateTime{last, true};
        entry.stopText = DateText(entry.stop);
    } else if (first != 0) {
        // A recording with a start but no end gets a stop 365 days later, so that its window still
        // covers the data: 45000.5 gives 45365.5. The text marks it as not found.
        entry.stop = base::OleDateTime{first + kDaysWithoutStop, true};
        entry.stopText = DateText(entry.stop) + " (not found)";
    }
    entry.sizeText = base::FormatText("%lld", static_cast<long long>(m_reader.FileSize()));
    entry.comment = m_reader.conf.GetComments();
    entry.instrumentType = m_reader.m_nFileType;
    m_reader.Close();
    return true;
}

void CConversionBatch::Remove(std::vector<size_t> selected)
{
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // Erases from the highest index down, so that the indexes still to come stay right: for 1 and
    // 3, entry 3 goes first. Duplicates were dropped above, as a second erase at the same index
    // would hit the next entry.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (*it < m_sources.size())
            m_sources.erase(m_sources.begin() + static_cast<std::ptrdiff_t>(*it));
    }
}

// ---- converting

bool CConversionBatch::SameFileType(const std::vector<size_t>& selected) const
{
    // Compares extensions without regard to case, not the scanned instrument types. Names without
    // a dot are passed over, and an empty selection counts as the same type.
    std::string first;
    for (size_t index : selected) {
        const std::string name = FileNameOf(m_sources[index].path);
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        const std::string extension = Lower(name.substr(dot + 1));
        if (first.empty())
            first = extension;
        else if (extension != first)
            return false;
    }
    return true;
}

ExportFileTypes CConversionBatch::DefaultBits() const
{
    const ConversionSwitches s = Switches();
    ExportFileTypes bits = s.waveProcessing ? kDefaultBitsWithWaveProcessing : kDefaultBits;
    if (s.optionBit)
        bits |= kExportOption;
    return bits;
}

ConvertChoices CConversionBatch::OptionsFor(const std::vector<size_t>& selected) const
{
    ConvertChoices c;
    // The selection must not be empty, and its indexes must be valid.
    const SourceEntry& first = m_sources[selected.front()];
    const bool one = selected.size() == 1;
    // A time window is offered for a single file only; for several, both dates are 0.
    c.m_from = one ? first.start : base::OleDateTime{0.0, true};
    c.m_to = one ? first.stop : base::OleDateTime{0.0, true};
    c.m_bHeader = c.m_bVelocity = c.m_bAmplitude = c.m_bSensors = c.m_bDiagnostics = c.m_bRange = c.m_bWave = true;
    c.m_bIncludeVelocityTime = m_bIncludeVelocityTime;
    // Judged by the first selected file alone, even when several are chosen.
    c.m_bProfileInterpolation =
        (first.instrumentType == kTypeProfiler || first.instrumentType == kTypeWaveProfiler) && !Switches().optionBit;
    c.m_bQhrm = c.m_bWaveSpectrum = c.m_bProfile = c.m_bProfileCsv = c.m_bNmea = false;
    c.m_bAnalogScaling = m_bAnalogScaling;
    c.m_strDelimiter = m_strDelimiter;
    c.m_bIgnoreTimeDiscrepancies = m_bIgnoreTimeDiscrepancies;
    return c;
}

ExportFileTypes CConversionBatch::BitsFromChoices(const ConvertChoices& c) const
{
    const std::pair<bool, ExportFileTypes> boxes[] = {
        {c.m_bHeader, kExportHeader},
        {c.m_bVelocity, kExportVelocity},
        {c.m_bAmplitude, kExportAmplitude},
        {c.m_bSensors, kExportSensors},
        {c.m_bDiagnostics, kExportDiagnostics},
        {c.m_bRange, kExportRange},
        {c.m_bWave, kExportWave},
        {c.m_bQhrm, kExportQhrm},
        {c.m_bWaveSpectrum, kExportWaveSpectrum},
        {c.m_bProfile, kExportProfile},
        {c.m_bProfileCsv, kExportProfileCsv},
        {c.m_bNmea, kExportNmea},
    };
    // The state log has no box of its own and is always exported.
    ExportFileTypes bits = kExportStateLog;
    for (const auto& [on, bit] : boxes)
        if (on)
            bits |= bit;
    const ConversionSwitches s = Switches();
    // Wave processing needs both the wave box and the switch; DefaultBits looks at the switch
    // alone.
    if (c.m_bWave && s.waveProcessing)
        bits |= kExportWaveProcessing;
    if (s.optionBit)
        bits |= kExportOption;
    return bits;
}

void CConversionBatch::TakeOptions(const ConvertChoices& choices, const std::vector<size_t>& selected)
{
    // Several files keep their own times: the dialog offered them none.
    if (selected.size() == 1) {
        m_sources[selected.front()].start = choices.m_from;
        m_sources[selected.front()].stop = choices.m_to;
    }
    // The bits are stored for the next Convert, which reads the members and not the choices.
    m_nExportFileTypes = BitsFromChoices(choices);
    m_bIncludeVelocityTime = choices.m_bIncludeVelocityTime;
    m_bProfileInterpolation = choices.m_bProfileInterpolation;
    m_bIgnoreTimeDiscrepancies = choices.m_bIgnoreTimeDiscrepancies;
    m_bAnalogScaling = choices.m_bAnalogScaling;
    m_strDelimiter = choices.m_strDelimiter;
}

bool CConversionBatch::CheckTimeSpan(const std::vector<size_t>& selected, std::string* message) const
{
    if (selected.size() != 1)
        return true;
    const SourceEntry& e = m_sources[selected.front()];
    // A stop of 0 is no real date and passes, as do equal times.
    if (e.start.valid && e.stop.valid && e.start.date > e.stop.date && e.stop.date > 0) {
        if (message)
            *message = "Invalid time span.\rPlease ensure 'To time' is greater than 'From time'.";
        return false;
    }
    return true;
}

size_t CConversionBatch::FindOrAddConverted(size_t source, const std::string& headerPath)
{
    // The header path identifies a set, so converting a file again updates its row instead of
    // adding one.
    auto it = std::find_if(m_converted.begin(), m_converted.end(),
                           [&](const ConvertedEntry& c) { return c.headerPath == headerPath; });
    if (it != m_converted.end())
        return static_cast<size_t>(it - m_converted.begin());
    ConvertedEntry& entry = m_converted.emplace_back();
    // Kept so that HeaderPathFor can tell a source's own set from another's.
    entry.sourcePath = m_sources[source].path;
    entry.headerPath = headerPath;
    return m_converted.size() - 1;
}

std::vector<size_t> CConversionBatch::Convert(const std::vector<size_t>& selected)
{
    std::vector<size_t> order = selected;
    // Runs in list order whatever the order of selection.
    std::sort(order.begin(), order.end());
    std::vector<size_t> touched;
    for (size_t index : order) {
        if (Cancelled())
            break;
        // Must be worked out inside the loop, after the earlier files are recorded: two files
        // called run.bin from different folders, sent to one output folder, then get run.hdr and
        // run_2.hdr.
        const std::string header = HeaderPathFor(index);
        // Invalid dates stand for no window, which is what several files get. They are passed by
        // pointer, and what they hold after the run becomes the row's times, or "N/A" if still
        // invalid.
        base::OleDateTime from{0.0, false}, to{0.0, false};
        if (selected.size() == 1) {
            from = m_sources[index].start;
            to = m_sources[index].stop;
        }
        // A file that fails gets no row, and the batch goes on with the next.
        if (!ConvertFile(index, header, &from, &to))
            continue;
        const size_t c = FindOrAddConverted(index, header);
        ConvertedEntry& entry = m_converted[c];
        entry.startText = from.valid ? DateText(from) : "N/A";
        entry.stopText = to.valid ? DateText(to) : "N/A";
        // Read now, because the reader is used again for the next file.
        entry.checksumErrors = std::to_string(m_reader.m_nChecksumErrors);
        touched.push_back(c);
    }
    return touched;
}

bool CConversionBatch::ConvertFile(size_t index, const std::string& headerPath, base::OleDateTime* from,
                                   base::OleDateTime* to)
{
    PrepareReader();
    std::string path = m_sources[index].path;
    if (!m_reader.Open(path, m_bChecksumControl, false))
        return false;
    // Fills the array the reader already points to, so this must come before Convert.
    if (m_pHost)
        m_analog = m_pHost->GetAnalogInputs();
    const std::string name = FileNameOf(path);
    if (m_progress)
        m_progress(name, 0);
    std::string output = headerPath;
    const bool ok = m_reader.Convert(output, from, to, m_nExportFileTypes, m_bBurstFiles, m_bChecksumControl,
                                     m_bIncludeVelocityTime, m_bProfileInterpolation, m_bIgnoreTimeDiscrepancies,
                                     m_bAnalogScaling, Switches().production, m_strDelimiter.c_str(), [&](int percent) {
                                         if (m_progress)
                                             m_progress(name, percent);
                                     });
    // The final 100 is sent only on success; a failed run stays at its last percentage.
    if (ok && m_progress)
        m_progress(name, 100);
    m_reader.Close();
    return ok;
}

// ---- viewing

std::vector<std::string> CConversionBatch::ViewLabels(const ConvertedEntry& entry) const
{
    const std::string base = WithoutHeaderExtension(entry.headerPath);
    std::vector<std::string> labels;
    for (const ViewRow& row : kViewRows)
        if (Exists(base + row.extension))
            labels.emplace_back(row.label);
    return labels;
}

std::vector<std::string> CConversionBatch::FilesToView(const ConvertedEntry& entry, const std::string& label) const
{
    // "Velocity (.v1)" yields ".v1": the text from the last dot up to the last closing
    // parenthesis. A label without both gives no files.
    const size_t dot = label.rfind('.');
    const size_t close = label.rfind(')');
    if (dot == std::string::npos || close == std::string::npos || close < dot)
        return {};
    const std::string extension = label.substr(dot, close - dot);
    const std::string base = WithoutHeaderExtension(entry.headerPath);
    const std::string stem = FileNameOf(base);
    std::vector<std::string> files;
    std::error_code ec;
    // If the folder can't be opened, the error code leaves the loop empty instead of throwing.
    for (const auto& file : std::filesystem::directory_iterator(FolderOf(base), ec)) {
        const std::string name = file.path().filename().string();
        if (!name.starts_with(stem) || !name.ends_with(extension) || !file.is_regular_file(ec))
            continue;
        // What stands between base name and extension decides: for "run", both "run.v1" and
        // "run007.v1" belong to the set, while "run_2.v1" has "_2" there and belongs to another.
        const std::string middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
        const bool burst = middle.size() == 3 &&
                           std::all_of(middle.begin(), middle.end(), [](unsigned char c) { return std::isdigit(c); });
        if (middle.empty() || burst)
            files.push_back(file.path().string());
    }
    // Directory order is unspecified. Sorting puts the plain file before the numbered ones, as '.'
    // comes before the digits, and the bursts in ascending order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace datafiles
