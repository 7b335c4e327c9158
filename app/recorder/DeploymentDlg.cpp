/*
 * Lets the user edit a copy of a DeploymentChoice and hands it back through Choice() once the
 * dialog is accepted. The first show fills the controls from the copy. Clicks on the two upper
 * output boxes go through ApplyOutputRules, which decides with the availability flags what is
 * checked and enabled. OK reads the controls back into the copy, but only after the name has been
 * accepted; until then the dialog stays open.
 */
#include "app/recorder/DeploymentDlg.h"

#include "app/QtOleDate.h"
#include "platform/Prompt.h"
#include "platform/qt/DialogKit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace app {

using platform::Named;

namespace {

// The edit's lines as the plan keeps them: CR LF between lines.
std::string CommentText(const QString& text)
{
    // Existing CR LF pairs are reduced to LF first; otherwise the second replacement would turn
    // "a\r\nb" into "a\r\r\nb".
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return lines.toStdString();
}

QString EditText(const std::string& comment)
{
    return QString::fromStdString(comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// The controls are children of the dialog, which deletes them, so the plain member pointers need
// no cleanup.
CDeploymentDlg::CDeploymentDlg(DeploymentChoice choice, platform::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_choice(std::move(choice)), m_prompt(prompt)
{
    setObjectName(platform::Id(IDD));
    setWindowTitle(QStringLiteral("Deployment"));
    m_startAt = Named(new QRadioButton(QStringLiteral("Start &At:"), this), IDC_START_AT);
    m_startNow = Named(new QRadioButton(QStringLiteral("Start &Now!"), this), IDC_START_NOW);
    m_date = Named(new QDateEdit(this), IDC_DATE);
    m_date->setCalendarPopup(true);
    m_time = Named(new QTimeEdit(this), IDC_TIME);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_pellvane = Named(new QCheckBox(QStringLiteral("&Output to Pellvane"), this), IDC_PELLVANE);
    m_acousticModem = Named(new QCheckBox(QStringLiteral("O&utput to Acoustic modem"), this), IDC_ACOUSTIC_MODEM);
    m_serialOutput = Named(new QCheckBox(QStringLiteral("&Enable serial output"), this), IDC_SERIAL_OUTPUT);
    m_name = Named(new QLineEdit(this), IDC_NAME);
    m_name->setMaxLength(static_cast<int>(DeploymentChoice::kNameMax));
    m_comments = Named(new QPlainTextEdit(this), IDC_COMMENTS);

    auto* start = new QGridLayout;
    start->addWidget(m_startAt, 0, 0);
    start->addWidget(m_date, 0, 1);
    start->addWidget(m_time, 0, 2);
    start->addWidget(m_startNow, 1, 0);
    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Na&me:"), this);
    nameLabel->setBuddy(m_name);
    auto* commentsLabel = new QLabel(QStringLiteral("&Comments:"), this);
    commentsLabel->setBuddy(m_comments);
    form->addRow(nameLabel, m_name);
    form->addRow(QString(), new QLabel(QStringLiteral("(max 6 non-space characters)"), this));
    form->addRow(commentsLabel, m_comments);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(start);
    layout->addWidget(m_pellvane);
    layout->addWidget(m_acousticModem);
    layout->addWidget(m_serialOutput);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(this));

    // Qt emits clicked for the user's clicks but not for setChecked, so ShowOutputs can set the
    // boxes without calling this handler again.
    connect(m_pellvane, &QCheckBox::clicked, this, [this] { OnOutputClicked(IDC_PELLVANE); });
    connect(m_acousticModem, &QCheckBox::clicked, this, [this] { OnOutputClicked(IDC_ACOUSTIC_MODEM); });
    connect(m_comments, &QPlainTextEdit::textChanged, this, &CDeploymentDlg::LimitComment);
}

// Runs its body once. A dialog that is hidden and shown again gets another show event, and filling
// the controls anew would overwrite what the user has typed.
void CDeploymentDlg::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    (m_choice.startNow ? m_startNow : m_startAt)->setChecked(true);
    const QDateTime start = FromOleDate(m_choice.start);
    m_date->setDate(start.date());
    m_time->setTime(start.time());
    m_name->setText(QString::fromStdString(m_choice.name));
    m_comments->setPlainText(EditText(m_choice.comment));
    ShowOutputs(0);
}

void CDeploymentDlg::OnOutputClicked(int id)
{
    m_choice.pellvane = m_pellvane->isChecked();
    m_choice.acousticModem = m_acousticModem->isChecked();
    m_choice.serialOutput = m_serialOutput->isChecked();
    ShowOutputs(id);
}

void CDeploymentDlg::ShowOutputs(int clicked)
{
    // The rules run first because the boxes below are filled from m_choice. The first fill passes
    // 0, as no box was clicked.
    const OutputSwitchState state = ApplyOutputRules(m_choice, clicked);
    m_pellvane->setChecked(m_choice.pellvane);
    m_acousticModem->setChecked(m_choice.acousticModem);
    m_serialOutput->setChecked(m_choice.serialOutput);
    m_pellvane->setEnabled(m_choice.pellvaneAvailable);
    m_acousticModem->setEnabled(m_choice.acousticModemAvailable);
    m_serialOutput->setEnabled(state.serialEnabled && m_choice.serialOutputAvailable);
}

void CDeploymentDlg::LimitComment()
{
    const std::string text = CommentText(m_comments->toPlainText());
    // The size counts two characters for each line break, as the plan keeps them, so the limit is
    // reached earlier than the visible text suggests.
    if (text.size() <= DeploymentChoice::kCommentMax)
        return;
    // never split a line break, whose two characters count both
    size_t keep = DeploymentChoice::kCommentMax;
    if (text[keep - 1] == '\r')
        --keep;
    // Without the blocker setPlainText would emit textChanged and enter this method again. It also
    // puts the cursor at the start, hence the move to the end.
    const QSignalBlocker block(m_comments);
    m_comments->setPlainText(EditText(text.substr(0, keep)));
    m_comments->moveCursor(QTextCursor::End);
}

// The name is checked before the other controls are read, so a refused name leaves m_choice
// unchanged.
bool CDeploymentDlg::OnOK()
{
    std::string name;
    if (!TakeDeploymentName(*m_name, m_prompt, name))
        return false;
    m_choice.name = name;
    m_choice.comment = CommentText(m_comments->toPlainText());
    m_choice.startNow = m_startNow->isChecked();
    m_choice.start = ToOleDate(m_date->date(), m_time->time());
    m_choice.pellvane = m_pellvane->isChecked();
    m_choice.acousticModem = m_acousticModem->isChecked();
    m_choice.serialOutput = m_serialOutput->isChecked();
    return true;
}

// Closes the dialog only when OnOK takes the entries; after a refusal the user can correct the
// name.
void CDeploymentDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}

void CDeploymentDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

} // namespace app
