#pragma once

#include "base/SystemTime.h"
#include "datafiles/ConversionHost.h"
#include "datafiles/ConvertOptions.h"
#include "datafiles/ExportFileTypes.h"
#include "datafiles/QzFile.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Prompt;
}

namespace datafiles {

// A file to convert, with the columns its line shows.
struct SourceEntry {
    std::string path;
    base::OleDateTime start{0.0, true};
    base::OleDateTime stop{0.0, true};
    int instrumentType = -1;
    std::string startText, stopText, sizeText, comment;
};

// One converted output set, named by its summary header.
struct ConvertedEntry {
    std::string sourcePath;
    std::string headerPath;
    std::string startText, stopText, checksumErrors;
};

// A file chosen for adding; a memory card's configuration piece is first
// merged into `mergeFolder`.
struct AddRequest {
    std::string path;
    std::string mergeFolder;
};

// The batch conversion without its window: the files to convert, the
// converted sets, the output names, the bits and options of a run and the
// run itself. Adding and converting may run on a worker thread; the window
// reads the entries only while no job runs.
class CConversionBatch {
public:
    CConversionBatch();

    // The document: analog scaling and command-line options.
    void SetHost(CConversionHost* host) { m_pHost = host; }
    // The reader's questions and the batch's messages; safe to call from the
    // thread that runs the job.
    void SetPrompt(platform::Prompt* prompt);
    // A raised flag ends a scan or run at the next record.
    void SetCancelFlag(const std::atomic<bool>* cancel);
    // The file being worked on and the percent done.
    using Progress = std::function<void(const std::string& file, int percent)>;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    void SetReferencePlan(planning::CConfig* plan) { m_reader.m_pReferencePlan = plan; }

    // ---- names; names split at '/' only
    static std::string FileNameOf(const std::string& path);
    static std::string FolderOf(const std::string& path);
    static bool IsMemoryCardPiece(const std::string& path);
    // The full path with show-pathnames on, else the file's name.
    std::string DisplayName(const std::string& path) const;
    // The same of the header path, without ".hdr".
    std::string DisplayName(const ConvertedEntry& entry) const;
    // Folder, prefix, file name without extension, postfix and ".hdr"; a
    // name another file's set holds gets "_2", "_3", ...
    std::string HeaderPathFor(size_t index) const;

    // ---- adding
    // Merges, adds or finds, and scans each file in turn; stops early when
    // cancelled. The indexes of the entries touched.
    std::vector<size_t> Add(const std::vector<AddRequest>& files);
    // Opens the file (with the repair offer), takes its times, size, comment
    // and type; false with "File not found or invalid file type.".
    bool ScanFile(size_t index);
    // Removes the selected entries; the others keep everything.
    void Remove(std::vector<size_t> selected);

    // ---- converting
    bool SameFileType(const std::vector<size_t>& selected) const;
    // The bits without the options dialog.
    ExportFileTypes DefaultBits() const;
    // The options dialog's preset for the selection.
    ConvertChoices OptionsFor(const std::vector<size_t>& selected) const;
    // After OK: the bits, the remembered options and, for one file, its window.
    void TakeOptions(const ConvertChoices& choices, const std::vector<size_t>& selected);
    ExportFileTypes BitsFromChoices(const ConvertChoices& choices) const;
    // "Invalid time span..." when one file's From lies after its To.
    bool CheckTimeSpan(const std::vector<size_t>& selected, std::string* message) const;
    // Converts each selected entry in list order, its window only when it is
    // the one selected. The converted entries touched, in order.
    std::vector<size_t> Convert(const std::vector<size_t>& selected);
    bool ConvertFile(size_t index, const std::string& headerPath, base::OleDateTime* from, base::OleDateTime* to);
    bool Cancelled() const { return m_pCancel && m_pCancel->load(); }

    // ---- viewing
    // The labels of the outputs of the set that exist, in the table's order.
    std::vector<std::string> ViewLabels(const ConvertedEntry& entry) const;
    // The existing files of the set for a label: the base name, an optional
    // three-digit burst number and the label's extension.
    std::vector<std::string> FilesToView(const ConvertedEntry& entry, const std::string& label) const;

    std::vector<SourceEntry> m_sources;
    std::vector<ConvertedEntry> m_converted;

    // The controls the commands read.
    bool m_bShowPathnames = false;
    bool m_bChecksumControl = true;
    bool m_bBurstFiles = false;
    std::string m_strFolder, m_strPrefix, m_strPostfix;

    // The bits and the remembered options of the next run.
    ExportFileTypes m_nExportFileTypes = 0;
    bool m_bIncludeVelocityTime = false;
    bool m_bProfileInterpolation = true;
    bool m_bIgnoreTimeDiscrepancies = false;
    bool m_bAnalogScaling = false;
    std::string m_strDelimiter = ";";

private:
    ConversionSwitches Switches() const;
    void PrepareReader();
    void Tell(const std::string& text) const;
    size_t FindOrAddSource(const std::string& path);
    size_t FindOrAddConverted(size_t source, const std::string& headerPath);

    CQzFile m_reader;
    CConversionHost* m_pHost = nullptr;
    platform::Prompt* m_pPrompt = nullptr;
    const std::atomic<bool>* m_pCancel = nullptr;
    Progress m_progress;
    std::array<records::CAnalogInput, 2> m_analog{};
};

} // namespace datafiles
