/*
 * Builds two dialogs that show a deployment summary and return accept or reject from their
 * buttons. The first is resizable and places its controls by fixed coordinates; the second uses
 * layouts and opens the first as a details view when its link is clicked. Both pass their text
 * through the same line-end conversion before display. Controls are named after their numeric ids,
 * with "1" for the accepting button and "2" for Cancel.
 */
#include "planning/ui/ConfirmDlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace planning {

namespace {

// The pair must be replaced before the single CR. "a\r\nb" becomes "a\nb"; in the other order the
// CR would turn into a line feed of its own and leave an empty line between them.
QString Lines(const std::string& text)
{
    // the summary's lines end in CR LF or CR
    return QString::fromStdString(text).replace("\r\n", "\n").replace('\r', '\n');
}

// All sizes are in pixels. The buttons start at 420 - 10 - 26 = 384 and the summary is 420 - 30 -
// 26 = 364 high, ending at 374, which leaves one margin between them.
constexpr int kWidth = 560, kHeight = 420, kMargin = 10, kButtonWidth = 80, kButtonHeight = 26;

} // namespace

CConfirmDlg::CConfirmDlg(QWidget* parent) : CResizeDialog(IDD, parent)
{
    setWindowTitle("Start Deployment");
    resize(kWidth, kHeight);
    m_summary = new QPlainTextEdit(this);
    // The names repeat the ids that OnInitDialog hands to AddControl, so change a name and its id
    // together.
    m_summary->setObjectName(QString::number(IDC_SUMMARY));
    m_summary->setReadOnly(true);
    // Restricting the interaction to selection lets the user mark and copy the text by mouse or
    // keyboard without editing it.
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_summary->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 3 * kMargin - kButtonHeight);
    const int buttonsTop = kHeight - kMargin - kButtonHeight;
    m_ok = new QPushButton("Confirm", this);
    m_ok->setObjectName("1");
    m_ok->setDefault(true);
    // Two button widths and two margins from the right edge: 560 - 180 = 380. Cancel starts at
    // 470, one margin after this button ends.
    m_ok->setGeometry(kWidth - 2 * (kButtonWidth + kMargin), buttonsTop, kButtonWidth, kButtonHeight);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setGeometry(kWidth - kButtonWidth - kMargin, buttonsTop, kButtonWidth, kButtonHeight);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CConfirmDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    // column-aligned summary lines stay aligned in a fixed-pitch font
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    m_summary->setFont(font);
    // The palette is copied, changed and set again, as the widget's own palette cannot be changed
    // in place. The Base role is the background behind the text.
    QPalette palette = m_summary->palette();
    palette.setColor(QPalette::Base, Qt::white);
    m_summary->setPalette(palette);
    AddControl(1, 1, 1, 1, 1);
    AddControl(2, 1, 1, 1, 1);
    AddControl(IDC_SUMMARY, 0, 0, 1, 1);
    return true;
}

void CConfirmDlg::SetSummary(const std::string& text)
{
    m_summary->setPlainText(Lines(text));
}

// Returns the displayed text, so line ends come back as plain line feeds: a summary set as
// "a\r\nb" reads "a\nb".
std::string CConfirmDlg::Summary() const
{
    return m_summary->toPlainText().toStdString();
}

void CConfirmDlg::SetOkCaption(const std::string& caption)
{
    m_ok->setText(QString::fromStdString(caption));
}

CConfirmBLDlg::CConfirmBLDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle("Start Brimlowe Deployment");
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new QLabel("Summary", this));
    heading->addStretch();
    auto* details = new QLabel("<a href=\"details\">Details</a>", this);
    details->setObjectName(QString::number(IDC_DETAILS));
    // The link target is not used; a click anywhere on the link opens the details.
    connect(details, &QLabel::linkActivated, this, [this] { ShowDetails(); });
    heading->addWidget(details);
    layout->addLayout(heading);
    m_summary = new QTextEdit(this);
    m_summary->setObjectName(QString::number(IDC_SUMMARY));
    m_summary->setReadOnly(true);
    // keeps the text off the border
    m_summary->document()->setDocumentMargin(m_summary->document()->documentMargin() + 4);
    layout->addWidget(m_summary);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* start = new QPushButton("Start", this);
    start->setObjectName("1");
    start->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(480, 360);
}

void CConfirmBLDlg::SetSummary(const std::string& text)
{
    m_summary->setPlainText(Lines(text));
}

// Reads m_details at the time of the click, so SetDetails may be called or repeated after
// construction. The dialog lives only for this call and is gone before its parent. m_runDetails
// must hold a callable, since calling an empty std::function throws; its return value is ignored.
void CConfirmBLDlg::ShowDetails()
{
    CConfirmDlg dialog(this);
    dialog.SetSummary(m_details);
    dialog.SetOkCaption("Ok");
    m_runDetails(dialog);
}

} // namespace planning
