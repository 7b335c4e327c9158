/*
 * Runs a calibration over one rotation: the start button begins the run on the link, the sensor
 * records that arrive are shown, plotted and, if wanted, logged, and the same button ends the run
 * and has the link's calculator compute. The outcome is kept in m_result, from which ShowResult
 * fills the fields, and it goes to the instrument only after the user agrees. m_running decides
 * what the button does next and whether an arriving record must first belong to the run.
 */
#include "displays/calib/CompassCalibDlg.h"

#include "link/CompassCalib.h"
#include "records/SensorData.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace displays {

using namespace resources;

namespace {

// The one record id this dialog acts on; OnRecordArrived drops the others.
constexpr int kSensorRecord = 0x02;
// Below this estimate a calibration is taken as good as the compass gets.
constexpr double kLeastMaxError = 1.0;

} // namespace

CCompassCalibDlg::CCompassCalibDlg(const CalibDlgContext& context, bool showSave, bool offerScaling, QWidget* parent)
    : CCalibDlg(IDD_COMPASS_CALIB, context, parent), m_showSave(showSave), m_offerScaling(offerScaling)
{
    // The lambda asks Qt for the modifiers when it is called, so what counts is the key state at
    // Start, not at the opening of the dialog.
    m_ctrlHeld = [] { return (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0; };
    const QFont bold = BoldFont();

    auto* calibrate = new QGroupBox("Calibrate", this);
    calibrate->setObjectName(QString::number(IDC_CALIB_GROUP));
    auto* calibrateLayout = new QVBoxLayout(calibrate);
    auto* instruction = new QLabel("Rotate the instrument slowly at least 360 degrees around the Z-axis.", calibrate);
    instruction->setObjectName(QString::number(IDC_CALIB_INSTRUCTION));
    instruction->setWordWrap(true);
    instruction->setMinimumHeight(instruction->fontMetrics().lineSpacing() * 3);
    calibrateLayout->addWidget(instruction);
    m_tilt = new QCheckBox("&Transformation with pitch and roll", calibrate);
    m_tilt->setObjectName(QString::number(IDC_CALIB_TILT));
    calibrateLayout->addWidget(m_tilt);
    m_resetScaling = new QCheckBox("&Reset axis scaling", calibrate);
    m_resetScaling->setObjectName(QString::number(IDC_CALIB_RESET_SCALING));
    calibrateLayout->addWidget(m_resetScaling);
    m_start = new QPushButton("&Start", calibrate);
    m_start->setObjectName(QString::number(IDC_CALIB_START));
    m_start->setFont(bold);
    // Push buttons in a dialog are auto-default unless told otherwise; with that off, Enter goes
    // to the default Done button instead of starting a run.
    m_start->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, [this] { OnStartStop(); });
    calibrateLayout->addWidget(m_start);

    auto group = [this](int id, const char* title, std::initializer_list<std::pair<int, const char*>> fields,
                        const QString& initial) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QString::number(id));
        auto* form = new QFormLayout(box);
        for (auto [fieldId, label] : fields)
            form->addRow(label, ValueField(fieldId, initial));
        return box;
    };
    auto* offsets = group(IDC_CALIB_OFFSETS_GROUP, "Offsets",
                          {{IDC_CALIB_OFFSET_X, "dX"},
                           {IDC_CALIB_OFFSET_X + 1, "dY"},
                           {IDC_CALIB_K11, "K[1,1]"},
                           {IDC_CALIB_K22, "K[2,2]"}},
                          {});
    auto* magnetometer = SensorGroup(IDC_CALIB_MAG_GROUP);
    auto* tilt = SensorGroup(IDC_CALIB_TILT_GROUP);
    auto* errorLabel = new QLabel("Estimated maximum error \nafter calibration (deg):", this);
    // The label is made here but placed further down, where it is fetched from m_fields by its id.
    // A lookup of an id that was never made would give a null pointer.
    ValueField(IDC_CALIB_MAX_ERROR, "N/A");

    auto* left = new QVBoxLayout;
    left->addWidget(calibrate);
    left->addWidget(offsets);
    left->addWidget(magnetometer);
    left->addWidget(tilt);
    auto* errorRow = new QHBoxLayout;
    errorRow->addWidget(errorLabel);
    errorRow->addWidget(m_fields[IDC_CALIB_MAX_ERROR]);
    left->addLayout(errorRow);
    left->addStretch();

    auto* done = DoneButton();
    m_save = new QPushButton("Sa&ve...", this);
    m_save->setObjectName(QString::number(IDC_CALIB_SAVE));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(done);
    buttons->addWidget(m_save);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addWidget(ChartFrame(), 0, 1);
    grid->addLayout(buttons, 0, 2);
    grid->addLayout(NoteRow("compass"), 1, 0, 1, 3);
    // Extra width goes to the chart's column and extra height to its row, so the note below keeps
    // its own height.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    resize(780, 580);
}

CCompassCalibDlg::~CCompassCalibDlg()
{
    CloseLog();
}

CalibChartLayout CCompassCalibDlg::ChartLayout() const
{
    CalibChartLayout layout;
    layout.title = "Horizontal field";
    layout.xLabel = "X (counts)";
    layout.yLabel = "Y (counts)";
    layout.points = kPoints;
    return layout;
}

bool CCompassCalibDlg::OnInitDialog()
{
    CCalibDlg::OnInitDialog();
    SetHeadCaption("Compass Calibration");
    m_resetScaling->setVisible(m_offerScaling);
    m_resetScaling->setChecked(false);
    m_save->setVisible(m_showSave);
    m_firstSample = true;
    m_result = {};
    ShowResult();
    ResetSensorFields();
    // ShowResult has just put a number into this field, so the "N/A" has to come after it.
    m_fields[IDC_CALIB_MAX_ERROR]->setText("N/A");
    Chart().ApplyAspectRatio();
    Chart().Redraw();
    return true;
}

void CCompassCalibDlg::ShowResult()
{
    m_fields[IDC_CALIB_OFFSET_X]->setText(Printed(" %.3lf ", m_result.offsets[0]));
    m_fields[IDC_CALIB_OFFSET_X + 1]->setText(Printed(" %.3lf ", m_result.offsets[1]));
    m_fields[IDC_CALIB_K11]->setText(Printed(" %.3lf ", m_result.matrix[0]));
    // The matrix is stored row by row, three to a row, so K[2,2] is at 1 * 3 + 1 = 4.
    m_fields[IDC_CALIB_K22]->setText(Printed(" %.3lf ", m_result.matrix[4]));
    // An estimate of 0.4 is shown as 1.0, one of 2.34 as 2.3; m_result itself keeps the computed
    // value.
    m_fields[IDC_CALIB_MAX_ERROR]->setText(Printed("%.1f", std::max(m_result.estimatedMaxError, kLeastMaxError)));
}

void CCompassCalibDlg::OnStartStop()
{
    if (m_running)
        Stop();
    else
        Start();
}

// Clears the old result, then opens the log before the link starts, so that no samples arrive
// while the user is choosing a file. A cancelled file dialog does not stop the run; it just goes
// unlogged.
void CCompassCalibDlg::Start()
{
    m_result = {};
    ShowResult();
    if (m_ctrlHeld && m_ctrlHeld())
        OpenLog();
    const bool tilt = m_tilt->isChecked();
    // The box counts only when it was offered to the user.
    const bool resetScaling = m_offerScaling && m_resetScaling->isChecked();
    CWaitCursor wait;
    ClearChart();
    // The interrupt comes first because the start command needs command mode, and || skips the
    // start when it fails. On either failure m_running stays false and the button keeps its text,
    // so the next click tries again.
    if (!InterruptToCommandMode() ||
        !m_link.StartCompassCalibration(devlink::CCompassCalib::kSingleRotation, &Target(), tilt, resetScaling)) {
        CloseLog();
        return;
    }
    m_running = true;
    m_start->setText("&Stop");
    m_pointIndex = 0;
    // The next sample plotted sets the axes anew from its own field strength.
    m_firstSample = true;
}

// Ends the run in a fixed order: stop the link, compute from the gathered samples, fetch the
// result, and only then ask the user. The button reads "Stop" until the questions are answered,
// though m_running is already false.
void CCompassCalibDlg::Stop()
{
    m_link.Stop();
    bool computed = false;
    {
        // Compute runs under the lock that also guards the sensor record. The block ends before
        // the prompts, so the lock is not held while the user thinks.
        std::lock_guard lock(m_link.RecordLock());
        computed = m_link.m_compassCalib.Compute();
    }
    m_link.m_compassCalibration = 0;
    m_running = false;
    m_result = m_link.GetCompassCalibration();
    ShowResult();
    CloseLog();
    if (!computed) {
        ExplainNoCalibration(m_result.samples);
    } else if (Ask("Update instrument?", platform::Buttons::YesNo, platform::Icon::Question) == platform::IDYES) {
        m_link.WriteCompassCalibration();
        // Only the matrix and offsets are emptied once written; the error estimate stays on show.
        // After a No, all of them stay.
        m_result.matrix = {};
        m_result.offsets = {};
        ShowResult();
    }
    m_start->setText("&Start");
}

// Records are shown between runs too. During a run they are skipped until the calculator has a
// sample of its own, since a leftover record from before Start would otherwise become the first
// point and set the axes.
void CCompassCalibDlg::OnRecordArrived(int recordId)
{
    if (recordId != kSensorRecord || (m_running && !StepHasSamples()))
        return;
    OnSample(CopySensorRecord());
}

void CCompassCalibDlg::OnSample(const records::SensorValues& s)
{
    // The log gets the counts as delivered, before the division by 100 used for the plot.
    if (m_log)
        std::fprintf(m_log, "%d %d %d %.2lf %.2lf %.2lf\r\n", s.m_magnetometer[0], s.m_magnetometer[1],
                     s.m_magnetometer[2], s.m_heading, s.m_pitch, s.m_roll);
    ShowSensorFields(s);
    // Counts of 3000 and 4000 plot at (30, 40); the radius is then 50, and as the first sample of
    // a run it sets the axes to 60.
    const double x = s.m_magnetometer[0] / 100.0, y = s.m_magnetometer[1] / 100.0;
    PlotFieldSample({{x, y}}, std::hypot(x, y), kPoints);
}

void CCompassCalibDlg::OpenLog()
{
    CloseLog();
    const std::string path = m_chooseSaveFile("log", "Log Files (*.log);;All Files (*)");
    if (path.empty())
        return;
    // Binary mode keeps the "\r\n" of the samples as written on every platform. If the open fails,
    // m_log stays null and the run goes on without a log.
    m_log = std::fopen(path.c_str(), "wb");
    if (!m_log)
        Ask(std::strerror(errno), platform::Buttons::Ok, platform::Icon::Error);
}

// Can be called at any time, with or without an open log, because the pointer is cleared after
// closing.
void CCompassCalibDlg::CloseLog()
{
    if (m_log)
        std::fclose(m_log);
    m_log = nullptr;
}

void CCompassCalibDlg::OnSave()
{
    SaveHeadConfigurationChosen();
}

} // namespace displays
