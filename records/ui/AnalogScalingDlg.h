#pragma once

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;

// Dialog 286 "Analog Inputs": the scaling of the two analog inputs. Callers
// fill the members, run it, and read them after OK.
class CAnalogScalingDlg : public QDialog {
    Q_OBJECT
public:
    // One input's values, as the dialog shows them.
    struct Input {
        int conversion = 0;
        QString label;
        QString unit;
        double sensorMin = 0.0;
        double sensorMax = 5.0;
        double engineeringMin = 0.0;
        double engineeringMax = 100.0;
        double offset = 0.0;
    };

    explicit CAnalogScalingDlg(QWidget* parent = nullptr);

    // Members into the controls; exec() does it first.
    void LoadControls();
    // Controls into the members; false, with the focus on the field, when a
    // number field holds no number.
    bool OnOK();
    int exec() override;

    std::array<Input, 2> m_inputs;

private:
    struct Controls {
        QComboBox* conversion;
        QLineEdit* label;
        QLineEdit* unit;
        QLineEdit* sensorMin;
        QLineEdit* sensorMax;
        QLineEdit* engineeringMin;
        QLineEdit* engineeringMax;
        QLineEdit* offset;
    };
    std::array<Controls, 2> m_controls;
};
