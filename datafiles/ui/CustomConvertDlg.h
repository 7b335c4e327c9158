#pragma once

#include "datafiles/ConversionHost.h"
#include "datafiles/ConvertOptions.h"

#include <QDialog>

#include <array>
#include <functional>
#include <map>

class QCheckBox;
class QLineEdit;

namespace platform {
class Prompt;
}

namespace datafiles {

// Dialog 229 "Data Conversion": the time window, the outputs and the options
// of a conversion. The caller sets the instrument type, the document and any
// choice it presets, runs it, and reads the choices after OK.
class CCustomConvertDlg : public QDialog, public ConvertChoices {
    Q_OBJECT
public:
    explicit CCustomConvertDlg(QWidget* parent = nullptr);

    // Adapts the controls to the instrument type and shows the choices;
    // exec() does it first.
    void OnInitDialog();
    // Controls into the choices; false, the dialog staying open, when a date
    // does not read.
    bool OnOK();
    // The scaling box was clicked: when it is checked the analog scaling of
    // the document is edited.
    void OnAnalogScaling();
    int exec() override;

    int m_nInstrumentType = -1;
    CConversionHost* m_pDocument = nullptr;
    // Null: message boxes over the dialog.
    platform::Prompt* m_pPrompt = nullptr;
    // Runs dialog 286 over a copy of the scaling; false on Cancel. Tests
    // replace it.
    std::function<bool(std::array<AnalogScalingSetting, 2>& scaling)> m_runAnalogScaling;

private:
    void ShowChoices();
    bool WaveProcessing() const;

    std::map<int, QCheckBox*> m_boxes;
    QLineEdit* m_fromEdit;
    QLineEdit* m_toEdit;
    QLineEdit* m_allData;
    QLineEdit* m_delimiter;
};

} // namespace datafiles
