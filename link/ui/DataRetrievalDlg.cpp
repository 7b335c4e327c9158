/*
 * Lists the files on an instrument's recorder and saves to disk either a selected file or a raw
 * range of recorder memory. The first show fills the controls and the list; OnRetrieve then goes
 * to RetrieveFile or DumpMemory, depending on the Dump box. Both ask for a path, disable the
 * window, switch to the retrieval baud rate, let m_link do the transfer and go back through
 * SwitchBack. The check box handlers hang on clicked, which setChecked does not emit, so code that
 * sets a box must call the handler itself. The transfer methods rely on OnRetrieve having checked
 * that m_link is not null.
 */
#include "link/ui/DataRetrievalDlg.h"

#include "base/SystemTime.h"
#include "base/TextFormat.h"
#include "link/QzComm.h"
#include "link/RecorderFile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/qt/DialogKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace devlink {

using platform::Named;

namespace {

constexpr double kBytesPerMb = 1048576.0;
constexpr double kDefaultAmountKb = 100;
// A piece is at least the link's smallest piece, and no recorder holds a terabyte.
constexpr double kMinPieceMb = 0.001, kMaxPieceMb = 1048576;
// Amounts and offsets in kB, within a terabyte, so that their bytes fit the addresses.
constexpr double kMaxKb = 1073741824;
// Top bit of the 16-bit result of the link's RetrieveFile. With the bit clear, the value is the
// number of files written, so 3 means three pieces.
constexpr uint16_t kFailed = 0x8000;
// Qt file dialogs take the double semicolon as the separator between filters.
constexpr char kDataFilter[] = "Quorvel Files (*.qvf);;Data Files (*.qvf *.qrw *.qrb *.qsv *.qbd *.qmo *.qtp *.qdn "
                               "*.dat);;All Files (*)";
constexpr char kAllFilesFilter[] = "All Files (*)";

QLabel* ValueLabel(QWidget* parent, int id)
{
    auto* label = Named(new QLabel(parent), id);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(90);
    return label;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string Bytes(int64_t n)
{
    return base::FormatText("%lld", static_cast<long long>(n));
}

std::string Megabytes(int64_t n)
{
    // Counts in units of 1048576 bytes with two decimals: 1572864 bytes show as 1.50.
    return base::FormatText("%.2lf", static_cast<double>(n) / kBytesPerMb);
}

std::string Kb(double value)
{
    return base::FormatText("%g", value);
}

// unique_ptr does not call its deleter on a null pointer, so a failed fopen never leads to fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Qt keeps override cursors on a stack, so every set needs exactly one restore. The destructor
// supplies it on each early return, and copying is forbidden because a copy would restore a second
// time.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CDataRetrievalDlg::CDataRetrievalDlg(CQzComm* link, platform::Prompt* prompt, QWidget* parent)
    : QDialog(parent), m_link(link), m_prompt(prompt)
{
    setObjectName(platform::Id(IDD));
    setWindowTitle(QStringLiteral("Recorder Data Retrieval"));
    m_files = Named(new QTreeWidget(this), IDC_FILES);
    m_files->setRootIsDecorated(false);
    m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_files->setHeaderLabels({"Name", "Size (bytes)", "Date & Time", "Attr", "Comment"});
    const int widths[] = {100, 80, 120, 40, 2000};
    for (int i = 0; i < 5; ++i)
        m_files->setColumnWidth(i, widths[i]);
    m_files->headerItem()->setTextAlignment(1, Qt::AlignRight);
    m_files->setMinimumSize(520, 200);

    m_split = Named(new QCheckBox(QStringLiteral("&Split file"), this), IDC_SPLIT_FILE);
    m_maxSizeLabel = new QLabel(QStringLiteral("&Max size:"), this);
    m_maxSize = Named(new QLineEdit(this), IDC_MAX_SIZE);
    m_maxSizeLabel->setBuddy(m_maxSize);
    m_header = Named(new QCheckBox(QStringLiteral("Include &header"), this), IDC_INCLUDE_HEADER);
    m_dump = Named(new QCheckBox(QStringLiteral("&Dump"), this), IDC_DUMP);
    m_amount = Named(new QLineEdit(this), IDC_AMOUNT);
    m_crc = Named(new QCheckBox(QStringLiteral("&CRC check"), this), IDC_CRC_CHECK);
    m_fat = Named(new QCheckBox(QStringLiteral("Include &FAT"), this), IDC_INCLUDE_FAT);
    m_all = Named(new QCheckBox(QStringLiteral("&All"), this), IDC_ALL);
    m_offset = Named(new QLineEdit(this), IDC_OFFSET);
    m_capacityBytes = ValueLabel(this, IDC_CAPACITY_BYTES);
    m_capacityMb = ValueLabel(this, IDC_CAPACITY_MB);
    m_freeBytes = ValueLabel(this, IDC_FREE_BYTES);
    m_freeMb = ValueLabel(this, IDC_FREE_MB);
    m_usedBytes = ValueLabel(this, IDC_USED_BYTES);
    m_usedMb = ValueLabel(this, IDC_USED_MB);
    auto* retrieve = Named(new QPushButton(QStringLiteral("&Retrieve..."), this), IDC_RETRIEVE);
    auto* done = Named(new QPushButton(QStringLiteral("Done"), this), 1);
    done->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Data files:"), this), 0, 0, 1, 4);
    grid->addWidget(m_files, 1, 0, 1, 4);
    grid->addWidget(m_split, 2, 0);
    grid->addWidget(m_maxSizeLabel, 2, 1);
    grid->addWidget(m_maxSize, 2, 2);
    grid->addWidget(m_header, 2, 3);
    grid->addWidget(m_dump, 3, 0);
    auto* amountLabel = new QLabel(QStringLiteral("Amo&unt:"), this);
    amountLabel->setBuddy(m_amount);
    grid->addWidget(amountLabel, 3, 1);
    grid->addWidget(m_amount, 3, 2);
    grid->addWidget(m_all, 3, 3);
    auto* offsetLabel = new QLabel(QStringLiteral("&Offset:"), this);
    offsetLabel->setBuddy(m_offset);
    grid->addWidget(m_fat, 4, 0);
    grid->addWidget(offsetLabel, 4, 1);
    grid->addWidget(m_offset, 4, 2);
    grid->addWidget(m_crc, 4, 3);
    const std::pair<const char*, std::pair<QLabel*, QLabel*>> rows[] = {{"Capacity:", {m_capacityBytes, m_capacityMb}},
                                                                        {"Free space:", {m_freeBytes, m_freeMb}},
                                                                        {"Used space:", {m_usedBytes, m_usedMb}}};
    int row = 5;
    for (const auto& [text, labels] : rows) {
        grid->addWidget(new QLabel(text, this), row, 0);
        grid->addWidget(labels.first, row, 1);
        grid->addWidget(labels.second, row, 2);
        ++row;
    }
    grid->addWidget(retrieve, row, 2);
    grid->addWidget(done, row, 3);

    connect(retrieve, &QPushButton::clicked, this, &CDataRetrievalDlg::OnRetrieve);
    connect(done, &QPushButton::clicked, this, &CDataRetrievalDlg::accept);
    // The item and column of the signal are dropped, since OnRetrieve works from the selection.
    // OnDump disables the list while Dump is ticked, so a double click does not start a dump.
    connect(m_files, &QTreeWidget::itemDoubleClicked, this, [this] { OnRetrieve(); });
    connect(m_split, &QCheckBox::clicked, this, &CDataRetrievalDlg::OnSplitFile);
    connect(m_dump, &QCheckBox::clicked, this, &CDataRetrievalDlg::OnDump);
    connect(m_fat, &QCheckBox::clicked, this, &CDataRetrievalDlg::OnIncludeFat);
    connect(m_all, &QCheckBox::clicked, this, &CDataRetrievalDlg::OnAll);
}

void CDataRetrievalDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    OnInitDialog();
}

// Show events can come more than once; m_initialised keeps a later one from resetting the user's
// choices and reading the recorder again.
void CDataRetrievalDlg::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    // Zero counts as unset. The link's rate at the first show is then the one that SwitchBack
    // returns to after a transfer.
    if (m_link && m_nNormalBaudRate == 0)
        m_nNormalBaudRate = m_link->GetBaudRate();
    m_split->setChecked(m_bSplitFile);
    m_header->setChecked(m_bIncludeHeader);
    m_maxSize->setText(Text(Kb(m_dMaxSize)));
    m_amount->setText(Text(Kb(kDefaultAmountKb)));
    m_offset->setText(QStringLiteral("0"));
    m_crc->setChecked(true);
    FillList();
    // Setting the boxes above has not run their handlers, so the dependent controls are brought
    // into line here.
    OnSplitFile();
    OnDump();
    // OnDump never changes the enabled state of the Dump box itself, so this is not undone by it.
    // With the box unticked and disabled, OnRetrieve can only take the file path on such a
    // recorder.
    if (IsSdRecorder())
        m_dump->setEnabled(false);
}

// Without a link the size is 0, which DumpRange turns into an empty range.
uint64_t CDataRetrievalDlg::RecorderSize() const
{
    return m_link ? m_link->Conf().GetRecorderSize() : 0;
}

bool CDataRetrievalDlg::IsSdRecorder() const
{
    return m_link && m_link->Conf().HasLogger();
}

void CDataRetrievalDlg::Tell(const std::string& text)
{
    if (m_prompt)
        m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Information);
}

// Needs a link; FillList checks for one before calling. Capacity leaves out everything before
// kRecorderDataStart, and used space is not read but worked out as capacity minus free: 4000000
// with 1000000 free shows 3000000 used.
void CDataRetrievalDlg::ShowSpace()
{
    const int64_t capacity = static_cast<int64_t>(RecorderSize()) - static_cast<int64_t>(kRecorderDataStart);
    const std::optional<uint64_t> free = m_link->ReadRecorderFreeSpace(nullptr);
    m_capacityBytes->setText(Text(Bytes(capacity)));
    m_capacityMb->setText(Text(Megabytes(capacity)));
    // an unreadable file table says nothing of the space
    if (!free) {
        for (QLabel* field : {m_freeBytes, m_freeMb, m_usedBytes, m_usedMb})
            field->setText(QStringLiteral("?"));
        return;
    }
    const auto freeBytes = static_cast<int64_t>(*free);
    m_freeBytes->setText(Text(Bytes(freeBytes)));
    m_freeMb->setText(Text(Megabytes(freeBytes)));
    m_usedBytes->setText(Text(Bytes(capacity - freeBytes)));
    m_usedMb->setText(Text(Megabytes(capacity - freeBytes)));
}

void CDataRetrievalDlg::FillList()
{
    WaitCursor wait;
    m_files->clear();
    if (!m_link || !m_link->IsConnected()) {
        Tell("Instrument not connected!");
        return;
    }
    const uint16_t files = m_link->ReadFileInfo();
    if (m_link->IsCancelled()) {
        Tell("Data retrieval cancelled.");
        return;
    }
    ShowSpace();
    // Zero means an empty recorder and 0xFFFF a table that could not be read. The space fields
    // have been filled by now in both cases.
    if (files == 0 || files == 0xFFFF) {
        Tell(files == 0 ? "No files on recorder!" : "Error reading recorder FAT!");
        return;
    }
    // Every slot is asked for, not just as many as the file count, because slots without a name
    // are skipped and may lie between files. A slot that cannot be read is reported and passed
    // over; a cancel ends the loop but keeps the rows added so far.
    for (int index = 0; index < kRecorderFileCount; ++index) {
        std::string name, attributes, comment;
        uint64_t size = 0;
        double firstTime = 0.0;
        if (!m_link->GetFileInfo(index, name, size, attributes, comment, firstTime)) {
            Tell("Unable to get file info!");
            continue;
        }
        if (m_link->IsCancelled()) {
            Tell("Data retrieval cancelled.");
            break;
        }
        if (name.empty())
            continue;
        // This text remains when the first time is zero or cannot be converted. Names containing
        // .TXT get N/A without looking at the time.
        std::string date = "not found";
        base::SYSTEMTIME t{};
        if (name.find(".TXT") != std::string::npos)
            date = "N/A";
        else if (firstTime != 0.0 && base::OleDateToSystemTime(firstTime, t))
            date = base::FormatLocaleDateTime(t);
        auto* item = new QTreeWidgetItem;
        item->setText(0, Text(name));
        item->setText(1, Text(Bytes(static_cast<int64_t>(size))));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, Text(date));
        item->setText(3, Text(attributes));
        item->setText(4, Text(comment));
        // The row is not the slot number, because each row goes in at the top and unnamed slots
        // add none: slots 0, 1 and 2 end up as rows 2, 1 and 0. RetrieveFile reads the slot back
        // from here.
        item->setData(0, Qt::UserRole, index);
        m_files->insertTopLevelItem(0, item); // the newest on top
    }
}

void CDataRetrievalDlg::OnSplitFile()
{
    const bool split = m_split->isChecked();
    m_maxSizeLabel->setEnabled(split);
    m_maxSize->setEnabled(split);
    m_maxSize->setReadOnly(!split);
    m_header->setEnabled(split);
}

// Amount, offset and FAT are open only for a dump without All, since OnAll has set them itself.
// The file list is locked during a dump because the selection plays no part in it.
void CDataRetrievalDlg::OnDump()
{
    const bool dump = m_dump->isChecked();
    const bool all = m_all->isChecked();
    m_amount->setReadOnly(!dump);
    m_amount->setEnabled(dump && !all);
    m_offset->setEnabled(dump && !all);
    m_fat->setEnabled(dump && !all);
    m_all->setEnabled(dump);
    m_files->setEnabled(!dump);
}

// With the FAT included DumpMemory counts from address 0 instead of kDumpBase, and the offset is
// held at 0 so that the table is really covered.
void CDataRetrievalDlg::OnIncludeFat()
{
    const bool fat = m_fat->isChecked();
    m_offset->setReadOnly(fat);
    if (fat)
        m_offset->setText(QStringLiteral("0"));
}

// Ticking All turns into ordinary dump settings: FAT on, offset 0 and the whole recorder as the
// amount, so 4194304 bytes give 4096 kB. Unticking restores the default amount. OnIncludeFat and
// OnDump are called by hand to update the other controls.
void CDataRetrievalDlg::OnAll()
{
    const bool all = m_all->isChecked();
    m_fat->setChecked(all);
    OnIncludeFat();
    m_offset->setText(QStringLiteral("0"));
    m_amount->setText(Text(all ? Kb(static_cast<double>(RecorderSize() / 1024)) : Kb(kDefaultAmountKb)));
    OnDump();
}

void CDataRetrievalDlg::accept()
{
    m_bSplitFile = m_split->isChecked();
    m_bIncludeHeader = m_header->isChecked();
    // An invalid maximum size keeps the dialog open, even when splitting is off.
    if (!ReadMaxSize())
        return;
    QDialog::accept();
}

void CDataRetrievalDlg::OnRetrieve()
{
    // An existing progress display means that a transfer is under way, and a second one must not
    // start on the same link.
    if (!m_link || (m_link->GetProgress() && m_link->GetProgress()->Exists()))
        return;
    if (m_dump->isChecked())
        DumpMemory();
    else
        RetrieveFile();
}

// Replaces the characters that Windows forbids in file names, path separators among them, so that
// a recorder name cannot point into another directory: A:B.TXT becomes A_B.TXT.
std::string CDataRetrievalDlg::SafeFileName(const std::string& recorderName)
{
    std::string name = recorderName;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos; }, '_');
    return name;
}

// Several pieces are shown by the first and last path only. Read retries or CRC errors add a
// warning even though the data was saved.
std::string CDataRetrievalDlg::SavedText(const std::string& path, int files, bool split, uint32_t retries,
                                         uint32_t crcErrors)
{
    std::string text = split && files > 1
                           ? "Data saved in files:\r" + PiecePath(path, 1) + " ...\r" + PiecePath(path, files)
                           : "Data saved in file:\r" + path;
    if (retries != 0 || crcErrors != 0)
        text += base::FormatText("\r\rWarning: Data re-read from instrument.\rRead retries: %u, CRC errors: %u",
                                 retries, crcErrors);
    return text;
}

void CDataRetrievalDlg::RetrieveFile()
{
    const QList<QTreeWidgetItem*> selected = m_files->selectedItems();
    if (m_files->topLevelItemCount() == 0 || selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.front();
    const std::string name = item->text(0).toStdString();
    const int index = item->data(0, Qt::UserRole).toInt();
    // the size a download reads, a file that wrapped over the recorder's end counted whole
    if (m_link->RetrievableSize(index) == 0) {
        Tell("File is empty!");
        return;
    }

    // A name with an extension is offered as it is. One with no dot, or with a dot only at the
    // front, gets the data extension and filter: DATA01 is proposed as DATA01.qvf. The dot is
    // looked for in the recorder's name, and SafeFileName leaves dots alone.
    SaveRequest request{SafeFileName(name), {}, kAllFilesFilter};
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        request.proposedName += ".qvf";
        request.defaultExtension = "qvf";
        request.filter = kDataFilter;
    }
    // Checked before the path is asked for; this also puts the typed size into m_dMaxSize, which
    // the download uses below.
    if (m_split->isChecked() && !ReadMaxSize())
        return;
    // With no chooser set the path is empty, and that ends the retrieval just as a cancelled
    // choice does.
    const std::string path = m_chooseSavePath ? m_chooseSavePath(request) : std::string();
    if (path.empty())
        return;

    setEnabled(false);
    // the break leaves the instrument waiting for its confirmation; nothing
    // runs before it is back in command mode at the retrieval rate
    if (!m_link->BreakToCommandMode() || !SwitchBaudRate(m_nRetrievalBaudRate)) {
        setEnabled(true);
        Tell(m_link->GetLastErrorText());
        return;
    }
    // The maximum piece size goes over in bytes with the fraction cut off: 1.5 MB becomes 1572864
    // and the smallest, 0.001 MB, becomes 1048.
    const uint16_t result =
        m_link->RetrieveFile(index, m_split->isChecked(), m_header->isChecked(),
                             static_cast<uint64_t>(m_dMaxSize * 1024 * 1024), path, m_crc->isChecked());
    const bool failed = (result & kFailed) != 0;
    // The rate is switched back after success and failure alike, while the window is still
    // disabled. The error text is copied at once so that it belongs to this step.
    const bool back = SwitchBack(failed);
    const std::string backFailure = m_link->GetLastErrorText();
    setEnabled(true);
    if (!back)
        Tell(backFailure);
    // A cancelled download ends without the failure message, because the user asked for it.
    if (failed) {
        if (!m_link->IsCancelled())
            Tell(base::FormatText("%s\rRead data failed.\rRead retries: %u, CRC errors: %u", path.c_str(),
                                  m_link->GetReadRetries(), m_link->GetCrcErrors()) +
                 "\r\rPlease check the serial port connection." + "\rReducing the data retrieval baud rate and/or" +
                 "\rreducing the serial cable length may solve this problem." +
                 "\rAlso, avoid retrieving data to a slow storage medium,\rsuch as a floppy drive.");
        return;
    }
    if (result > 0)
        Tell(SavedText(path, result, m_split->isChecked(), m_link->GetReadRetries(), m_link->GetCrcErrors()));
}

// Turns kB figures into byte addresses clipped to the recorder, with an even start and an end
// rounded down to a whole 1024. From base 0, offset 0.5 and amount 100 give 512 to 102400, since
// 102912 is rounded down. Small amounts can put the end before the start: offset 0.5 and amount
// 0.25 give 512 and 0, which the caller must treat as empty. Both figures must not be negative;
// ReadKb sees to that with its lower limit of 0.
CDataRetrievalDlg::Range CDataRetrievalDlg::DumpRange(uint64_t base, double offsetKb, double amountKb,
                                                      uint64_t recorderSize)
{
    Range r;
    r.start = std::min<uint64_t>(base + static_cast<uint64_t>(offsetKb * 1024), recorderSize) & ~uint64_t{1};
    r.end = std::min<uint64_t>(r.start + static_cast<uint64_t>(amountKb * 1024), recorderSize) / 1024 * 1024;
    return r;
}

// Without a prompt there is no way to report a bad entry, so the reading counts as failed.
bool CDataRetrievalDlg::ReadKb(QLineEdit* edit, double& value)
{
    return m_prompt && platform::ReadNumber(edit, 0, kMaxKb, value, *m_prompt);
}

bool CDataRetrievalDlg::ReadMaxSize()
{
    return m_prompt && platform::ReadNumber(m_maxSize, kMinPieceMb, kMaxPieceMb, m_dMaxSize, *m_prompt);
}

void CDataRetrievalDlg::DumpMemory()
{
    double amount = 0, offset = 0;
    if (!ReadKb(m_amount, amount) || !ReadKb(m_offset, offset))
        return;
    const Range range = DumpRange(m_fat->isChecked() ? 0 : kDumpBase, offset, amount, RecorderSize());
    const std::string path = m_chooseSavePath ? m_chooseSavePath({"Dump.qvf", "qvf", kDataFilter}) : std::string();
    if (path.empty())
        return;
    // an empty range reads nothing: the instrument never hears of it
    if (range.end <= range.start) {
        Tell("Unable to read data or\rcancelled by user.");
        return;
    }
    // Opening with w+b empties an existing file, so it waits until the range is known to hold
    // something.
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w+b"));
    if (!file) {
        Tell(path + "\rUnable to open file.");
        return;
    }
    setEnabled(false);
    if (!SwitchBaudRate(m_nRetrievalBaudRate)) {
        setEnabled(true);
        Tell(m_link->GetLastErrorText());
        return;
    }
    uint64_t position = 0;
    // The CRC box matters only on a link with checked reads; the plain memory read has no such
    // argument.
    const bool ok =
        m_link->HasCheckedRead()
            ? m_link->ReadData(range.start, range.end, 8192, position, nullptr, file.get(), m_crc->isChecked(), true)
            : m_link->ReadMemory(range.start, range.end, position, nullptr, file.get(), true);
    if (!SwitchBack(!ok))
        Tell(m_link->GetLastErrorText());
    setEnabled(true);
    Tell(ok ? "Data saved in file:\r" + path : "Unable to read data or\rcancelled by user.");
}

// Does nothing and reports success when the rate is to be kept or the link has a logger, so
// callers need not tell these cases apart. The status text is optional.
bool CDataRetrievalDlg::SwitchBaudRate(uint32_t rate)
{
    if (m_bKeepBaudRate || m_link->m_logger)
        return true;
    if (m_setStatusText)
        m_setStatusText(m_link->GetPortName() + " - " + std::to_string(rate) + " - " +
                        std::to_string(m_link->m_commandTimeout / 1000) + "s");
    return m_link->SetInstrumentBaudRate(rate, false);
}

// Configure changes only the port's own rate and passes its other settings back unchanged. That
// step is limited to a cancelled transfer that left the link in an unknown state, with two
// different rates in play.
bool CDataRetrievalDlg::SwitchBack(bool failed)
{
    // after a cancel the instrument may have left the fast rate; the port
    // follows it only when it no longer answers there
    if (failed && m_link->IsCancelled() && m_nRetrievalBaudRate != m_nNormalBaudRate && !m_bKeepBaudRate &&
        !m_link->m_logger && m_link->GetState() == protocol::kStateUnknown)
        m_link->Configure(m_nNormalBaudRate, m_link->GetDataBits(), m_link->GetParity(), m_link->GetStopBits(),
                          m_link->GetFlowControl(), m_link->GetReadTimeoutConstant(),
                          m_link->GetWriteTimeoutConstant());
    // Runs in every case, also after the port was set by hand, so that the instrument is asked for
    // the normal rate too; its result is what the caller reports.
    return SwitchBaudRate(m_nNormalBaudRate);
}

} // namespace devlink
