/*
 * Lets the user enter the data folder, local start and comment of an online deployment, and shows
 * that start in UTC while it is edited. The caller fills the public values and m_utcText before
 * the dialog is first shown; showing it copies them into the widgets once, and accepting it copies
 * the widgets back. After a cancel the folder, start and comment therefore still hold what the
 * caller put in. Both pickers feed UpdateUtcStart, which leaves the conversion to the caller's
 * function, so the dialog knows nothing of time zones.
 */
#include "app/companion/BrimloweDeploymentDlg.h"

#include "platform/qt/DialogKit.h"
#include "platform/qt/Services.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace app {

using platform::Named;

CBrimloweDeploymentDlg::CBrimloweDeploymentDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(platform::Id(IDD));
    setWindowTitle(QStringLiteral("Brimlowe Deployment"));
    // A replaceable function, so that a caller can put another picker in place of the platform's;
    // OnBrowse does nothing when it is empty.
    m_browseForFolder = [this](const std::string& title, const std::string& folder) {
        return platform::BrowseForFolder(this, title, folder);
    };

    auto* explanation = Named(new QLabel(QStringLiteral("Use this dialog to start an online deployment with the "
                                                        "Brimlowe data processing and display program.\n\nPlease "
                                                        "note that the instrument clock will be set to PC time (UTC)."),
                                         this),
                              IDC_EXPLANATION);
    explanation->setWordWrap(true);
    m_folder = Named(new QLineEdit(this), IDC_FOLDER);
    auto* browse = Named(new QPushButton(QStringLiteral("..."), this), IDC_BROWSE);
    m_datePicker = Named(new QDateEdit(this), IDC_DATE);
    m_datePicker->setCalendarPopup(true);
    m_timePicker = Named(new QTimeEdit(this), IDC_TIME);
    m_timePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_comments = Named(new QLineEdit(this), IDC_COMMENTS);
    // Qt counts UTF-16 units here, not bytes: 80 letters such as "ä" are let through and become
    // 160 bytes in the UTF-8 m_strComments.
    m_comments->setMaxLength(kCommentMax);
    m_utcStart = Named(new QLineEdit(this), IDC_UTC_START);
    m_utcStart->setReadOnly(true);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Data folder:"), this), row, 0);
    grid->addWidget(m_folder, row, 1, 1, 2);
    grid->addWidget(browse, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start:"), this), row, 0);
    grid->addWidget(m_datePicker, row, 1);
    grid->addWidget(m_timePicker, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("(local time)"), this), row++, 3);
    grid->addWidget(m_utcStart, row, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("(UTC)"), this), row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Comments:"), this), row, 0);
    grid->addWidget(m_comments, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("(max 80 characters)"), this), row++, 1, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(grid);
    layout->addWidget(platform::OkCancelButtons(this, QStringLiteral("Continue...")));

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_datePicker, &QDateEdit::dateChanged, this, [this] { UpdateUtcStart(); });
    connect(m_timePicker, &QTimeEdit::timeChanged, this, [this] { UpdateUtcStart(); });
}

namespace {

platform::CivilTime CivilOf(const QDate& date, const QTime& time)
{
    platform::CivilTime t;
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    // Qt numbers the days from Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves
    // Monday to Saturday at 1 to 6.
    t.dayOfWeek = date.dayOfWeek() % 7;
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

} // namespace

platform::CivilTime CBrimloweDeploymentDlg::LocalStart() const
{
    // Reads the stored members, not the pickers: while the dialog is open, an edit shows up here
    // only after OnOK has run.
    return CivilOf(m_startDate, m_startTime);
}

void CBrimloweDeploymentDlg::SetLocalStart(const platform::CivilTime& start)
{
    // Has to be called before the first show, because OnInitDialog fills the pickers only once.
    // Milliseconds are dropped.
    m_startDate = QDate(start.year, start.month, start.day);
    m_startTime = QTime(start.hour, start.minute, start.second);
}

void CBrimloweDeploymentDlg::OnInitDialog()
{
    // A dialog that is hidden and shown again gets another show event; filling the widgets again
    // would overwrite what the user has typed.
    if (m_initialised)
        return;
    m_initialised = true;
    m_folder->setText(QString::fromStdString(m_strDataFolder));
    m_datePicker->setDate(m_startDate);
    m_timePicker->setTime(m_startTime);
    m_comments->setText(QString::fromStdString(m_strComments));
    // The pickers signal only a change, so a start equal to what they already held would leave the
    // UTC field unfilled without this call.
    UpdateUtcStart();
}

void CBrimloweDeploymentDlg::OnOK()
{
    m_strDataFolder = m_folder->text().toStdString();
    m_startDate = m_datePicker->date();
    m_startTime = m_timePicker->time();
    m_strComments = m_comments->text().toStdString();
    m_strUtcStart = m_utcStart->text().toStdString();
}

void CBrimloweDeploymentDlg::OnBrowse()
{
    if (!m_browseForFolder)
        return;
    const std::string folder = m_browseForFolder("Select Folder", m_folder->text().toStdString());
    m_folder->setText(QString::fromStdString(folder));
}

void CBrimloweDeploymentDlg::UpdateUtcStart()
{
    const platform::CivilTime shown = CivilOf(m_datePicker->date(), m_timePicker->time());
    // Without a conversion function the UTC field stays blank.
    m_strUtcStart = m_utcText ? m_utcText(shown) : std::string();
    m_utcStart->setText(QString::fromStdString(m_strUtcStart));
}

void CBrimloweDeploymentDlg::accept()
{
    // The values are stored first, since QDialog::accept ends exec() and the caller reads them
    // right after that.
    OnOK();
    QDialog::accept();
}

void CBrimloweDeploymentDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

} // namespace app
