/*
 * Builds two modal dialogs that trade values with their caller through public fields. The caller
 * sets the fields after construction and before exec; showEvent then loads them into the widgets,
 * and accept stores the widgets back through OnOK. Cancel skips that last step, so the fields are
 * worth reading only after acceptance. The recorder dialog can refuse to close over its name,
 * while the clock dialog takes whatever its pickers hold.
 */
#include "app/online/OnlineDialogs.h"

#include "app/DeploymentChoice.h"
#include "app/QtOleDate.h"
#include "platform/Prompt.h"
#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace app {

using platform::Named;
namespace ids = resources;

CStartRecorderDlg::CStartRecorderDlg(platform::Prompt& prompt, QWidget* parent) : QDialog(parent), m_prompt(prompt)
{
    setObjectName(platform::Id(ids::IDD_START_RECORDER));
    setWindowTitle(QStringLiteral("Start With Recorder"));
    m_name = Named(new QLineEdit(this), ids::IDC_RECORDER_NAME);
    m_comments = Named(new QLineEdit(this), ids::IDC_RECORDER_COMMENTS);
    // The name rules of the recorder deployment: six characters, none that a file name refuses.
    m_name->setMaxLength(static_cast<int>(DeploymentChoice::kNameMax));
    // Escaping keeps characters such as ] or ^ literal inside the bracket expression, where they
    // would otherwise end or change the set. The pattern also matches an empty name, so typing can
    // start from nothing and OnOK has the last word.
    const QString refused = QRegularExpression::escape(QString::fromLatin1(kDeploymentNameRefused));
    m_name->setValidator(new QRegularExpressionValidator(QRegularExpression("[^" + refused + "]*"), m_name));
    m_comments->setMaxLength(static_cast<int>(DeploymentChoice::kCommentMax));
    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(m_name);
    auto* commentsLabel = new QLabel(QStringLiteral("Co&mments:"), this);
    commentsLabel->setBuddy(m_comments);
    form->addRow(nameLabel, m_name);
    form->addRow(QString(), new QLabel(QStringLiteral("(max 6 non-space characters)"), this));
    form->addRow(commentsLabel, m_comments);
    form->addRow(QString(), new QLabel(QStringLiteral("(max 80 char's)"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(this));
}

void CStartRecorderDlg::OnInitDialog()
{
    // setText cuts a name that is too long but is not held back by the validator, so a preset name
    // gets its real check in OnOK.
    m_name->setText(QString::fromStdString(m_strName));
    m_comments->setText(QString::fromStdString(m_strComments));
}

bool CStartRecorderDlg::OnOK()
{
    // The name goes first: when it is refused, the comment field keeps its old value.
    if (!TakeDeploymentName(*m_name, m_prompt, m_strName))
        return false;
    m_strComments = m_comments->text().toStdString();
    return true;
}

void CStartRecorderDlg::accept()
{
    // Without the base call the dialog stays open and exec does not return, so the user can
    // correct the name.
    if (OnOK())
        QDialog::accept();
}

void CStartRecorderDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

CSetClockDlg::CSetClockDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(platform::Id(ids::IDD_SET_CLOCK));
    setWindowTitle(QStringLiteral("Set Clock"));
    m_datePicker = Named(new QDateEdit(this), ids::IDC_CLOCK_DATE);
    m_datePicker->setCalendarPopup(true);
    m_timePicker = Named(new QTimeEdit(this), ids::IDC_CLOCK_TIME);
    m_timePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_pcTime = Named(new QCheckBox(QStringLiteral("&Set clock to PC time"), this), ids::IDC_CLOCK_PC_TIME);
    auto* form = new QFormLayout;
    auto* dateLabel = new QLabel(QStringLiteral("&Date:"), this);
    dateLabel->setBuddy(m_datePicker);
    auto* timeLabel = new QLabel(QStringLiteral("&Time:"), this);
    timeLabel->setBuddy(m_timePicker);
    form->addRow(dateLabel, m_datePicker);
    form->addRow(timeLabel, m_timePicker);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pcTime);
    layout->addWidget(platform::OkCancelButtons(this));
    connect(m_pcTime, &QCheckBox::clicked, this, &CSetClockDlg::OnPcTimeClicked);
    // This default holds for a caller that sets no m_date of its own before showing the dialog.
    m_date = ToOleDate(QDate::currentDate(), QTime::currentTime());
}

void CSetClockDlg::OnInitDialog()
{
    // A window can get another show event, for instance when restored from minimised. Loading
    // again would throw away a date the user has picked, so only the first show reads the fields;
    // setting them later changes nothing on screen.
    if (m_initialised)
        return;
    m_initialised = true;
    const QDateTime shown = FromOleDate(m_date);
    m_datePicker->setDate(shown.date());
    m_timePicker->setTime(shown.time());
    m_pcTime->setChecked(m_bPcTime);
    if (m_bForDeployment) {
        // The buttons were made by OkCancelButtons in the constructor and are found by object
        // name. Only their texts change; Yes still accepts and No still rejects.
        findChild<QPushButton*>(platform::Id(ids::IDC_OK))->setText(QStringLiteral("Yes"));
        findChild<QPushButton*>(platform::Id(ids::IDC_CANCEL))->setText(QStringLiteral("No"));
    }
    // The clicked signal comes from the user, not from setChecked, so the pickers' first state has
    // to be set by hand.
    OnPcTimeClicked();
}

void CSetClockDlg::OnPcTimeClicked()
{
    // Disabled pickers keep their values, so clearing the box again brings back the same date and
    // time for editing.
    m_datePicker->setEnabled(!m_pcTime->isChecked());
    m_timePicker->setEnabled(!m_pcTime->isChecked());
}

void CSetClockDlg::OnOK()
{
    // Both fields are stored whatever the box says; m_date matters to the caller only when
    // m_bPcTime is false.
    m_bPcTime = m_pcTime->isChecked();
    m_date = ToOleDate(m_datePicker->date(), m_timePicker->time());
}

void CSetClockDlg::accept()
{
    OnOK();
    QDialog::accept();
}

void CSetClockDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

} // namespace app
