/*
 * Shows a data logger's file list and the used, free and total space of its card, with nothing to
 * edit. The first show event starts the one automatic read: FillList checks the link, fetches the
 * files, then takes the space figures and adds one row per file. A failure at any of these checks
 * goes through Tell as a message and ends the read early. The link and the prompt are borrowed
 * pointers, and either may be null.
 */
#include "link/ui/KrxRecorderDlg.h"

#include "instrument/BcdClock.h"
#include "base/Codecs.h"
#include "link/QzComm.h"
#include "base/TextFormat.h"
#include "platform/Prompt.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr char kNotConnected[] = "Instrument not connected!";
constexpr char kNoFat[] = "Unable to read SD Card FAT!";
constexpr char kNoFiles[] = "No files on SD Memory Card!";
// A double on purpose: dividing a byte count by it keeps the fraction, so 1572864 bytes show as
// 1.50.
constexpr double kBytesPerMb = 1048576.0;

QLabel* ValueLabel(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

} // namespace

CKrxRecorderDlg::CKrxRecorderDlg(devlink::CQzComm* link, platform::Prompt* prompt, QWidget* parent)
    : QDialog(parent), m_link(link), m_prompt(prompt)
{
    setObjectName(QString::number(resources::IDD_KRX_RECORDER));
    setWindowTitle("SD Memory Card");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Data files:", this), 0, 0, 1, 3);
    m_files = new QTreeWidget(this);
    m_files->setObjectName(QString::number(resources::IDC_KRX_FILES));
    m_files->setRootIsDecorated(false);
    m_files->setHeaderLabels({"Name", "Size (bytes)", "Date & Time", "Flags"});
    const int widths[] = {100, 80, 120, 2000};
    for (int i = 0; i < 4; ++i)
        m_files->setColumnWidth(i, widths[i]);
    m_files->headerItem()->setTextAlignment(1, Qt::AlignRight);
    grid->addWidget(m_files, 1, 0, 1, 3);

    m_usedBytes = ValueLabel(this, resources::IDC_KRX_USED_BYTES);
    m_usedMb = ValueLabel(this, resources::IDC_KRX_USED_MB);
    m_freeBytes = ValueLabel(this, resources::IDC_KRX_FREE_BYTES);
    m_freeMb = ValueLabel(this, resources::IDC_KRX_FREE_MB);
    m_capacityBytes = ValueLabel(this, resources::IDC_KRX_CAPACITY_BYTES);
    m_capacityMb = ValueLabel(this, resources::IDC_KRX_CAPACITY_MB);
    const std::pair<const char*, std::pair<QLabel*, QLabel*>> rows[] = {{"Used space:", {m_usedBytes, m_usedMb}},
                                                                        {"Free space:", {m_freeBytes, m_freeMb}},
                                                                        {"Capacity:", {m_capacityBytes, m_capacityMb}}};
    // Rows 0 and 1 hold the caption and the list. The three space rows take 2 to 4, which leaves
    // row at 5 for the button.
    int row = 2;
    for (const auto& [text, labels] : rows) {
        grid->addWidget(new QLabel(text, this), row, 0);
        grid->addWidget(labels.first, row, 1);
        grid->addWidget(labels.second, row, 2);
        ++row;
    }
    auto* done = new QPushButton("Done", this);
    done->setObjectName(QString::number(resources::IDC_OK));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(done, row, 2);
}

void CKrxRecorderDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog reappears, so the flag limits the read to the
    // first. It is set before FillList so that a show event arriving during a message box cannot
    // start a second read, and a failed read is not repeated by showing the dialog again.
    if (!m_filled) {
        m_filled = true;
        FillList();
    }
}

void CKrxRecorderDlg::Tell(const char* text)
{
    // Without a prompt the message is dropped, and FillList's false is then the only sign of
    // failure.
    if (m_prompt)
        m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Warning);
}

bool CKrxRecorderDlg::FillList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack, so each one set needs one restore. The destructor provides it on all
    // four ways out of FillList.
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;

    // Cleared before the checks, so a failed call leaves no old rows and a repeated call adds no
    // duplicates. The space labels are not cleared and keep their text when the call fails.
    m_files->clear();
    if (!m_link || !m_link->IsConnected()) {
        Tell(kNotConnected);
        return false;
    }
    std::vector<devlink::CQzComm::LoggerFileEntry> files;
    if (!m_link->ReadLoggerFileList(files)) {
        Tell(kNoFat);
        return false;
    }
    // A successful read with no entries also returns false, before any space figure is set.
    if (files.empty()) {
        Tell(kNoFiles);
        return false;
    }

    // Signed values keep the subtraction from wrapping: a free figure above the capacity would
    // show as a negative used space.
    const auto capacity = static_cast<long long>(m_link->GetLoggerCapacity());
    const auto free = static_cast<long long>(m_link->GetLoggerFreeBytes());
    const long long used = capacity - free;
    auto bytes = [](long long n) { return QString::fromStdString(base::FormatText("%lld", n)); };
    auto mb = [](long long n) { return QString::fromStdString(base::FormatText("%.2lf", n / kBytesPerMb)); };
    m_capacityBytes->setText(bytes(capacity));
    m_capacityMb->setText(mb(capacity));
    m_freeBytes->setText(bytes(free));
    m_freeMb->setText(mb(free));
    m_usedBytes->setText(bytes(used));
    m_usedMb->setText(mb(used));

    for (const auto& file : files) {
        base::SYSTEMTIME time{};
        instrument::BcdClockToSystemTime(0, time, file.time);
        // Constructing the item with the tree as parent appends it and hands over ownership, so
        // rows keep the link's order and clear() deletes them.
        auto* item = new QTreeWidgetItem(m_files);
        item->setText(0, QString::fromStdString(file.name));
        item->setText(1, QString::fromStdString(base::FormatText("%ld", static_cast<long>(file.size))));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, QString::fromStdString(base::FormatLocaleDateTime(time)));
        item->setText(3, QString::fromStdString(base::ByteToBinaryText(file.flags)));
    }
    return true;
}
