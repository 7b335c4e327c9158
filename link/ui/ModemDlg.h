#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace platform {
class CUpDown;
class Prompt;
} // namespace platform

namespace devlink {

// What the checks of OK read of the plan and of the PC's port.
struct ModemPlanFigures {
    int32_t instrumentType = 2;
    int64_t profileInterval = 0; // s
    int64_t averageInterval = 0; // s
    int64_t beams = 3;
    int64_t cells = 0;
    bool waveBursts = false;
    int64_t waveInterval = 0; // s
    int64_t waveSamples = 0;
    double headFrequency = 0; // Hz
    int32_t waveRateCode = 0;
    int64_t serialBaudRate = 9600;
};

// The questions OK asks, in their order.
enum class ModemQuestion { kShorterThanProfile, kTooLong, kNotAMultiple };
const char* ModemQuestionText(ModemQuestion question);
// The questions a connection every `intervalMinutes` raises for a wave and
// current profiler; none for other instruments. A plan or a port without
// an interval or a rate raises them rather than dividing by zero.
std::vector<ModemQuestion> ModemQuestions(const ModemPlanFigures& plan, int64_t intervalMinutes);

// The check boxes of the conversion options that the export bit set holds.
struct ExportBoxes {
    bool header = false, velocity = false, amplitude = false, sensors = false, diagnostics = false, range = false;
    bool wave = false, qhrm = false, waveSpectrum = false, profile = false, profileCsv = false, nmea = false;
};
ExportBoxes BoxesFromFileTypes(int32_t fileTypes);
// The bit set the boxes give: 0x4000 always; "Wave spectrum" sets 0x400 and 0x80.
int32_t FileTypesFromBoxes(const ExportBoxes& boxes);

// What the conversion dialog edits for the automatic export.
struct ExportChoice {
    int32_t instrumentType = 2;
    ExportBoxes boxes;
    bool velocityTime = true, interpolation = true, analogScaling = false, ignoreTimeDiscrepancies = true;
    std::string delimiter = ";";
};

// The folder a folder chooser's answer names: a path whose name has an
// extension names the file's folder (with its closing separator), any other
// path the folder itself.
std::string FolderFromChosenPath(const std::string& path);

// Dialog 176 "Modem Connection": the modem link and the automatic download
// cycle. It only edits and checks values; the caller stores them.
class CModemDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxInterval = 144000;   // minutes the edit accepts
    static constexpr int kMaxIntervalSpin = 1440; // minutes the arrows reach
    static constexpr int kMaxRedials = 50;
    static constexpr int kMaxSeconds = 3600;

    // Runs the conversion options over the choice; false on Cancel.
    using OptionsEditor = std::function<bool(ExportChoice& choice)>;
    // The folder chosen from the current one, or none on Cancel.
    using FolderChooser = std::function<std::optional<std::string>(const std::string& current)>;

    explicit CModemDlg(QWidget* parent = nullptr);
    ~CModemDlg() override;
    void SetPrompt(platform::Prompt* prompt) { m_prompt = prompt; }
    void SetOptionsEditor(OptionsEditor editor) { m_editOptions = std::move(editor); }
    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    // Members into the controls; showing does it first.
    void OnInitDialog();
    // "&Automatic download": the download controls follow the box.
    void OnAutoDownload();
    void OnBrowseDownloadFolder();
    void OnBrowseExportFolder();
    void OnOptions();
    // Reads the controls and asks the questions; false keeps the dialog open.
    bool OnOK();
    void accept() override;

    ModemPlanFigures m_plan;
    bool m_bAutoDownload = false;
    int32_t m_nInterval = 0; // minutes
    int32_t m_nRedials = 0;
    std::string m_strNumber;
    int32_t m_nTimeout = 0; // s
    std::string m_strDataFolder;
    std::string m_strConfig;
    int32_t m_nWait = 0; // s before a redial
    bool m_bExportAscii = false;
    std::string m_strExportFolder;
    int32_t m_nFileTypes = 0;
    bool m_bVelocityTime = true;
    bool m_bInterpolation = true;
    bool m_bAnalogScaling = false;
    bool m_bIgnoreTimeDiscrepancies = true;
    std::string m_strDelimiter = ";";
    int32_t m_nAddress = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ReadControls();
    std::optional<std::string> ChooseFolder(const std::string& current);

    std::unique_ptr<platform::Prompt> m_ownPrompt;
    platform::Prompt* m_prompt;
    OptionsEditor m_editOptions;
    FolderChooser m_chooseFolder;
    QCheckBox* m_auto;
    QLineEdit* m_interval;
    QLineEdit* m_redials;
    QLineEdit* m_number;
    QLineEdit* m_timeout;
    QLineEdit* m_folder;
    QLineEdit* m_config;
    QLineEdit* m_wait;
    QCheckBox* m_export;
    QLineEdit* m_exportFolder;
    QLineEdit* m_address;
    QPushButton* m_browseFolder;
    QPushButton* m_browseExport;
    QPushButton* m_options;
    platform::CUpDown* m_waitSpin;
    platform::CUpDown* m_timeoutSpin;
    platform::CUpDown* m_redialsSpin;
    platform::CUpDown* m_intervalSpin;
};

} // namespace devlink
