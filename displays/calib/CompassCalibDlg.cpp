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

constexpr int kSensorRecord = 0x02;
constexpr int kFieldWidth = 70;
// Below this estimate a calibration is taken as good as the compass gets.
constexpr double kLeastMaxError = 1.0;
constexpr size_t kLeastSamples = 40;

} // namespace

std::string SaveHeadConfiguration(devlink::CQzComm& link, const std::string& path)
{
    link.Conf().SealHeadBlock();
    const auto& head = link.Conf().Head();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::strerror(errno);
    const bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return std::strerror(written ? errno : error);
    return {};
}

CCompassCalibDlg::CCompassCalibDlg(const CalibDlgContext& context, bool showSave, bool offerScaling, QWidget* parent)
    : CCalibDlg(IDD_COMPASS_CALIB, context, parent), m_showSave(showSave), m_offerScaling(offerScaling)
{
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
    auto* magnetometer = group(IDC_CALIB_MAG_GROUP, "Magnetometer",
                               {{IDC_CALIB_MX, "Mx"}, {IDC_CALIB_MX + 1, "My"}, {IDC_CALIB_MX + 2, "Mz"}}, "0.00");
    auto* tilt = group(IDC_CALIB_TILT_GROUP, "Tilt",
                       {{IDC_CALIB_HEADING, "Heading"}, {IDC_CALIB_PITCH, "Pitch"}, {IDC_CALIB_ROLL, "Roll"}}, "0.0");
    auto* errorLabel = new QLabel("Estimated maximum error \nafter calibration (deg):", this);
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

    auto* done = new QPushButton("&Done", this);
    done->setObjectName(QString::number(IDC_OK));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    m_save = new QPushButton("Sa&ve...", this);
    m_save->setObjectName(QString::number(IDC_CALIB_SAVE));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(done);
    buttons->addWidget(m_save);
    buttons->addStretch();

    auto* noteLabel = new QLabel("Note:", this);
    noteLabel->setObjectName(QString::number(IDC_CALIB_NOTE_LABEL));
    auto* note =
        new QLabel("Please be aware that all data on the recorder will be erased when calibrating the compass.", this);
    note->setObjectName(QString::number(IDC_CALIB_NOTE));

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addWidget(ChartFrame(), 0, 1);
    grid->addLayout(buttons, 0, 2);
    auto* notes = new QHBoxLayout;
    notes->addWidget(noteLabel);
    notes->addWidget(note, 1);
    grid->addLayout(notes, 1, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    resize(780, 580);
}

CCompassCalibDlg::~CCompassCalibDlg()
{
    CloseLog();
}

QLabel* CCompassCalibDlg::ValueField(int id, const QString& initial)
{
    auto* field = new QLabel(initial, this);
    field->setObjectName(QString::number(id));
    field->setFont(BoldFont());
    field->setMinimumWidth(kFieldWidth);
    field->setFrameShape(QFrame::Panel);
    field->setFrameShadow(QFrame::Sunken);
    m_fields[id] = field;
    return field;
}

QString CCompassCalibDlg::Text(int controlId) const
{
    const auto it = m_fields.find(controlId);
    return it == m_fields.end() ? QString() : it->second->text();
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
    for (int id : {IDC_CALIB_MX, IDC_CALIB_MX + 1, IDC_CALIB_MX + 2})
        m_fields[id]->setText("0.00");
    for (int id : {IDC_CALIB_HEADING, IDC_CALIB_PITCH, IDC_CALIB_ROLL})
        m_fields[id]->setText("0.0");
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
    m_fields[IDC_CALIB_K22]->setText(Printed(" %.3lf ", m_result.matrix[4]));
    m_fields[IDC_CALIB_MAX_ERROR]->setText(Printed("%.1f", std::max(m_result.estimatedMaxError, kLeastMaxError)));
}

void CCompassCalibDlg::OnStartStop()
{
    if (m_running)
        Stop();
    else
        Start();
}

void CCompassCalibDlg::Start()
{
    m_result = {};
    ShowResult();
    if (m_ctrlHeld && m_ctrlHeld())
        OpenLog();
    const bool tilt = m_tilt->isChecked();
    const bool resetScaling = m_offerScaling && m_resetScaling->isChecked();
    CWaitCursor wait;
    ClearChart();
    m_link.SendBreak();
    if (!m_link.StartCompassCalibration(devlink::CCompassCalib::kSingleRotation, &Target(), tilt, resetScaling)) {
        CloseLog();
        return;
    }
    m_running = true;
    m_start->setText("&Stop");
    m_pointIndex = 0;
    m_firstSample = true;
}

void CCompassCalibDlg::Stop()
{
    m_link.Stop();
    bool computed = false;
    {
        std::lock_guard lock(m_link.RecordLock());
        computed = m_link.m_compassCalib.Compute();
    }
    m_link.m_compassCalibration = 0;
    m_running = false;
    m_result = m_link.GetCompassCalibration();
    ShowResult();
    CloseLog();
    if (!computed) {
        ExplainNoResult();
    } else if (Ask("Update instrument?", platform::Buttons::YesNo, platform::Icon::Question) == platform::IDYES) {
        m_link.WriteCompassCalibration();
        m_result.matrix = {};
        m_result.offsets = {};
        ShowResult();
    }
    m_start->setText("&Start");
}

void CCompassCalibDlg::ExplainNoResult()
{
    if (m_result.samples < kLeastSamples) {
        Ask(QString::asprintf("Too few samples for a calibration (%zu; at least %zu are needed).\r\r"
                              "Please rerun the calibration.",
                              m_result.samples, kLeastSamples)
                .toStdString(),
            platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    Ask("No calibration could be computed from this run:\rthe field did not turn.\r\r"
        "Rotate the instrument slowly at least 360 degrees\raround the Z-axis and rerun the calibration.",
        platform::Buttons::Ok, platform::Icon::Warning);
}

void CCompassCalibDlg::OnRecordArrived(int recordId)
{
    if (recordId != kSensorRecord)
        return;
    OnSample(CopySensorRecord());
}

void CCompassCalibDlg::ShowSample(const records::SensorValues& s)
{
    m_fields[IDC_CALIB_HEADING]->setText(Printed("%.1lf", s.m_heading));
    m_fields[IDC_CALIB_PITCH]->setText(Printed("%.1lf", s.m_pitch));
    m_fields[IDC_CALIB_ROLL]->setText(Printed("%.1lf", s.m_roll));
    for (int i = 0; i < 3; ++i)
        m_fields[IDC_CALIB_MX + i]->setText(Printed("%.2lf", s.m_magnetometer[i] / 100.0));
}

void CCompassCalibDlg::OnSample(const records::SensorValues& s)
{
    if (m_log)
        std::fprintf(m_log, "%d %d %d %.2lf %.2lf %.2lf\r\n", s.m_magnetometer[0], s.m_magnetometer[1],
                     s.m_magnetometer[2], s.m_heading, s.m_pitch, s.m_roll);
    ShowSample(s);

    CCalibChart& chart = Chart();
    CGraph& graph = chart.Graph();
    const double x = s.m_magnetometer[0] / 100.0, y = s.m_magnetometer[1] / 100.0;
    graph.SetCell(graphprop::kXData, 0, m_pointIndex, static_cast<float>(x));
    graph.SetCell(graphprop::kYData, 0, m_pointIndex, static_cast<float>(y));
    if (m_pointIndex == 0 && m_firstSample) {
        m_firstSample = false;
        // a field of zero still leaves the axes a range
        const double a = std::max(RoundHalfAway(1.2 * std::hypot(x, y)), 1.0);
        chart.x = {-a, a};
        chart.y = {-a, a};
        chart.ApplyAxisRanges();
        graph.Reinitialize();
        graph.Rebuild();
        chart.ApplyAspectRatio();
    }
    if (m_pointIndex == 0) {
        graph.Reinitialize();
        graph.Rebuild();
    } else {
        graph.DrawPoints(m_pointIndex - 1, 2);
    }
    graph.Widget()->update();
    m_pointIndex = (m_pointIndex + 1) % kPoints;
}

void CCompassCalibDlg::OpenLog()
{
    CloseLog();
    const std::string path = m_chooseSaveFile("log", "Log Files (*.log);;All Files (*)");
    if (path.empty())
        return;
    m_log = std::fopen(path.c_str(), "wb");
    if (!m_log)
        Ask(std::strerror(errno), platform::Buttons::Ok, platform::Icon::Error);
}

void CCompassCalibDlg::CloseLog()
{
    if (m_log)
        std::fclose(m_log);
    m_log = nullptr;
}

void CCompassCalibDlg::OnSave()
{
    const std::string path = m_chooseSaveFile("bin", "Binary Files (*.bin);;All Files (*)");
    if (path.empty())
        return;
    const std::string error = SaveHeadConfiguration(m_link, path);
    if (!error.empty())
        Ask(error, platform::Buttons::Ok, platform::Icon::Error);
}

} // namespace displays
