/*
 * Forms the common part of the calibration dialogs: it borrows the link, shows sensor readings in
 * fields and plots samples on a chart. OnInitDialog puts the dialog's own message target on the
 * link and builds the chart; from then on HandleMessage passes arriving records and errors to
 * their handlers. ReleaseLink, reached from done and from the destructor, stops the link and gives
 * the former target back. Sensor values and the sample count are read under the record lock, while
 * m_pointIndex, m_firstSample and m_userScaled carry the plot's state from one sample to the next.
 */
#include "displays/calib/CalibDlg.h"

#include "displays/ScalingDialogs.h"
#include "link/LinkMessages.h"
#include "link/QzComm.h"
#include "platform/qt/QtFont.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/qt/Services.h"
#include "resources/DialogIds.h"

#include "records/SensorData.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace displays {

namespace {

constexpr int kFieldWidth = 70;
// Below this count ExplainNoCalibration blames the number of samples; from it on, the missing
// rotation.
constexpr size_t kLeastSamples = 40;

} // namespace

QString Printed(const char* format, double value)
{
    return QString::asprintf(format, value);
}

// Seals the head block first, so that the bytes written are the sealed ones. Returns an empty text
// on success, else the system's message for the step that failed.
std::string SaveHeadConfiguration(devlink::CQzComm& link, const std::string& path)
{
    link.Conf().SealHeadBlock();
    const auto& head = link.Conf().Head();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::strerror(errno);
    const bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    // Kept before fclose, which runs even after a failed write and may set errno itself.
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    // A failed write reports the error kept above; if just the close failed, errno still holds its
    // reason. Closing counts because buffered bytes may reach the disk only then.
    if (!written || !closed)
        return std::strerror(written ? errno : error);
    return {};
}

// Qt stacks override cursors, so each object pushes one and its destructor pops one; nested
// objects work as long as they end in reverse order.
CWaitCursor::CWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

// The link and the prompt are held by reference and must outlive the dialog. The frame's event
// filter is active from here on, before OnInitDialog makes the chart, which is why eventFilter
// tests m_chart.
CCalibDlg::CCalibDlg(int dialogId, const CalibDlgContext& context, QWidget* parent)
    : CResizeDialog(dialogId, parent), m_link(*context.link), m_prompt(*context.prompt), m_colors(context.colors),
      m_fontFace(context.fontFace), m_graphFactory(context.graphFactory), m_frame(new QFrame(this))
{
    m_frame->setObjectName(QString::number(resources::IDC_CALIB_FRAME));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setMinimumSize(240, 200);
    m_frame->installEventFilter(this);
    // An empty path stands for a cancelled dialog, and SaveHeadConfigurationChosen then writes
    // nothing.
    m_chooseSaveFile = [this](const std::string& extension, const std::string& filter) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QString::fromStdString(extension));
        dialog.setNameFilter(QString::fromStdString(filter));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().front().toStdString();
    };
}

// Covers a dialog destroyed without passing through done; after done this call does nothing.
CCalibDlg::~CCalibDlg()
{
    ReleaseLink();
}

bool CCalibDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    m_target = std::make_unique<platform::QtMessageTarget>([this](const platform::Message& m) {
        HandleMessage(m);
        return intptr_t{0};
    });
    // The former target must be read before it is replaced, since ReleaseLink puts it back.
    m_savedTarget = m_link.GetTarget();
    m_link.SetTarget(m_target.get());
    m_linkTaken = true;

    // Setup comes before ClearCells because the cells need the subset and point counts it sets;
    // Redraw then shows the empty chart.
    m_chart = std::make_unique<CCalibChart>(m_frame, m_chartInset, ChartLayout(), m_colors, m_fontFace, m_graphFactory);
    m_chart->Graph().onRightClick = [this](int) { OpenChartMenu(); };
    m_chart->Setup();
    m_chart->ClearCells();
    m_chart->Redraw();
    return true;
}

// Valid from OnInitDialog on, which creates the target; before that there is nothing to refer to.
platform::MessageTarget& CCalibDlg::Target()
{
    return *m_target;
}

void CCalibDlg::HandleMessage(const platform::Message& message)
{
    // what was under way when the dialog closed is not for it
    if (!m_linkTaken)
        return;
    if (message.id == devlink::WM_RECORD_ARRIVED)
        OnRecordArrived(static_cast<int>(message.wParam));
    else if (message.id == devlink::WM_COMM_ERROR)
        OnCommError(static_cast<int>(message.wParam));
}

// The flag is cleared before the link stops, so messages that are still delivered meanwhile are
// dropped by HandleMessage. It also makes a second call harmless, so that the former target is put
// back just once.
void CCalibDlg::ReleaseLink()
{
    if (!m_linkTaken)
        return;
    m_linkTaken = false;
    m_link.Stop();
    // once it returns no post to this dialog is under way
    m_link.SetTarget(m_savedTarget);
}

// OnClosing can refuse, and then the dialog stays open with the link still its own. The link is
// released before the base class ends the dialog.
void CCalibDlg::done(int result)
{
    if (!OnClosing())
        return;
    ReleaseLink();
    CResizeDialog::done(result);
}

bool CCalibDlg::StepHasSamples() const
{
    std::lock_guard lock(m_link.RecordLock());
    return m_link.m_compassCalib.GetSampleCount() > 0;
}

// The copy is made while the lock is held, so the caller can use the values at leisure without
// seeing a half updated record.
records::SensorValues CCalibDlg::CopySensorRecord() const
{
    std::lock_guard lock(m_link.RecordLock());
    return m_link.GetSensorData();
}

void CCalibDlg::SetHeadCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption + " - [Head: " + m_link.Conf().GetHeadSerial() + "]"));
}

// Falls back to the application's font when the message font cannot be turned into a Qt font.
QFont CCalibDlg::BoldFont()
{
    QFont font = platform::ToQFont(platform::GetMessageFont()).value_or(QApplication::font());
    font.setWeight(QFont::Bold);
    return font;
}

int CCalibDlg::Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon)
{
    return m_prompt.Ask(text, buttons, icon);
}

// On failure the link's error text has already been shown when this returns false, so a caller
// need not report it again.
bool CCalibDlg::InterruptToCommandMode()
{
    if (m_link.BreakToCommandMode())
        return true;
    Ask(m_link.GetLastErrorText(), platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

void CCalibDlg::OpenChartMenu()
{
    RunContextMenu(
        this,
        [](QMenu& menu) {
            FillMenu(menu, {{calibmenu::kClear, "&Clear"}, {calibmenu::kUndoZoom, "Undo &Zoom"}});
            menu.addSeparator();
            FillMenu(menu, {{calibmenu::kScaling, "&Scaling..."},
                            {calibmenu::kCustomization, "C&ustomization..."},
                            {calibmenu::kExport, "E&xport..."}});
        },
        [this](int command) { OnChartCommand(command); });
}

void CCalibDlg::OnChartCommand(int command)
{
    switch (command) {
    case calibmenu::kClear:
        ClearChart();
        break;
    case calibmenu::kUndoZoom:
        m_chart->Graph().UndoZoom();
        break;
    case calibmenu::kScaling:
        ScaleSymmetrically();
        break;
    case calibmenu::kCustomization:
        m_chart->Graph().Customize();
        break;
    case calibmenu::kExport:
        m_chart->Graph().Export();
        break;
    default:
        break;
    }
}

// Blanks the cells but leaves m_pointIndex alone, so the next sample is stored where the run had
// got to, not at point 0.
void CCalibDlg::ClearChart()
{
    m_chart->ClearCells();
    m_chart->Redraw();
}

void CCalibDlg::ScaleSymmetrically()
{
    CCalibChart& chart = *m_chart;
    CCalScalingDlg dialog(this);
    // Offers the smaller half range, because ApplyAspectRatio may have widened the other one to
    // fit the frame.
    dialog.m_value = std::min(std::fabs(chart.x.max), std::fabs(chart.y.max));
    if (!m_runDialog(dialog))
        return;
    // The sign of the entry does not matter: -50 and 50 both give -50 to 50. Setting m_userScaled
    // keeps PlotFieldSample from growing the axes over this choice until a new run begins.
    const double v = std::fabs(dialog.m_value);
    m_userScaled = true;
    chart.x = {-v, v};
    chart.y = {-v, v};
    // The graph is rebuilt with the new ranges before ApplyAspectRatio, which reads the plotting
    // rectangle back from it; the adjusted range then needs the Redraw.
    chart.ApplyAxisRanges();
    chart.Graph().Reinitialize();
    chart.Graph().Rebuild();
    chart.ApplyAspectRatio();
    chart.Redraw();
}

bool CCalibDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A new frame size changes the pixels per unit, so the ranges are fitted again. Time charts
    // are left out, as their two axes need no common scale. The event goes on to the base class in
    // either case.
    if (watched == m_frame && event->type() == QEvent::Resize && m_chart &&
        m_chart->Layout().kind != CalibChartLayout::Kind::Time) {
        m_chart->ApplyAspectRatio();
        m_chart->Redraw();
    }
    return CResizeDialog::eventFilter(watched, event);
}

// Enters the label in m_fields under its id, which is how Text, ResetSensorFields and
// ShowSensorFields find it later; the dialog is the label's parent and deletes it.
QLabel* CCalibDlg::ValueField(int id, const QString& initial)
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

QString CCalibDlg::Text(int controlId) const
{
    const auto it = m_fields.find(controlId);
    return it == m_fields.end() ? QString() : it->second->text();
}

// Relies on the three ids of each group following one another: field i gets the id first + i, in
// the order of the labels.
QGroupBox* CCalibDlg::SensorGroup(int groupId)
{
    const bool magnetometer = groupId == resources::IDC_CALIB_MAG_GROUP;
    auto* box = new QGroupBox(magnetometer ? "Magnetometer" : "Tilt", this);
    box->setObjectName(QString::number(groupId));
    auto* form = new QFormLayout(box);
    const int first = magnetometer ? resources::IDC_CALIB_MX : resources::IDC_CALIB_HEADING;
    const char* const labels[] = {magnetometer ? "Mx" : "Heading", magnetometer ? "My" : "Pitch",
                                  magnetometer ? "Mz" : "Roll"};
    for (int i = 0; i < 3; ++i)
        form->addRow(labels[i], ValueField(first + i, magnetometer ? "0.00" : "0.0"));
    return box;
}

// Both sensor groups must have been built before, here as in ShowSensorFields: an id without a
// field would yield a null pointer.
void CCalibDlg::ResetSensorFields()
{
    for (int i = 0; i < 3; ++i) {
        m_fields[resources::IDC_CALIB_MX + i]->setText("0.00");
        m_fields[resources::IDC_CALIB_HEADING + i]->setText("0.0");
    }
}

void CCalibDlg::ShowSensorFields(const records::SensorValues& s)
{
    m_fields[resources::IDC_CALIB_HEADING]->setText(Printed("%.1lf", s.m_heading));
    m_fields[resources::IDC_CALIB_PITCH]->setText(Printed("%.1lf", s.m_pitch));
    m_fields[resources::IDC_CALIB_ROLL]->setText(Printed("%.1lf", s.m_roll));
    // The components are kept in hundredths, so 12345 shows as 123.45.
    for (int i = 0; i < 3; ++i)
        m_fields[resources::IDC_CALIB_MX + i]->setText(Printed("%.2lf", s.m_magnetometer[i] / 100.0));
}

// Stores one sample, a pair for each subset, at m_pointIndex and draws as little as it can. The
// radius sets the axes at the first sample of a run; points is the length of the ring of cells and
// must be above 0 and within the layout's count.
void CCalibDlg::PlotFieldSample(std::initializer_list<std::pair<double, double>> cells, double radius, int points)
{
    CCalibChart& chart = *m_chart;
    CGraph& graph = chart.Graph();
    int subset = 0;
    double reach = 0;
    for (auto [x, y] : cells) {
        graph.SetCell(graphprop::kXData, subset, m_pointIndex, static_cast<float>(x));
        graph.SetCell(graphprop::kYData, subset, m_pointIndex, static_cast<float>(y));
        reach = std::max({reach, std::fabs(x), std::fabs(y)});
        ++subset;
    }
    // A field centred off zero reaches past the range its first sample set:
    // the axes grow, with room to spare, to hold the whole circle clear of
    // them, and it is drawn again.
    const double room = std::min(chart.x.max, chart.y.max) / 1.1;
    // With a first radius of 200 the axes end at 240 and the room is about 218; a later sample at
    // 230 is outside, and the new end is 1.5 * 230 = 345. The smaller range counts, as
    // ApplyAspectRatio may have widened the other.
    const bool outside = !m_firstSample && !m_userScaled && reach > room;
    // both axes -a..a, a field of zero still leaving them a range
    const auto setRange = [&](double a) {
        a = std::max(a, 1.0);
        chart.x = {-a, a};
        chart.y = {-a, a};
        chart.ApplyAxisRanges();
        graph.Reinitialize();
        graph.Rebuild();
        chart.ApplyAspectRatio();
    };
    if (outside)
        setRange(RoundHalfAway(1.5 * reach));
    // A new run drops the scaling the user chose in the last one. The case above cannot have run
    // as well, since it needs m_firstSample to be false.
    if (m_pointIndex == 0 && m_firstSample) {
        m_firstSample = false;
        m_userScaled = false;
        setRange(RoundHalfAway(1.2 * radius));
    }
    // Point 0 has no point before it to draw from, and new axes move all the points, so both need
    // the whole graph. Otherwise drawing starts one point back: for index 7 it is DrawPoints(6,
    // 2), which takes in the previous point and the new one.
    if (m_pointIndex == 0 || outside) {
        graph.Reinitialize();
        graph.Rebuild();
    } else {
        graph.DrawPoints(m_pointIndex - 1, 2);
    }
    graph.Widget()->update();
    // After the last point the index returns to 0, and the oldest samples are overwritten one by
    // one.
    m_pointIndex = (m_pointIndex + 1) % points;
}

// Meant for a run that gave no result: 39 samples bring the first message, 40 or more the second.
void CCalibDlg::ExplainNoCalibration(size_t samples)
{
    if (samples < kLeastSamples) {
        Ask(QString::asprintf("Too few samples for a calibration (%zu; at least %zu are needed).\r\r"
                              "Please rerun the calibration.",
                              samples, kLeastSamples)
                .toStdString(),
            platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    Ask("No calibration could be computed from this run:\rthe field did not turn.\r\r"
        "Rotate the instrument slowly at least 360 degrees\raround the Z-axis and rerun the calibration.",
        platform::Buttons::Ok, platform::Icon::Warning);
}

// accept leads to done, so OnClosing can still keep the dialog open after a click.
QPushButton* CCalibDlg::DoneButton()
{
    auto* done = new QPushButton("&Done", this);
    done->setObjectName(QString::number(resources::IDC_OK));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    return done;
}

QHBoxLayout* CCalibDlg::NoteRow(const char* what)
{
    auto* label = new QLabel("Note:", this);
    label->setObjectName(QString::number(resources::IDC_CALIB_NOTE_LABEL));
    auto* note = new QLabel(
        QString("Please be aware that all data on the recorder will be erased when calibrating the %1.").arg(what),
        this);
    note->setObjectName(QString::number(resources::IDC_CALIB_NOTE));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(note, 1);
    return row;
}

void CCalibDlg::SaveHeadConfigurationChosen()
{
    const std::string path = m_chooseSaveFile("bin", "Binary Files (*.bin);;All Files (*)");
    if (path.empty())
        return;
    // An empty text means the file was written; anything else is the reason to show.
    const std::string error = SaveHeadConfiguration(m_link, path);
    if (!error.empty())
        Ask(error, platform::Buttons::Ok, platform::Icon::Error);
}

} // namespace displays
