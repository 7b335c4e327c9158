#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace platform {
class CUpDown;
class Prompt;
} // namespace platform

// Dialog 227 "Processing": the parameters of the Zun results. Callers fill
// the members, run it and read them after OK; OK refuses values out of range.
class CZunProcessingDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxCellNumber = 128;
    static constexpr int kMaxAverageInterval = 32767;
    static constexpr int kMaxWarningLevel = 100;

    explicit CZunProcessingDlg(QWidget* parent = nullptr);
    ~CZunProcessingDlg() override;
    void SetPrompt(platform::Prompt* prompt) { m_prompt = prompt; }

    // Members into the controls (the spins' ranges too); showing does it first.
    void OnInitDialog();
    // Controls into the members; false, with the focus on the field, when one
    // is out of range.
    bool OnOK();
    void accept() override;

    int32_t m_nCells = 1;
    int32_t m_nCellNumber = 1;
    double m_dNormWaterSpeed = 0.0;
    uint32_t m_nAverageInterval = 0;
    int32_t m_nWarningLevel = 0;
    double m_dLoadFactor = 1.0;
    double m_dLoadOffset = 0.0;
    int32_t m_nSpeedSource = 0; // 0 deflector, 1 SW sensor
    bool m_bTiltCompensate = false;
    bool m_bTwoBeams = false;

    platform::CUpDown* CellSpin() const { return m_cellSpin; }
    platform::CUpDown* WarningSpin() const { return m_warningSpin; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<platform::Prompt> m_ownPrompt;
    platform::Prompt* m_prompt;
    QLineEdit* m_cell;
    QLineEdit* m_normSpeed;
    QLineEdit* m_average;
    QLineEdit* m_warning;
    QLineEdit* m_factor;
    QLineEdit* m_offset;
    platform::CUpDown* m_cellSpin;
    platform::CUpDown* m_warningSpin;
    QRadioButton* m_deflector;
    QRadioButton* m_swSensor;
    QCheckBox* m_tilt;
    QCheckBox* m_twoBeams;
};
