/*
 * Builds a modeless window that lists the records of one file and hands the chosen one to a
 * callback. Create shows the window, OnInitDialog opens the file and starts a timer, and each tick
 * of FillSome appends a batch of lines until the browser has no more. List rows and browser lines
 * share one index, which OnUpdate relies on to find a record's position. The path, the prompt and
 * the callbacks have to be set before Create. Closing by whatever route stops the timer and
 * reports through TellClosed.
 */
#include "datafiles/ui/DataRecordDlg.h"

#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace datafiles {

namespace {

using namespace resources;

// Records found per turn of the window's loop.
constexpr int kRecordsPerTurn = 500;

} // namespace

CDataRecordDlg::CDataRecordDlg(QWidget* parent)
    : QDialog(parent), m_shownPrompt(this), m_list(platform::Named(new QListWidget(this), IDC_RECORD_LIST)),
      m_fill(new QTimer(this))
{
    m_pPrompt = &m_shownPrompt;
    setObjectName(platform::Id(IDD_DATA_RECORD));
    setWindowTitle(QStringLiteral("Data Record"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* buttons = platform::OkCancelButtons(this);
    // Drops whatever the button box already has connected to this dialog, so that OK and Cancel
    // run only the handlers connected below.
    disconnect(buttons, nullptr, this, nullptr);
    auto* update =
        platform::Named(buttons->addButton(QStringLiteral("&Update"), QDialogButtonBox::ActionRole), IDC_RECORD_UPDATE);
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnUpdate(); });
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Select data record:"), this);
    label->setBuddy(m_list);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(410, 300);
    // A zero interval fires once the loop has handled its waiting events, so input and painting
    // come between two batches.
    m_fill->setInterval(0);
    connect(m_fill, &QTimer::timeout, this, [this] { FillSome(); });
}

// Destroyed with its parent, the window was never closed: nobody is told.
CDataRecordDlg::~CDataRecordDlg() = default;

bool CDataRecordDlg::Create()
{
    show();
    return OnInitDialog();
}

bool CDataRecordDlg::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(m_strPath));
    m_list->clear();
    m_browser = std::make_unique<CRecordBrowser>(m_pPrompt);
    if (!m_browser->Open(m_strPath)) {
        // Without a browser OnUpdate does nothing, so the window can stay open with an empty list.
        m_browser.reset();
        m_pPrompt->Ask(m_strPath + "\rFile not found.", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    m_fill->start();
    return true;
}

void CDataRecordDlg::FillSome()
{
    if (!m_browser) {
        m_fill->stop();
        return;
    }
    // With 500 lines already listed, the loop below starts at index 500 and appends only the new
    // ones, so nothing is listed twice.
    const size_t before = m_browser->Lines().size();
    const bool more = m_browser->FindMore(kRecordsPerTurn);
    const auto& lines = m_browser->Lines();
    QStringList texts;
    for (size_t i = before; i < lines.size(); ++i)
        texts << QString::fromStdString(CRecordBrowser::LineText(lines[i]));
    m_list->addItems(texts);
    if (!more) {
        m_fill->stop();
        // The browser object outlives its Close because OnUpdate still looks positions up in its
        // lines.
        m_browser->Close();
    }
}

bool CDataRecordDlg::IsFilling() const
{
    return m_fill->isActive();
}

int CDataRecordDlg::LineCount() const
{
    return m_list->count();
}

void CDataRecordDlg::OnUpdate()
{
    const int row = m_list->currentRow();
    // A list can have a current row that is not selected; such a row does not count as a choice.
    if (!m_browser || row < 0 || !m_list->item(row)->isSelected())
        return;
    m_nSelectedPosition = m_browser->Lines()[static_cast<size_t>(row)].position;
    if (m_showRecord)
        m_showRecord(m_strPath, m_nSelectedPosition);
}

void CDataRecordDlg::OnOK()
{
    // The record is handed over first, since closing tells the opener to forget this dialog.
    OnUpdate();
    OnCancel();
}

void CDataRecordDlg::OnCancel()
{
    done(QDialog::Rejected);
}

// OK, Cancel and Escape; the window goes and the object after it.
void CDataRecordDlg::done(int result)
{
    m_fill->stop();
    TellClosed();
    QDialog::done(result);
    deleteLater();
}

// The close box.
void CDataRecordDlg::closeEvent(QCloseEvent* event)
{
    m_fill->stop();
    TellClosed();
    QDialog::closeEvent(event);
}

void CDataRecordDlg::TellClosed()
{
    // The close box passes here twice, from closeEvent and again from done, which
    // QDialog::closeEvent reaches through reject. Emptying m_closed before the call makes the
    // opener hear of it once.
    if (auto closed = std::move(m_closed)) {
        m_closed = nullptr;
        closed();
    }
}

} // namespace datafiles
