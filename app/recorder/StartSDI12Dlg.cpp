/*
 * Moves the address and the RS-485 switch between the public members and the widgets: showing the
 * dialog fills the widgets from the members, and accepting it reads them back. A caller therefore
 * sets the members before showing it, and a cancelled dialog leaves them as they were.
 */
#include "app/recorder/StartSDI12Dlg.h"

#include "platform/qt/DialogKit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace app {

using platform::Named;

CStartSDI12Dlg::CStartSDI12Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(platform::Id(IDD));
    setWindowTitle(QStringLiteral("Start SDI-12 mode"));
    m_address = Named(new QLineEdit(this), IDC_ADDRESS);
    m_address->setMaxLength(1);
    m_rs485 = Named(new QCheckBox(QStringLiteral("SDI-12 over RS-485"), this), IDC_RS485);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("SDI-12 address:"), this), m_address);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_rs485);
    layout->addWidget(platform::OkCancelButtons(this, QStringLiteral("Start")));
}

void CStartSDI12Dlg::OnInitDialog()
{
    m_address->setText(QString::fromStdString(m_strAddress));
    m_rs485->setChecked(m_bRs485);
}

void CStartSDI12Dlg::OnOK()
{
    m_strAddress = m_address->text().toStdString();
    m_bRs485 = m_rs485->isChecked();
}

void CStartSDI12Dlg::accept()
{
    // Read before the base class ends the dialog, so that the members are current when the caller
    // gets its result.
    OnOK();
    QDialog::accept();
}

void CStartSDI12Dlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

} // namespace app
