/*
 * Builds the playback dialog and checks the rate typed into it. The caller fills the fields with
 * SetValues, OnOK closes the dialog only if ReadRate accepts the rate, and the caller then reads
 * the fields with File and ReadRate. Showing a message and choosing a file go through two
 * callbacks, which the constructor points at Qt's own dialogs.
 */
#include "app/playback/PlaybackDlg.h"

#include "resources/FileFilters.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace app {

namespace {

constexpr const char* kFilter = resources::kDataFileFilter;

} // namespace

CPlaybackDlg::CPlaybackDlg(QWidget* parent) : QDialog(parent)
{
    // Object names carry the control numbers; the tests find the fields and buttons by them.
    setObjectName(QString::number(IDD));
    setWindowTitle("Playback");
    auto* grid = new QGridLayout(this);
    auto* fileLabel = new QLabel("Playback &file:", this);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QString::number(IDC_PLAYBACK_FILE));
    m_file->setMinimumWidth(320);
    fileLabel->setBuddy(m_file);
    auto* browse = new QPushButton("...", this);
    browse->setObjectName(QString::number(IDC_BROWSE));
    auto* rateLabel = new QLabel("Playback &rate:", this);
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QString::number(IDC_PLAYBACK_RATE));
    rateLabel->setBuddy(m_rate);
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(m_file, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(rateLabel, 1, 0);
    grid->addWidget(m_rate, 1, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);

    // OK goes to OnOK and not straight to accept, so that a bad rate can keep the dialog open.
    connect(ok, &QPushButton::clicked, this, &CPlaybackDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CPlaybackDlg::OnBrowse);

    m_showMessage = [this](const std::string& message) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(message));
    };
    // The chooser starts from the path now in the field; Qt returns an empty string when the user
    // cancels.
    m_chooseFile = [this](const std::string& title, const std::string& filter) {
        return QFileDialog::getOpenFileName(this, QString::fromStdString(title), m_file->text(),
                                            QString::fromStdString(filter))
            .toStdString();
    };
}

// The rate is not checked here; one out of range shows up when OK is pressed.
void CPlaybackDlg::SetValues(const std::string& file, int rate)
{
    m_file->setText(QString::fromStdString(file));
    m_rate->setText(QString::number(rate));
}

std::string CPlaybackDlg::File() const
{
    return m_file->text().toStdString();
}

bool CPlaybackDlg::ReadRate(int& rate, std::string& message) const
{
    bool number = false;
    // Parsed as 64 bits, so 3000000000 is read correctly and then refused by the range. Text such
    // as "abc", or a number too long even for 64 bits, clears `number`. Blanks around the digits
    // are dropped: " 250 " gives 250.
    const qlonglong value = m_rate->text().trimmed().toLongLong(&number);
    if (!number || value < kMinRate || value > kMaxRate) {
        message =
            "Please enter an integer between " + std::to_string(kMinRate) + " and " + std::to_string(kMaxRate) + ".";
        return false;
    }
    // The range check above makes the cast to int lossless. On a refusal `rate` keeps its old
    // value.
    rate = static_cast<int>(value);
    return true;
}

void CPlaybackDlg::OnOK()
{
    int rate = 0;
    std::string message;
    if (!ReadRate(rate, message)) {
        if (m_showMessage)
            m_showMessage(message);
        // Puts the user back in the field that has to be corrected.
        m_rate->setFocus();
        return;
    }
    accept();
}

void CPlaybackDlg::OnBrowse()
{
    if (!m_chooseFile)
        return;
    const std::string path = m_chooseFile("Playback File", kFilter);
    // An empty path means nothing was chosen, so the field keeps its text.
    if (!path.empty())
        m_file->setText(QString::fromStdString(path));
}

} // namespace app
