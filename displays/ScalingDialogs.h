#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace displays {

// Ids of the chart scaling dialogs and their controls.
namespace scalingid {
constexpr int IDD_GRAPH = 161;
constexpr int IDD_POLAR = 205;
constexpr int IDD_CAL_SCALING = 239;
constexpr int IDC_AUTO = 1069;
constexpr int IDC_TIME_SPAN = 1111;
constexpr int IDC_MAX = 1115;
constexpr int IDC_MIN = 1118;
constexpr int IDC_TIME_SPAN_LABEL = 1145;
constexpr int IDC_POLAR_MAX = 1155;
constexpr int IDC_POLAR_MIN = 1156;
constexpr int IDC_BIN_SPIN = 1180;
constexpr int IDC_BIN = 1182;
constexpr int IDC_BIN_LABEL = 1184;
constexpr int IDC_SEPARATOR = 1349;
constexpr int IDC_CAL_RANGE = 1390;
constexpr int IDC_APPLY_ALL = 1448;
constexpr int IDC_LAG2 = 1523;
} // namespace scalingid

// Dialog 161 "Scaling" of the time-series and probe views: time span, data
// range, bin number and Lag2. Callers fill the members, run it and read
// them back after OK; the dialog limits nothing.
class CGraphDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGraphDlg(QWidget* parent = nullptr);

    // Members into the controls, showing only the lines asked for; exec() does it first.
    void LoadControls();
    // Controls into the members; false, with the reason in LastError(), when a field holds no number.
    bool OnOK();
    int exec() override;
    const QString& LastError() const { return m_error; }

    int m_showTimeSpan = 1;
    int m_showBinNumber = 0;
    int m_showLag2 = 0;
    int m_zCell = 0;
    int m_cells = 128;
    unsigned m_timeSpan = 0;
    double m_max = 0.0;
    double m_min = 0.0;
    int m_binNumber = 0;
    int m_applyToAll = 0;
    int m_lag2 = 0;

private:
    QLabel* m_timeSpanLabel;
    QLineEdit* m_timeSpanEdit;
    QLineEdit* m_maxEdit;
    QLineEdit* m_minEdit;
    QLabel* m_binLabel;
    QSpinBox* m_bin;
    QCheckBox* m_applyAllBox;
    QCheckBox* m_lag2Box;
    QString m_error;
};

// Dialog 239 "Scaling" of the calibration plots: one symmetric range.
class CCalScalingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCalScalingDlg(QWidget* parent = nullptr);
    void LoadControls();
    bool OnOK();
    int exec() override;
    const QString& LastError() const { return m_error; }

    double m_value = 0.0;

private:
    QLineEdit* m_edit;
    QString m_error;
};

// Dialog 205 "Scaling" of the profile charts: one axis' range or automatic
// scaling, and a history span in days that may be hidden.
class CPolarDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinDays = 1;
    static constexpr int kMaxDays = 65536;

    explicit CPolarDlg(QWidget* parent = nullptr);
    void LoadControls();
    bool OnOK();
    int exec() override;
    // The Auto box: the limits are read-only exactly while it is set.
    void OnAuto();
    const QString& LastError() const { return m_error; }

    int m_showTimeSpan = 1;
    double m_max = 0.0;
    double m_min = 0.0;
    int m_automatic = 0;
    int m_timeSpan = 7;

private:
    bool ReadControls();

    QLineEdit* m_maxEdit;
    QLineEdit* m_minEdit;
    QCheckBox* m_autoBox;
    QLabel* m_timeSpanLabel;
    QLineEdit* m_timeSpanEdit;
    QFrame* m_separator;
    QString m_error;
};

} // namespace displays
