/*
 * Builds and runs a small dialog for one number. The value in m_dFilterConstant is written into
 * the edit field when the dialog is shown, and OK closes the dialog only if the text reads as a
 * number from 0 to kMax.
 */
#include "app/devices/FilterDlg.h"

#include "platform/qt/DialogKit.h"
#include "platform/qt/QtPrompt.h"
#include "resources/DialogIds.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace app {

using platform::Id;
namespace ids = resources;

CFilterDlg::CFilterDlg(QWidget* parent)
    : QDialog(parent), m_ownPrompt(std::make_unique<platform::QtPrompt>(this)), m_prompt(m_ownPrompt.get()),
      m_constant(new QLineEdit(this))
{
    setObjectName(Id(ids::IDD_FILTER));
    setWindowTitle(QStringLiteral("Filter"));
    m_constant->setObjectName(Id(ids::IDC_FILTER_CONSTANT));
    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("&Filter time constant:"), this);
    label->setBuddy(m_constant);
    form->addRow(label, m_constant);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(this));
}

// Defined here because the header only declares Prompt, and unique_ptr needs the complete type to
// delete it.
CFilterDlg::~CFilterDlg() = default;

void CFilterDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CFilterDlg::OnInitDialog()
{
    // Up to 15 significant digits, without trailing zeros: 12.5 appears as "12.5".
    m_constant->setText(QString::number(m_dFilterConstant, 'g', 15));
}

bool CFilterDlg::OnOK()
{
    // On refusal the prompt tells the user and the old value stays; 65535 itself passes.
    return platform::ReadNumber(m_constant, 0, kMax, m_dFilterConstant, *m_prompt);
}

void CFilterDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}

} // namespace app
