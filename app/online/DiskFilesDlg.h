#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class Prompt;
}

namespace app {

// Dialog 160 "Disk Data Recording": base name and folder of the online
// recording, its formats and how files are split. "Start" (109) closes
// like OK and asks the caller to start recording.
class CDiskFilesDlg : public QDialog {
    Q_OBJECT
public:
    enum Unit { kSamples, kHours, kMinutes, kSeconds };
    enum OnMax { kNewFile, kStopRecording };

    explicit CDiskFilesDlg(QWidget* parent = nullptr);
    ~CDiskFilesDlg() override;

    void OnInitDialog();
    // Reads the controls, applies the rules and shows the values again.
    void OnChange();
    // The base name from a chosen file: the path without its extension.
    void ApplyBrowsedPath(const std::string& path);
    bool OnOK();
    void OnStart();
    void SetPrompt(platform::Prompt* prompt) { m_prompt = prompt; }

    std::string m_strBaseName;
    bool m_bBinary = true;
    bool m_bAscii = false;
    bool m_bWaveSpectrum = false;
    bool m_bIncludeMarker = false;
    bool m_bAppendDateTime = false;
    bool m_bMaxFileSize = false;
    uint32_t m_nMaxSize = 1;
    int m_nUnit = kHours;
    int m_nOnMax = kNewFile;
    bool m_bAppend = false;
    bool m_bStart = false;

public:
    // OK: the dialog closes only when its values pass.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnBrowse();
    void ReadControls();
    void ApplyRules();
    void ShowValues();

    bool m_initialised = false;
    bool m_updating = false;
    std::unique_ptr<platform::Prompt> m_ownPrompt;
    platform::Prompt* m_prompt;
    QLineEdit* m_baseName;
    QPushButton* m_browse;
    QCheckBox* m_binary;
    QCheckBox* m_ascii;
    QCheckBox* m_waveSpectrum;
    QCheckBox* m_marker;
    QCheckBox* m_dateTime;
    QLabel* m_formatLabel;
    QCheckBox* m_maxSize;
    QLineEdit* m_maxValue;
    QComboBox* m_unit;
    QLabel* m_onMaxLabel;
    QRadioButton* m_newFile;
    QRadioButton* m_stop;
    QCheckBox* m_append;
};

// Dialog 228 "Mark Data File": the text of a mark written into the recording.
class CFileMarkDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFileMarkDlg(QWidget* parent = nullptr);
    void OnInitDialog();
    bool OnOK();

    std::string m_strTag;

public:
    // OK: the dialog closes only when its values pass.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_tag;
};

} // namespace app
