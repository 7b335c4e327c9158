#pragma once

#include "displays/ChartCommands.h"
#include "displays/ChartSource.h"
#include "displays/calib/CalibChart.h"
#include "platform/Prompt.h"
#include "platform/qt/Resize.h"

#include <QFont>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace devlink {
class CQzComm;
}
namespace platform {
class MessageTarget;
class QtMessageTarget;
struct Message;
} // namespace platform
namespace records {
struct SensorValues;
}

namespace displays {

// What the opener hands every calibration dialog.
struct CalibDlgContext {
    devlink::CQzComm* link = nullptr; // connected, in command mode
    platform::Prompt* prompt = nullptr;
    ChartColors colors;
    std::string fontFace; // of the system's message font
    GraphFactory graphFactory = QtChartsGraphFactory();
};

// The chart commands of menu 238, which the four calibration dialogs share.
namespace calibmenu {
constexpr int kClear = chartcmd::kClear;
constexpr int kUndoZoom = chartcmd::kUndoZoom;
constexpr int kScaling = chartcmd::kScaling;
constexpr int kCustomization = chartcmd::kCustomization;
constexpr int kExport = chartcmd::kExport;
} // namespace calibmenu

// The part the calibration dialogs share: the link's messages come here
// from the opening until the dialog closes, the chart in frame 1378 and its
// context menu. Whichever way the dialog closes, the link is stopped and
// its message target given back.
class CCalibDlg : public platform::CResizeDialog {
    Q_OBJECT
public:
    CCalibDlg(int dialogId, const CalibDlgContext& context, QWidget* parent);
    ~CCalibDlg() override;

    // A message of the link, as the reader posts it.
    void HandleMessage(const platform::Message& message);
    virtual void OnRecordArrived(int recordId) = 0;
    virtual void OnCommError(int code) { (void)code; }
    // A command of menu 238.
    virtual void OnChartCommand(int command);
    // The menu at the cursor, as a right click on the chart opens it.
    void OpenChartMenu();

    CCalibChart& Chart() { return *m_chart; }
    // The text of a value field.
    QString Text(int controlId) const;
    // The ring's next point of the chart.
    int PointIndex() const { return m_pointIndex; }
    // The link's message target while the dialog is open.
    platform::MessageTarget& Target();

    void done(int result) override;

    // How the small dialogs run (scaling); tests answer in their place.
    DialogRunner m_runDialog = RunModal;
    // The file a save dialog chose, or empty when cancelled; tests answer in its place.
    std::function<std::string(const std::string& defaultExtension, const std::string& filter)> m_chooseSaveFile;

protected:
    bool OnInitDialog() override;
    // What the chart looks like.
    virtual CalibChartLayout ChartLayout() const = 0;
    // A way out is about to close the dialog; false keeps it open.
    virtual bool OnClosing() { return true; }

    // Whether the link's calculator has a sample of the step that runs; until
    // then a record-arrived message still tells of the record before Start.
    bool StepHasSamples() const;
    // The link's sensor record, copied under its record lock.
    records::SensorValues CopySensorRecord() const;
    // "<caption> - [Head: <serial>]".
    void SetHeadCaption(const std::string& caption);
    // The frame the chart fills, for the dialog's layout.
    QFrame* ChartFrame() const { return m_frame; }
    // The system's message font at weight 700.
    static QFont BoldFont();
    // Asks the user; the answer.
    int Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon);
    // Interrupts the instrument and brings it to command mode before a run;
    // false, once the link's failure is told.
    bool InterruptToCommandMode();
    // Stops the link and gives its message target back, once.
    void ReleaseLink();
    // Clear's and Scaling's shared forms.
    void ClearChart();
    void ScaleSymmetrically();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A value field in the bold font, known by its id.
    QLabel* ValueField(int id, const QString& initial);
    // Group 1381 (Mx, My, Mz) or 1372 (heading, pitch, roll) of value fields.
    QGroupBox* SensorGroup(int groupId);
    void ResetSensorFields();
    // Heading, pitch, roll and the magnetometer components / 100 of a sample.
    void ShowSensorFields(const records::SensorValues& sample);
    // One sample of a field chart at the ring's next point, a cell pair per
    // subset; the first of a run sets both axes to 1.2 times `radius`.
    void PlotFieldSample(std::initializer_list<std::pair<double, double>> cells, double radius, int points);
    // Tells the user why a step gave nothing to store.
    void ExplainNoCalibration(size_t samples);
    // Button 1 "&Done", the dialog's default.
    QPushButton* DoneButton();
    // "Note:" and the warning that the recorder is erased when calibrating `what`.
    QHBoxLayout* NoteRow(const char* what);
    // "Sa&ve...": the head configuration into a file the user chooses.
    void SaveHeadConfigurationChosen();

    int m_pointIndex = 0;
    bool m_firstSample = true;
    bool m_userScaled = false; // the Scaling dialog set the axes; they no longer grow by themselves
    std::map<int, QLabel*> m_fields;

    devlink::CQzComm& m_link;
    platform::Prompt& m_prompt;
    ChartColors m_colors;
    std::string m_fontFace;
    int m_chartInset = 2;

private:
    GraphFactory m_graphFactory;
    QFrame* m_frame;
    std::unique_ptr<CCalibChart> m_chart;
    std::unique_ptr<platform::QtMessageTarget> m_target;
    platform::MessageTarget* m_savedTarget = nullptr;
    bool m_linkTaken = false;
};

// The wait cursor while a link command runs.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// "%.1lf" and friends for the dialogs' value fields.
QString Printed(const char* format, double value);

// Writes the link's head block, with a fresh checksum, to `path`; the
// system's error text when it failed, else empty.
std::string SaveHeadConfiguration(devlink::CQzComm& link, const std::string& path);

} // namespace displays
