/*
 * Edits the link settings through the dialog's public members. The caller sets them after
 * construction, the first show event copies them into the controls through OnInitDialog, and
 * accept copies the controls back through OnOK before it closes; a cancelled dialog leaves them
 * untouched. The constructor therefore builds controls but fills in no values. Rates travel as
 * list positions that are also indexes into kRates, so both must keep the same order.
 */
#include "app/CommDlg.h"

#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace app {

using platform::Id;
using platform::Named;
namespace ids = resources;

namespace {

QSpinBox* SpinBox(QWidget* parent, int id, int min, int max)
{
    auto* spin = Named(new QSpinBox(parent), id);
    spin->setRange(min, max);
    spin->setDisplayIntegerBase(10);
    return spin;
}

// FillRates adds rates from the start of kRates without gaps, so the row number is the table
// index. Without a selection the index is -1 and the old rate is kept: a stored 1200000 survives
// OK even when the list ends at 115200.
int RateAt(const QComboBox* list, int kept)
{
    const int index = list->currentIndex();
    return index >= 0 && index < static_cast<int>(std::size(CCommDlg::kRates)) ? CCommDlg::kRates[index] : kept;
}

} // namespace

CCommDlg::CCommDlg(std::vector<std::string> ports, bool usbSerialPresent, bool allRates, QWidget* parent)
    : QDialog(parent), m_ports(std::move(ports)), m_usbSerial(usbSerialPresent), m_allRates(allRates)
{
    setObjectName(Id(ids::IDD_COMM));
    setWindowTitle(QStringLiteral("Communication"));
    m_port = Named(new QComboBox(this), ids::IDC_COMM_PORT);
    m_port->setEditable(true);            // a typed name is taken too
    m_port->setMinimumContentsLength(16); // a path such as /dev/ttyUSB10 shows whole
    m_baud = Named(new QComboBox(this), ids::IDC_COMM_BAUD);
    m_highBaud = Named(new QComboBox(this), ids::IDC_COMM_HIGH_BAUD);
    m_hardBreak = Named(new QCheckBox(QStringLiteral("&Hard break"), this), ids::IDC_COMM_HARD_BREAK);
    // The latency and time-out edits are spin boxes: edit and spin in one.
    m_latency = SpinBox(this, ids::IDC_COMM_LATENCY, 1, 255);
    m_latencyLabel = Named(new QLabel(QStringLiteral("Latency Timer (msec):"), this), ids::IDC_COMM_LATENCY_LABEL);
    m_timeout = SpinBox(this, ids::IDC_COMM_TIMEOUT, 1, 3600);
    m_search = Named(new QCheckBox(QStringLiteral("&Search"), this), ids::IDC_COMM_SEARCH);
    m_sdCard = Named(new QCheckBox(QStringLiteral("S&D Card"), this), ids::IDC_COMM_SD_CARD);
    m_rts = Named(new QCheckBox(QStringLiteral("E&nable RTS"), this), ids::IDC_COMM_RTS);

    auto* form = new QFormLayout;
    // A combo or spin box has no caption of its own, so the label's '&' letter reaches it only
    // through the buddy link.
    auto addRow = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("Serial &port:"), m_port);
    addRow(QStringLiteral("&Baud rate:"), m_baud);
    addRow(QStringLiteral("&Recorder/Upgrade baud rate:"), m_highBaud);
    addRow(QStringLiteral("Timeout (s):"), m_timeout);
    // This row keeps its label in a member because OnInitDialog shows or hides label and spin box
    // together.
    form->addRow(m_latencyLabel, m_latency);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_search);
    layout->addWidget(m_hardBreak);
    layout->addWidget(m_sdCard);
    layout->addWidget(m_rts);
    layout->addWidget(platform::OkCancelButtons(this));
}

void CCommDlg::FillRates(QComboBox* list, int count, int selected)
{
    list->clear();
    int selection = -1;
    for (int i = 0; i < count; ++i) {
        list->addItem(QString::number(kRates[i]));
        if (kRates[i] == selected)
            selection = i;
    }
    list->setCurrentIndex(selection);
}

void CCommDlg::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once. Without the flag, a later show would put the members
    // back over what the user had entered.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CCommDlg::OnInitDialog()
{
    m_initialised = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_port->clear();
    int portIndex = -1;
    for (size_t i = 0; i < m_ports.size(); ++i) {
        m_port->addItem(QString::fromStdString(m_ports[i]));
        // With duplicate names the first one is selected.
        if (m_ports[i] == m_strPortName && portIndex < 0)
            portIndex = static_cast<int>(i);
    }
    m_port->setCurrentIndex(portIndex);
    // Must follow setCurrentIndex, which rewrites the edit text. This way a stored port that is
    // not in the list is still shown and is kept on OK.
    m_port->setEditText(QString::fromStdString(m_strPortName));

    // The spin boxes clamp what they are given: a latency of 0 shows as 1 and a time-out of 5000
    // as 3600, and OK then stores the clamped value.
    m_latency->setValue(m_nLatencyTimer);
    m_timeout->setValue(m_nTimeout);
    // The high-rate list grows to 12 entries with a USB-serial adapter; the ordinary list does so
    // only when m_allRates is set as well.
    const int offered = m_usbSerial ? kUsbSerialRateCount : kStandardRateCount;
    FillRates(m_highBaud, offered, m_nHighBaudRate);
    FillRates(m_baud, m_allRates ? offered : kStandardRateCount, m_nBaudRate);

    m_hardBreak->setChecked(m_bHardBreak);
    m_search->setChecked(m_bBaudSearch);
    m_sdCard->setChecked(m_bSdCard);
    m_rts->setChecked(m_bEnableRts);
    // The two hidden boxes are still filled here and read in OnOK, so their members pass through
    // unchanged.
    m_rts->hide();
    m_sdCard->hide();
    m_latencyLabel->setVisible(m_usbSerial);
    m_latency->setVisible(m_usbSerial);
    // While the link is busy the port and both rates are locked, but the other settings stay
    // editable. OnOK still reads the disabled lists.
    const bool free = m_nBusy == 0;
    m_port->setEnabled(free);
    m_baud->setEnabled(free);
    m_highBaud->setEnabled(free);
    QGuiApplication::restoreOverrideCursor();
}

bool CCommDlg::OnOK()
{
    m_nBaudRate = RateAt(m_baud, m_nBaudRate);
    m_nHighBaudRate = RateAt(m_highBaud, m_nHighBaudRate);
    // The whole name: a stable device path runs far past 20 characters.
    m_strPortName = m_port->currentText().trimmed().toStdString();
    m_nLatencyTimer = m_latency->value();
    m_nTimeout = m_timeout->value();
    m_bHardBreak = m_hardBreak->isChecked();
    m_bBaudSearch = m_search->isChecked();
    m_bSdCard = m_sdCard->isChecked();
    m_bEnableRts = m_rts->isChecked();
    return true;
}

// The members must be filled before the dialog closes, because the caller reads them as soon as
// exec returns.
void CCommDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}

} // namespace app
