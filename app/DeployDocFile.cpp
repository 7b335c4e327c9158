/*
 * Moves the planned deployment between the document and disk, in both directions. Saving stamps
 * and checksums the plan, writes the image to a temporary file that takes the target's name once
 * complete, and may add a side file with the instrument configuration. Opening reads one
 * fixed-size image, tests its checksum on a scratch plan and only then passes the bytes to
 * LoadImage, which replaces m_plan or falls back to defaults. The document's name and modified
 * flag change only after the main step has succeeded.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "platform/Prompt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace app {

namespace {

constexpr char kInvalidFile[] = "Invalid configuration file!\rUsing default settings";
constexpr size_t kUserProgramVersionWord = 72;

// Reads errno, so it must run before another library call can change it.
std::string Reason()
{
    return std::strerror(errno);
}

} // namespace

// Swaps the last extension: "dir/plan.abc" gives "dir/plan.qcf", and a name without an extension
// gains one.
std::string CDeployDoc::SideFileName(const std::string& path)
{
    return std::filesystem::path(path).replace_extension(".qcf").string();
}

// The version goes in before the checksum is computed, so the returned image agrees with its own
// checksum. LoadImage later compares this version word with kVersionWord.
planning::CConfig::Image CDeployDoc::SaveImage()
{
    m_plan[planning::kProgramVersion] = static_cast<int16_t>(kVersionWord);
    m_plan.UpdateChecksum();
    return m_plan.GetImage();
}

bool CDeployDoc::WriteDeploymentFile(const std::string& path, const planning::CConfig::Image& image, std::string& error)
{
    // a file cut short by a full disk or a crash must never replace a good one
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    // The process id in the name keeps two running copies of the program from writing to one
    // temporary file. It lies beside the target, so the rename stays within one directory.
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = Reason();
        return false;
    }
    bool ok = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // The call stands left of "&& ok", so flush and sync run even after an earlier failure, while
    // ok stays false once it is false.
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    // The reason is taken before fclose, which may set errno anew.
    if (!ok)
        error = Reason();
    // The file is closed whatever happened before; a close error is reported only if no earlier
    // one was.
    if (std::fclose(file) != 0 && ok) {
        error = Reason();
        ok = false;
    }
    // The old file at path stays whole until this rename puts the new one in its place.
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = Reason();
        ok = false;
    }
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

// Works on a copy of the link's configuration, so merging the plan into it leaves the link's own
// settings alone. A failed write is only reported; the caller still counts the document as saved.
void CDeployDoc::WriteSideFile(const std::string& path)
{
    const std::string name = SideFileName(path);
    instrument::CQzConf copy = m_link.Conf();
    m_plan.ToQzConf(copy);
    // A version word that is already set is kept; only a zero is filled in.
    if (copy.GetUserWord(kUserProgramVersionWord) == 0)
        copy.SetUserWord(kUserProgramVersionWord, kVersionWord);
    // Whole kHz: a planned frequency of 2000000 gives 2000.
    const int headKHz = static_cast<int>(m_plan.Get(planning::kFrequency)) / 1000;
    m_link.CheckConfiguration(copy, headKHz);
    if (!m_link.SaveConfigFile(name, Options().m_nSideFileBlocks))
        Prompt().Ask("Unable to write the configuration file\r" + name + ".", platform::Buttons::Ok,
                     platform::Icon::Error);
}

bool CDeployDoc::OnSaveDocument(const std::string& path)
{
    const planning::CConfig::Image image = SaveImage();
    std::string error;
    if (!WriteDeploymentFile(path, image, error)) {
        Prompt().Ask("Unable to save " + path + ".\r" + error, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    // A block count of 0 turns the side file off.
    if (Options().m_nSideFileBlocks != 0)
        WriteSideFile(path);
    m_pathName = path;
    m_modified = false;
    return true;
}

// Ends in one of three ways: the plan is kept silently, kept with a warning about the software
// version, or replaced by defaults with an error box. OnOpenDocument has already turned away short
// files and bad checksums, so from there only the instrument type or plan version leads to
// defaults.
void CDeployDoc::LoadImage(const uint8_t* bytes, size_t count)
{
    const char* message = nullptr;
    bool reset = true;
    if (count < planning::kConfigSize) {
        message = kInvalidFile; // the start of a file must not be mixed with the old plan
    } else {
        planning::CConfig::Image image;
        std::memcpy(image.data(), bytes, image.size());
        m_plan.SetImage(image);
        // The instrument type is tested first, so a plan for another instrument gets its own
        // message and not the general one.
        if (m_plan.Get(planning::kHeadVariant) != 0 || m_plan.Get(planning::kInstrumentType) != kProgramType)
            message = "The configuration is for a different\rinstrument type.\rUsing default settings.";
        else if (m_plan.Get(planning::kVersion) != planning::kConfigVersion || !m_plan.IsChecksumValid())
            message = kInvalidFile;
        else
            reset = false;
        if (!reset && m_plan.Get(planning::kProgramVersion) != kVersionWord)
            message = "Warning!\r\rThe configuration file was made\rwith a different software version.\rPlease "
                      "check your settings.";
    }
    if (reset)
        ResetConfigDefaults();
    if (message)
        Prompt().Ask(message, platform::Buttons::Ok, reset ? platform::Icon::Error : platform::Icon::Warning);

    // From here on the adjustments apply to a loaded plan and to fresh defaults alike.
    m_plan[planning::kSecondGenInstrument] = 0;
    // A zero interval is derived from the minutes field: 10 there gives 600 here.
    if (m_plan.Get(planning::kDiagInterval) == 0)
        m_plan[planning::kDiagInterval] = static_cast<int32_t>(m_plan.Get(planning::kDiagIntervalMinutes)) * 60;
    // With kZCell set the plan needs at least two cells, so 0 or 1 becomes 2.
    if (m_plan.Get(planning::kZCell) != 0 && m_plan.Get(planning::kCells) < 2)
        m_plan[planning::kCells] = static_cast<int16_t>(2);
    if (!Options().m_bX)
        m_plan[planning::kUseHardware] = 0;
    UpdateAllViews(m_plan.Get(planning::kCells));
}

bool CDeployDoc::OnOpenDocument(const std::string& path)
{
    if (m_bCollecting) {
        Prompt().Ask("A deployment file cannot be opened while data are collected.", platform::Buttons::Ok,
                     platform::Icon::Warning);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        Prompt().Ask("Unable to open " + path + ".\r" + Reason(), platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    planning::CConfig::Image bytes{};
    const size_t count = std::fread(bytes.data(), 1, bytes.size(), file);
    // A short count alone may just mean a short file; ferror tells a real read error from that.
    const bool failed = std::ferror(file) != 0;
    const std::string error = failed ? Reason() : std::string();
    std::fclose(file);
    if (failed) {
        Prompt().Ask("Unable to read " + path + ".\r" + error, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    // bytes that carry no plan's checksum are no plan at all: the document,
    // its plan and its name stay as they are
    planning::CConfig read;
    // LoadImage overwrites m_plan before it tests anything, so the checksum has to be tested on a
    // separate plan first.
    read.SetImage(bytes);
    if (count < planning::kConfigSize || !read.IsChecksumValid()) {
        Prompt().Ask(path + "\ris not a deployment file.", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    LoadImage(bytes.data(), count);
    m_pathName = path;
    m_modified = false;
    SetStatus(CDocumentHost::kPaneConnection, "Disconnected");
    ShowPortStatus(m_settings.m_baudRate);
    return true;
}

} // namespace app
