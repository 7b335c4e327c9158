/*
 * Fills six combo boxes from a private copy of an auxiliary device's record and turns their
 * selections back into record values. The constructor builds the lists and calls OnInitDialog,
 * which maps each stored value to a list index. OnOK maps the indexes back into the copy, and
 * CopySerialPartTo then writes the result to a caller's record, so OnOK has to run first. The
 * order of the list entries is part of the data format: parity, stop bits and flow control are
 * stored as the bare index.
 */
#include "link/ui/PortSettingsPpg.h"

#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>

#include <algorithm>
#include <iterator>

using records::AuxDeviceRecord;

namespace devlink {

namespace {

// Qt selects the first item added to an empty combo box, so an unknown value has to be set to -1
// here. Otherwise OnOK would take that first entry as the user's choice and overwrite the stored
// value.
void Select(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

CPortSettingsPpg::CPortSettingsPpg(const AuxDeviceRecord& device, std::vector<std::string> ports, QWidget* parent)
    : QWidget(parent), m_device(device), m_ports(std::move(ports))
{
    setObjectName(platform::Id(resources::IDD_PORT_SETTINGS));
    // The layout must exist before the first AddList, which fetches it through layout() and casts
    // it.
    new QFormLayout(this);
    m_port = AddList(resources::IDC_PORT_COM, QStringLiteral("&COM port:"));
    m_baud = AddList(resources::IDC_PORT_BAUD, QStringLiteral("&Baud rate:"));
    m_dataBits = AddList(resources::IDC_PORT_DATA_BITS, QStringLiteral("&Data bits:"));
    m_parity = AddList(resources::IDC_PORT_PARITY, QStringLiteral("P&arity:"));
    m_stopBits = AddList(resources::IDC_PORT_STOP_BITS, QStringLiteral("&Stop bits:"));
    m_flow = AddList(resources::IDC_PORT_FLOW, QStringLiteral("&Flow control:"));
    OnInitDialog();
}

QComboBox* CPortSettingsPpg::AddList(int id, const QString& label)
{
    auto* list = new QComboBox(this);
    list->setObjectName(platform::Id(id));
    auto* caption = new QLabel(label, this);
    caption->setBuddy(list);
    static_cast<QFormLayout*>(layout())->addRow(caption, list);
    return list;
}

void CPortSettingsPpg::OnInitDialog()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Each list is emptied before it is filled, so a repeated call does not double the entries.
    m_port->clear();
    const std::string port = m_device.GetCommPort();
    int portIndex = -1;
    for (size_t i = 0; i < m_ports.size(); ++i) {
        m_port->addItem(QString::fromStdString(m_ports[i]));
        // With duplicate port names the first match is selected.
        if (m_ports[i] == port && portIndex < 0)
            portIndex = static_cast<int>(i);
    }
    Select(m_port, portIndex);

    m_baud->clear();
    for (int rate : kBaudRates)
        m_baud->addItem(QString::number(rate));
    // The index into kBaudRates is also the list index: 9600 gives 5, and a rate missing from the
    // table gives -1.
    const auto* rate = std::find(std::begin(kBaudRates), std::end(kBaudRates), m_device.GetBaudRate());
    Select(m_baud, rate == std::end(kBaudRates) ? -1 : static_cast<int>(rate - std::begin(kBaudRates)));

    m_parity->clear();
    m_parity->addItems({"None", "Even", "Odd", "Mark", "Space"});
    Select(m_parity, m_device.GetParity());
    m_dataBits->clear();
    m_dataBits->addItems({"5", "6", "7", "8"});
    // Data bits are stored as the count itself, so 8 becomes index 3 and OnOK adds the 5 again. A
    // stored 4 or 9 falls outside the list and leaves it unselected.
    Select(m_dataBits, m_device.GetDataBits() - 5);
    m_stopBits->clear();
    m_stopBits->addItems({"1", "1.5", "2"});
    Select(m_stopBits, m_device.GetStopBits());
    m_flow->clear();
    m_flow->addItems({"Xon/Xoff", "Hardware", "None"});
    Select(m_flow, m_device.GetFlowCtrl());
    QGuiApplication::restoreOverrideCursor();
}

// The port differs from the other lists: without a selection it stores an empty name instead of
// keeping the old one.
void CPortSettingsPpg::OnOK()
{
    // SetCommPort keeps at most 19 characters and the terminator.
    m_device.SetCommPort(m_port->currentIndex() >= 0 ? m_port->currentText().toStdString() : std::string());
    if (m_baud->currentIndex() >= 0)
        m_device.SetBaudRate(kBaudRates[m_baud->currentIndex()]);
    // A list without a selection (a stored value out of its range) keeps the value.
    if (m_dataBits->currentIndex() >= 0)
        m_device.SetDataBits(static_cast<uint8_t>(m_dataBits->currentIndex() + 5));
    if (m_parity->currentIndex() >= 0)
        m_device.SetParity(static_cast<uint8_t>(m_parity->currentIndex()));
    if (m_stopBits->currentIndex() >= 0)
        m_device.SetStopBits(static_cast<uint8_t>(m_stopBits->currentIndex()));
    if (m_flow->currentIndex() >= 0)
        m_device.SetFlowCtrl(static_cast<uint8_t>(m_flow->currentIndex()));
}

void CPortSettingsPpg::CopySerialPartTo(AuxDeviceRecord& device) const
{
    std::copy(m_device.Bytes().begin() + AuxDeviceRecord::kSerialPartOffset, m_device.Bytes().end(),
              device.Bytes().begin() + AuxDeviceRecord::kSerialPartOffset);
}

} // namespace devlink
