/*
 * Leads the user through two rotations, Z axis down and then up, and offers the resulting matrix
 * and offsets for the instrument. m_selection drives it all: it picks the radio button, the
 * instruction, the highlighted fields, the step the link runs and what Stop does at the end.
 * Samples are shown and plotted as they arrive, and the first one of a rotation is checked for the
 * right orientation. A wrong one comes back as a posted error code, which makes Stop ask for a
 * rerun instead of moving on.
 */
#include "displays/calib/MagnetometerCalibDlg.h"

#include "link/LinkMessages.h"
#include "link/QzComm.h"
#include "platform/MessageTarget.h"
#include "records/SensorData.h"
#include "resources/DialogIds.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace displays {

using namespace resources;

namespace {

// The one record id this dialog acts on.
constexpr int kSensorRecord = 0x02;
// Runs parallel to kRadioTexts: the position in both arrays is the button's index in m_radios and
// the number passed to Select, so the order must agree with the step constants.
constexpr int kRadioIds[] = {IDC_CALIB_STEP1, IDC_CALIB_STEP2,          IDC_CALIB_STEP3,
                             IDC_CALIB_STEP4, IDC_CALIB_SHOW_PROCESSED, IDC_CALIB_SHOW_RAW};
constexpr const char* kRadioTexts[] = {"Step 1 - &Z-axis down", "Step 2 - Z-axis &up",  "Step 3 - &Y-axis",
                                       "Step 4 - &X-axis",      "Show &processed data", "Show &raw data"};
constexpr const char* kZDown =
    "Rotate the instrument slowly at least 360 degrees around the Z-axis with the Z-axis pointing DOWN.";
constexpr const char* kZUp =
    "Rotate the instrument slowly at least 360 degrees around the Z-axis with the Z-axis pointing UP.";
constexpr uint16_t kZAxisDown = 0x0001; // of the sensor status

} // namespace

CMagnetometerCalibDlg::CMagnetometerCalibDlg(const CalibDlgContext& context, QWidget* parent)
    : CCalibDlg(IDD_MAGNETOMETER_CALIB, context, parent)
{
    m_chartInset = 5;
    auto* steps = new QGroupBox("Calibration", this);
    steps->setObjectName(QString::number(IDC_CALIB_STEP_GROUP));
    auto* stepsLayout = new QVBoxLayout(steps);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        m_radios[i] = new QRadioButton(kRadioTexts[i], steps);
        m_radios[i]->setObjectName(QString::number(kRadioIds[i]));
        group->addButton(m_radios[i], i);
        stepsLayout->addWidget(m_radios[i]);
        // The signal fires on a user's click but not on setChecked, so the setChecked call in
        // Select does not lead back into Select.
        connect(m_radios[i], &QRadioButton::clicked, this, [this, i] { Select(i); });
    }
    // This takes the two steps from the user only; Stop still selects kStepY in code.
    for (int hidden : {kStepY, kStepX}) {
        m_radios[hidden]->setVisible(false);
        m_radios[hidden]->setEnabled(false);
    }
    m_instruction = new QLabel(steps);
    m_instruction->setObjectName(QString::number(IDC_CALIB_INSTRUCTION));
    m_instruction->setWordWrap(true);
    m_instruction->setMinimumHeight(m_instruction->fontMetrics().lineSpacing() * 4);
    stepsLayout->addWidget(m_instruction);
    m_start = new QPushButton("&Start", steps);
    m_start->setObjectName(QString::number(IDC_CALIB_START));
    m_start->setFont(BoldFont());
    m_start->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, [this] { OnStartStop(); });
    stepsLayout->addWidget(m_start);

    auto* matrix = new QGroupBox("Matrix", this);
    matrix->setObjectName(QString::number(IDC_CALIB_MATRIX_GROUP));
    auto* matrixLayout = new QGridLayout(matrix);
    // The nine ids follow one another row by row: i = 5 lands in row 1, column 2.
    for (int i = 0; i < 9; ++i)
        matrixLayout->addWidget(ValueField(IDC_CALIB_MATRIX_FIRST + i, {}), i / 3, i % 3);
    auto* offsets = new QGroupBox("Offsets", this);
    offsets->setObjectName(QString::number(IDC_CALIB_OFFSETS_GROUP));
    auto* offsetsLayout = new QHBoxLayout(offsets);
    for (int i = 0; i < 3; ++i)
        offsetsLayout->addWidget(ValueField(IDC_CALIB_OFFSET_X + i, {}));
    auto* samples = new QHBoxLayout;
    samples->addWidget(new QLabel("Samples =", this));
    auto* count = ValueField(IDC_CALIB_SAMPLES, " 0");
    // ValueField makes its labels bold; the sample count goes back to the dialog's normal font.
    count->setFont(font());
    samples->addWidget(count);

    auto* left = new QVBoxLayout;
    left->addWidget(steps);
    left->addWidget(SensorGroup(IDC_CALIB_MAG_GROUP));
    left->addWidget(SensorGroup(IDC_CALIB_TILT_GROUP));
    left->addLayout(samples);
    left->addWidget(matrix);
    left->addWidget(offsets);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(DoneButton());
    auto* save = new QPushButton("Sa&ve...", this);
    save->setObjectName(QString::number(IDC_CALIB_SAVE));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    buttons->addWidget(save);
    auto* saveData = new QPushButton("Save data to &disk", this);
    saveData->setObjectName(QString::number(IDC_CALIB_SAVE_DATA));
    saveData->setVisible(false);
    saveData->setEnabled(false);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addWidget(ChartFrame(), 0, 1);
    grid->addLayout(buttons, 0, 2);
    grid->addLayout(NoteRow("magnetometer"), 1, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    resize(820, 640);
}

CalibChartLayout CMagnetometerCalibDlg::ChartLayout() const
{
    CalibChartLayout layout;
    layout.kind = CalibChartLayout::Kind::Components;
    layout.title = "Components";
    layout.xLabel = "(counts)";
    layout.yLabel = "(counts)";
    // One subset for each coordinate pair that OnSample plots; the two counts must agree.
    layout.subsets = 3;
    layout.points = kPoints;
    return layout;
}

bool CMagnetometerCalibDlg::OnInitDialog()
{
    CCalibDlg::OnInitDialog();
    SetHeadCaption("Magnetometer Calibration");
    m_firstSample = true;
    // The set has to be fetched before its inverse is computed, and both before Select, which
    // prints the set into the fields.
    FetchShownSet();
    ComputeInverse();
    ResetSensorFields();
    Select(kStepZDown);
    Chart().ApplyAspectRatio();
    Chart().Redraw();
    return true;
}

// Copies the link's current result into the members only. The fields change with the next ShowSet,
// and the inverse with the next ComputeInverse.
void CMagnetometerCalibDlg::FetchShownSet()
{
    const auto result = m_link.GetCompassCalibration();
    m_matrix = result.matrix;
    m_offsets = result.offsets;
    m_samples = result.samples;
    m_offAxis = result.offAxisCount;
}

// Runs at the opening and after a set has been written to the instrument, not after each computed
// step, so a set the user declines never reaches m_inverse.
void CMagnetometerCalibDlg::ComputeInverse()
{
    math::matrix shown(3, 3, m_matrix.data());
    try {
        m_inverse = shown.Inv();
    } catch (const math::matrix_error&) {
        // the previous inverse stays
    }
}

// `selection` indexes m_radios directly, so it must be one of the six button positions. Selecting
// the current step again is useful: it refreshes the fields.
void CMagnetometerCalibDlg::Select(int selection)
{
    m_selection = selection;
    m_radios[selection]->setChecked(true);
    ShowSelection();
}

void CMagnetometerCalibDlg::ShowSelection()
{
    m_instruction->setText(m_selection == kStepZDown ? kZDown : m_selection == kStepZUp ? kZUp : "");
    ShowSet();
    // Every id in this range needs a field made in the constructor, as the map would return a null
    // pointer for a missing one.
    for (int id = IDC_CALIB_OFFSET_X; id <= IDC_CALIB_K22; ++id) {
        QLabel* field = m_fields[id];
        field->setAutoFillBackground(IsHighlighted(id));
        // Starting from the parent's palette each time brings back the normal colours of a field
        // that was highlighted before.
        QPalette palette = field->parentWidget()->palette();
        if (IsHighlighted(id)) {
            palette.setColor(QPalette::Window, Qt::blue);
            palette.setColor(QPalette::WindowText, Qt::white);
        }
        field->setPalette(palette);
    }
}

// The ranges rest on the offsets' ids lying just before the matrix's. Z-up marks the offsets and
// the first two matrix rows (0 to 5), kStepY the outer two cells of the third row (6 and 8), and
// kStepX its middle one (7).
bool CMagnetometerCalibDlg::IsHighlighted(int id) const
{
    switch (m_selection) {
    case kStepZUp:
        return id >= IDC_CALIB_OFFSET_X && id <= IDC_CALIB_MATRIX_FIRST + 5;
    case kStepY:
        return id == IDC_CALIB_MATRIX_FIRST + 6 || id == IDC_CALIB_MATRIX_FIRST + 8;
    case kStepX:
        return id == IDC_CALIB_MATRIX_FIRST + 7;
    default:
        return false;
    }
}

void CMagnetometerCalibDlg::ShowSet()
{
    // while Step 1 is selected the identity is shown; the set itself stays
    const bool identity = m_selection == kStepZDown;
    for (int i = 0; i < 9; ++i) {
        // Of 0 to 8, the numbers divisible by 4 are 0, 4 and 8, which is the diagonal of the
        // matrix.
        const double value = identity ? (i % 4 == 0 ? 1.0 : 0.0) : m_matrix[i];
        m_fields[IDC_CALIB_MATRIX_FIRST + i]->setText(Printed(" %.3lf ", value));
    }
    for (int i = 0; i < 3; ++i)
        m_fields[IDC_CALIB_OFFSET_X + i]->setText(Printed(" %.3lf ", identity ? 0.0 : m_offsets[i]));
    m_fields[IDC_CALIB_SAMPLES]->setText(QString::asprintf(" %zu", m_samples));
}

void CMagnetometerCalibDlg::OnStartStop()
{
    if (m_running)
        Stop();
    else
        Start();
}

// Starts the link on the selected step. Nothing but the chart has changed when the interrupt or
// the start fails, so the dialog stays as it was, ready for another try. The inner block ends the
// wait cursor.
void CMagnetometerCalibDlg::Start()
{
    {
        CWaitCursor wait;
        ClearChart();
        if (!InterruptToCommandMode() || !m_link.StartCompassCalibration(m_selection, &Target(), false, false))
            return;
    }
    m_running = true;
    m_start->setText("&Stop");
    m_pointIndex = 0;
    m_firstSample = true;
    m_samples = 0;
    m_fields[IDC_CALIB_SAMPLES]->setText(" 0");
    // Arms the check for the first sample and forgets an error of an earlier run, which would
    // otherwise make Stop turn down this one.
    if (m_selection == kStepZDown || m_selection == kStepZUp) {
        m_orientationCheck = true;
        m_orientationError = false;
    }
}

// Ends the run and decides which step comes next. Only the two Z steps compute anything; with
// other selections the link is just stopped.
void CMagnetometerCalibDlg::Stop()
{
    m_link.Stop();
    m_running = false;
    if (m_selection == kStepZDown || m_selection == kStepZUp) {
        bool computed = false;
        {
            // The lock covers the computation alone and is released before any prompt opens.
            std::lock_guard lock(m_link.RecordLock());
            computed = m_link.m_compassCalib.Compute();
        }
        m_link.m_compassCalibration = 0;
        FetchShownSet();
        // The order of the tests matters: a rotation that gave no result is explained first, and
        // one held the wrong way is turned down even though it computed. In both cases the
        // selection stays, so Start repeats the same step. A good Z-down turn leads on to Z-up
        // without a question.
        if (!computed) {
            ExplainNoCalibration(m_samples);
        } else if (m_orientationError) {
            Ask("The instrument was not held as this step asks.\r\rPlease rerun this step.", platform::Buttons::Ok,
                platform::Icon::Warning);
        } else if (m_selection == kStepZDown) {
            m_selection = kStepZUp;
        } else if (Ask("Update instrument?", platform::Buttons::YesNo, platform::Icon::Question) == platform::IDYES) {
            m_link.WriteCompassCalibration();
            // The written set is now the one in use, so the inverse must follow it. A No skips
            // this and leaves Z-up selected.
            ComputeInverse();
            m_selection = kStepY;
        }
    }
    m_start->setText("&Start");
    // Runs after every outcome, because it is what brings the freshly fetched set and sample count
    // into the fields.
    Select(m_selection);
}

// The wait for the run's own samples also protects the orientation check, which looks at one
// sample only and could otherwise judge a record from before Start.
void CMagnetometerCalibDlg::OnRecordArrived(int recordId)
{
    if (recordId != kSensorRecord || (m_running && !StepHasSamples()))
        return;
    OnSample(CopySensorRecord());
}

void CMagnetometerCalibDlg::OnSample(const records::SensorValues& delivered)
{
    records::SensorValues s = delivered;
    // Undoes "matrix times raw plus offsets": the offsets are subtracted first, then the inverse
    // is applied. With an offset of 2.5 and a reading of 1250, 1250 - 250 = 1000 goes into the
    // product. All three differences are taken beforehand, since the loop overwrites the readings
    // one by one.
    if (m_selection == kShowRaw) {
        // the shown offsets are in hundreds of counts
        double m[3];
        for (int i = 0; i < 3; ++i)
            m[i] = s.m_magnetometer[i] - m_offsets[i] * 100.0;
        for (size_t r = 0; r < 3; ++r) {
            double v = 0;
            for (size_t c = 0; c < 3; ++c)
                v += m_inverse(r, c) * m[c];
            // Clamping comes before the cast because converting a double outside the int16_t range
            // is undefined; 40000 becomes 32767, and -12.7 is cut to -12.
            s.m_magnetometer[r] = static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
        }
    }
    ShowSensorFields(s);
    if (m_orientationCheck) {
        // Cleared before the test, so just one sample per run is judged and the user is told at
        // most once.
        m_orientationCheck = false;
        const bool down = (s.m_status & kZAxisDown) != 0;
        if (m_selection == kStepZDown && !down)
            Target().Post({devlink::WM_COMM_ERROR, kWantZDown, 0, {}});
        else if (m_selection == kStepZUp && down)
            Target().Post({devlink::WM_COMM_ERROR, kWantZUp, 0, {}});
    }
    // Uses `s`, so the raw view is plotted as well as shown. Counts of 2000, 3000 and 6000 give
    // 20, 30 and 60 with a radius of 70, and the first sample sets the axes to 84.
    const double x = s.m_magnetometer[0] / 100.0, y = s.m_magnetometer[1] / 100.0, z = s.m_magnetometer[2] / 100.0;
    PlotFieldSample({{x, y}, {x, z}, {y, z}}, std::sqrt(x * x + y * y + z * z), kPoints);
}

// Codes up to 1000 are passed over, so kWantZDown and kWantZUp must lie above that. The run itself
// goes on after the warning; the flag set here takes effect in Stop.
void CMagnetometerCalibDlg::OnCommError(int code)
{
    if (code <= 1000)
        return;
    m_orientationCheck = false;
    m_orientationError = true;
    if (code == kWantZDown)
        Ask("Instrument orientation should be\rwith the Z axis pointing DOWN.\r\rPlease stop and rerun this step.",
            platform::Buttons::Ok, platform::Icon::Warning);
    else if (code == kWantZUp)
        Ask("Instrument orientation should be\rwith the Z axis pointing UP.\r\rPlease stop and rerun this step.",
            platform::Buttons::Ok, platform::Icon::Warning);
}

void CMagnetometerCalibDlg::OnSave()
{
    SaveHeadConfigurationChosen();
}

} // namespace displays
