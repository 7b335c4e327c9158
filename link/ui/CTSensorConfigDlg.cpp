/*
 * Builds the dialog that sets up an outside CT sensor on a serial port and shows its readings.
 * Control values flow through ReadSettings into m_settings, and OnConfigureAndStart copies them to
 * m_link; each WM_AUX_RECORD that reaches m_target makes OnAuxRecord fetch a sample and fill the
 * labels. The start runs on a worker thread while the window goes on handling events, so the
 * window is disabled for that time and done() refuses to close it. Both done() and the destructor
 * stop acquisition and then close the port.
 */
#include "link/ui/CTSensorConfigDlg.h"

#include "base/Seawater.h"
#include "base/TextFormat.h"
#include "link/LinkMessages.h"
#include "platform/Prompt.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <algorithm>
#include <future>

namespace devlink {

namespace {

// The baud box is filled in this order, and ReadSettings uses the box's index directly as an index
// into this table, so the two must stay in step.
constexpr uint32_t kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr uint32_t kReadConstantMs = 100;
constexpr uint32_t kWriteConstantMs = 1000;
constexpr int kPumpMs = 20;
// the port box shows a path such as /dev/ttyUSB10 whole
constexpr int kPortNameChars = 16;

QString Id(int id)
{
    return QString::number(id);
}

QLabel* ValueLabel(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(Id(id));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

// Runs `work` off the window's thread, keeping the window alive meanwhile.
template <class F> bool RunKeepingWindowAlive(F work)
{
    // The future's get() returns the result and rethrows whatever the work threw. Events are
    // handled between waits of at most 20 ms, so other handlers of this dialog can run inside the
    // caller; the caller has to hold off those that would disturb the work, as OnConfigureAndStart
    // does by disabling the window.
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(kPumpMs)) != std::future_status::ready)
        QApplication::processEvents(QEventLoop::AllEvents, kPumpMs);
    return result.get();
}

} // namespace

CCTSensorConfigDlg::CCTSensorConfigDlg(Settings settings, std::vector<std::string> portNames, platform::Prompt* prompt,
                                       QWidget* parent)
    : QDialog(parent), m_settings(std::move(settings)), m_prompt(prompt),
      m_target([this](const platform::Message& message) { return OnAuxRecord(message); })
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setObjectName(Id(resources::IDD_CT_SENSOR));
    setWindowTitle("Serial CT Sensor Configuration");
    auto* grid = new QGridLayout(this);

    m_port = new QComboBox(this);
    m_port->setObjectName(Id(resources::IDC_CT_PORT));
    // a typed path reaches a port that the enumeration does not list
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->setMinimumContentsLength(kPortNameChars);
    for (const auto& name : portNames)
        m_port->addItem(QString::fromStdString(name));
    m_port->setCurrentIndex(m_port->findText(QString::fromStdString(m_settings.portName), Qt::MatchExactly));
    // Index -1, for a saved port that is not in the list, clears the edit text, so the name has to
    // be written after the index is set.
    m_port->setEditText(QString::fromStdString(m_settings.portName));

    m_baud = new QComboBox(this);
    m_baud->setObjectName(Id(resources::IDC_CT_BAUD));
    for (uint32_t rate : kBaudRates)
        m_baud->addItem(QString::number(rate));
    // The box is hidden and only carries the rate. A rate outside the table gives index -1, and
    // ReadSettings then leaves the setting alone: 14400 stays 14400.
    m_baud->setCurrentIndex(m_baud->findText(QString::number(m_settings.baudRate)));
    m_baud->setVisible(false);
    m_baud->setEnabled(false);

    m_sensor = new QComboBox(this);
    m_sensor->setObjectName(Id(resources::IDC_CT_SENSOR_MODEL));
    m_sensor->addItems({"SBE 37-SI", "SBE 37-SM"});
    m_sensor->setCurrentIndex(m_settings.model == CMicroCatComm::kModelSM ? 1 : 0);

    m_averaging = new QSpinBox(this);
    m_averaging->setObjectName(Id(resources::IDC_CT_AVERAGING));
    // The limits must be in place before the clamp reads them back. With the upper limit at
    // kMaxAveragingSM, a saved value of 30 becomes 10.
    SetAveragingLimits();
    m_averaging->setValue(std::clamp<int>(m_settings.averaging, m_averaging->minimum(), m_averaging->maximum()));

    m_start = new QPushButton("Configure\nand &Start", this);
    m_start->setObjectName(Id(resources::IDC_CT_START));
    m_conductivity = ValueLabel(this, resources::IDC_CT_CONDUCTIVITY, "0.00000");
    m_temperature = ValueLabel(this, resources::IDC_CT_TEMPERATURE, "0.0000");
    m_salinity = ValueLabel(this, resources::IDC_CT_SALINITY, "0.0000");
    auto* done = new QPushButton("Done", this);
    done->setObjectName(Id(1)); // IDOK

    auto* labelPort = new QLabel("&Port:", this);
    labelPort->setBuddy(m_port);
    auto* labelSensor = new QLabel("&Sensor:", this);
    labelSensor->setBuddy(m_sensor);
    auto* labelAveraging = new QLabel("Samples to &average:", this);
    labelAveraging->setBuddy(m_averaging);
    auto* labelConductivity = new QLabel("Conductivity (S/m):", this);
    auto* labelTemperature = new QLabel("Temperature (°C):", this);
    auto* labelSalinity = new QLabel("Salinity (PSU):", this);
    grid->addWidget(labelPort, 0, 0);
    grid->addWidget(m_port, 0, 1);
    grid->addWidget(labelSensor, 1, 0);
    grid->addWidget(m_sensor, 1, 1);
    grid->addWidget(labelAveraging, 2, 0);
    grid->addWidget(m_averaging, 2, 1);
    grid->addWidget(m_start, 0, 2, 3, 1);
    grid->addWidget(labelConductivity, 3, 0);
    grid->addWidget(m_conductivity, 3, 1);
    grid->addWidget(labelTemperature, 4, 0);
    grid->addWidget(m_temperature, 4, 1);
    grid->addWidget(labelSalinity, 5, 0);
    grid->addWidget(m_salinity, 5, 1);
    grid->addWidget(done, 6, 2);

    QFont bold = QApplication::font();
    bold.setBold(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, labelConductivity, labelTemperature, labelSalinity,
                                                      m_conductivity, m_temperature, m_salinity})
        w->setFont(bold);

    connect(m_start, &QPushButton::clicked, this, &CCTSensorConfigDlg::OnConfigureAndStart);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // Connected only after all the boxes are filled: adding items already changes the current
    // index, and ReadSettings would then touch controls that do not exist yet.
    connect(m_sensor, &QComboBox::currentIndexChanged, this, [this] { ReadSettings(); });
    connect(m_averaging, &QSpinBox::editingFinished, this, [this] { ReadSettings(); });
    // Set last, when the labels that OnAuxRecord writes to have been created.
    m_link.SetTarget(&m_target);
    QApplication::restoreOverrideCursor();
}

CCTSensorConfigDlg::~CCTSensorConfigDlg()
{
    // the focus leaving the box as the window closes must not reach a dialog half torn down
    m_averaging->disconnect(this);
    // After a normal close this is the second call, so stopping and closing the link must bear
    // repeating. It has to be done in the destructor's body: members go in reverse order of
    // declaration, m_target before m_link, and a link still sampling would be left with a
    // destroyed target.
    StopAndClose();
}

void CCTSensorConfigDlg::SetAveragingLimits()
{
    const bool sm = m_sensor->currentIndex() == CMicroCatComm::kModelSM;
    m_averaging->setRange(kMinAveraging, sm ? kMaxAveragingSM : kMaxAveragingSI);
}

void CCTSensorConfigDlg::ReadSettings()
{
    // An empty or blank box keeps the former port name.
    if (const QString typed = m_port->currentText().trimmed(); !typed.isEmpty())
        m_settings.portName = typed.toStdString();
    if (m_baud->currentIndex() >= 0)
        m_settings.baudRate = kBaudRates[m_baud->currentIndex()];
    m_settings.model = m_sensor->currentIndex() == 1 ? CMicroCatComm::kModelSM : CMicroCatComm::kModelSI;
    SetAveragingLimits(); // the spin box clamps its value into the new range
    m_settings.averaging = m_averaging->value();
}

void CCTSensorConfigDlg::Tell(const char* text)
{
    if (m_prompt)
        m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Error);
}

// Opens, configures and starts in that order and gives up at the first failure. After a success
// the Start button stays disabled, so the sensor is started once per dialog; after a failure it
// can be pressed again. Later changes in the boxes reach m_settings but not the running link.
void CCTSensorConfigDlg::OnConfigureAndStart()
{
    ReadSettings();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Shared way out for each failed step. The port is closed before the message appears, except
    // when Open itself failed and there is nothing to close.
    auto fail = [this](const char* text, bool close) {
        QApplication::restoreOverrideCursor();
        if (close)
            m_link.Close();
        Tell(text);
    };
    if (!m_link.Open(m_settings.portName))
        return fail("Unable to open port.", false);
    if (!m_link.Configure(m_settings.baudRate, 8, 0, 0, 0, kReadConstantMs, kWriteConstantMs))
        return fail("Unable to configure port!", true);
    m_link.SetReadTimeouts(CSerialPort::kMaxDword, CSerialPort::kMaxDword, kReadConstantMs);
    // StartSampling takes no arguments, so the model and averaging must be on the link before the
    // worker thread calls it.
    m_link.m_model = m_settings.model;
    m_link.m_averaging = m_settings.averaging;
    m_start->setEnabled(false);
    setEnabled(false); // no close while the sensor starts
    const bool started = RunKeepingWindowAlive([this] { return m_link.StartSampling(); });
    setEnabled(true);
    if (!started) {
        m_start->setEnabled(true);
        return fail("Unable to start device communication!", true);
    }
    QApplication::restoreOverrideCursor();
}

intptr_t CCTSensorConfigDlg::OnAuxRecord(const platform::Message& message)
{
    if (message.id != WM_AUX_RECORD)
        return 0;
    // The message only announces a sample; the values themselves are copied out of the link.
    m_link.CopySample(m_sample);
    const double c = m_sample.m_conductivity;
    const double t = m_sample.m_temperature;
    m_conductivity->setText(QString::fromStdString(base::FormatText("%.5lf", c)));
    m_temperature->setText(QString::fromStdString(base::FormatText("%.4lf", t)));
    // Conductivity is displayed in S/m but passed on times ten, which is the same figure in mS/cm:
    // 4.2914 S/m goes in as 42.914.
    m_salinity->setText(QString::fromStdString(base::FormatText("%.4lf", base::Salinity(c * 10.0, t, 0.0))));
    return 0;
}

void CCTSensorConfigDlg::StopAndClose()
{
    m_link.StopAcquisition();
    m_link.Close();
}

// QDialog leads accept, reject and closing the window through here, so the settings are read and
// the link is stopped whichever way the user leaves.
void CCTSensorConfigDlg::done(int result)
{
    if (!isEnabled())
        return; // the sensor is starting
    ReadSettings();
    StopAndClose();
    QDialog::done(result);
}

} // namespace devlink
