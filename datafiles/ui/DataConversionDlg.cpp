/*
 * Runs batch conversion from a dialog: the user gathers source files, converts the selected ones
 * and opens the results. CConversionBatch holds the entries and settings, while the widgets mirror
 * them; DoDataExchange moves the settings and the Show methods rebuild the lists. Adding and
 * converting run through RunJob on a worker thread, which reports back by posting calls through
 * m_calls, and OnJobDone then joins the thread and runs the job's closing step. One job runs at a
 * time, so commands that start one first check IsBusy, and closing the dialog cancels and joins
 * it.
 */
#include "datafiles/ui/DataConversionDlg.h"

#include "datafiles/ui/CustomConvertDlg.h"
#include "datafiles/ui/TextViewer.h"
#include "platform/qt/DialogKit.h"
#include "platform/qt/ProgressDlg.h"
#include "platform/qt/Services.h"
#include "resources/DialogIds.h"
#include "resources/FileFilters.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace datafiles {

namespace {

using namespace resources;
using platform::Named;

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

// Sorting is left off, as is the QTreeWidget default, because SelectedRows uses row numbers as
// indexes into the batch's vectors.
QTreeWidget* List(QWidget* parent, int id, const QStringList& columns, const QList<int>& widths)
{
    auto* list = Named(new QTreeWidget(parent), id);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    return Named(new QPushButton(text, parent), id);
}

// Icon 329 of the Convert button.
QIcon ConvertIcon(const QWidget* w)
{
    return w->style()->standardIcon(QStyle::SP_MediaPlay);
}

} // namespace

CDataConversionDlg::CDataConversionDlg(QWidget* parent)
    : QDialog(parent), m_shownPrompt(this), m_pPrompt(&m_shownPrompt), m_workerPrompt(this, &m_shownPrompt)
{
    setObjectName(platform::Id(IDD_DATA_CONVERSION));
    setWindowTitle(QStringLiteral("Data Conversion"));
    setSizeGripEnabled(true);

    m_sources = List(this, IDC_BATCH_SOURCES,
                     {QStringLiteral("Name"), QStringLiteral("Start time"), QStringLiteral("Stop time"),
                      QStringLiteral("Size"), QStringLiteral("Comment")},
                     {100, 100, 100, 55, 2000});
    m_sources->headerItem()->setTextAlignment(3, Qt::AlignRight);
    m_converted = List(this, IDC_BATCH_CONVERTED,
                       {QStringLiteral("Name"), QStringLiteral("Start time"), QStringLiteral("Stop time"),
                        QStringLiteral("Checksum errors")},
                       {100, 100, 100, 2000});
    auto* add = Button(this, IDC_BATCH_ADD, QStringLiteral("&Add file..."));
    auto* remove = Button(this, IDC_BATCH_REMOVE, QStringLiteral("&Remove"));
    auto* selectAll = Button(this, IDC_BATCH_SELECT_ALL, QStringLiteral("S&elect All"));
    auto* convert = Button(this, IDC_BATCH_CONVERT, QString());
    convert->setIcon(ConvertIcon(this));
    convert->setToolTip(QStringLiteral("Convert"));
    convert->setAccessibleName(QStringLiteral("Convert"));
    auto* browse = Button(this, IDC_BATCH_BROWSE, QStringLiteral("..."));
    auto* done = Button(this, IDC_OK, QStringLiteral("Done"));
    done->setDefault(true);
    m_checksum = Named(new QCheckBox(QStringLiteral("&Checksum control"), this), IDC_BATCH_CHECKSUM);
    m_burstFiles = Named(new QCheckBox(QStringLiteral("B&urst files"), this), IDC_BATCH_BURST_FILES);
    m_showPathnames = Named(new QCheckBox(QStringLiteral("&Show pathnames"), this), IDC_BATCH_SHOW_PATHNAMES);
    m_prefix = Named(new QLineEdit(this), IDC_BATCH_PREFIX);
    m_postfix = Named(new QLineEdit(this), IDC_BATCH_POSTFIX);
    m_folder = Named(new QLineEdit(this), IDC_BATCH_FOLDER);
    m_viewFile = Named(new QComboBox(this), IDC_BATCH_VIEW_FILE);
    m_viewFile->setEnabled(false);
    m_bar = Named(new QProgressBar(this), IDC_BATCH_PROGRESS);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    // These are disabled while a job runs. Done is left out so that the dialog can still be
    // closed, which cancels the job.
    m_commands = {add, remove, selectAll, convert, browse};

    // Setting the buddy makes the label's mnemonic move the focus to that control.
    const auto labelled = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    auto* left = new QVBoxLayout;
    left->addWidget(labelled(QStringLiteral("Files to convert:"), m_sources));
    left->addWidget(m_sources, 1);
    auto* sourceButtons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(add), static_cast<QWidget*>(remove), static_cast<QWidget*>(selectAll)})
        sourceButtons->addWidget(w);
    sourceButtons->addStretch();
    left->addLayout(sourceButtons);
    auto* options = new QGridLayout;
    options->addWidget(m_checksum, 0, 0);
    options->addWidget(m_burstFiles, 1, 0);
    options->addWidget(m_showPathnames, 2, 0);
    options->addWidget(labelled(QStringLiteral("Add prefi&x:"), m_prefix), 0, 1);
    options->addWidget(m_prefix, 0, 2);
    options->addWidget(labelled(QStringLiteral("Add p&ostfix:"), m_postfix), 1, 1);
    options->addWidget(m_postfix, 1, 2);
    left->addLayout(options);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(convert);
    middle->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(labelled(QStringLiteral("Converted files:"), m_converted));
    right->addWidget(m_converted, 1);
    auto* view = new QHBoxLayout;
    view->addWidget(labelled(QStringLiteral("&View file:"), m_viewFile));
    view->addWidget(m_viewFile, 1);
    right->addLayout(view);
    auto* folder = new QHBoxLayout;
    folder->addWidget(labelled(QStringLiteral("Save in &folder:"), m_folder));
    folder->addWidget(m_folder, 1);
    folder->addWidget(browse);
    right->addLayout(folder);

    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_bar, 1);
    bottom->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    resize(920, 420);

    connect(add, &QPushButton::clicked, this, [this] { OnAddFile(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(convert, &QPushButton::clicked, this, [this] { OnConvert(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowseFolder(); });
    // The clicked signal is not emitted by setChecked, so DoDataExchange(false) can set this box
    // without rebuilding the lists.
    connect(m_showPathnames, &QCheckBox::clicked, this, [this] { OnShowPathnames(); });
    connect(m_sources, &QTreeWidget::itemDoubleClicked, this, [this] { OnConvert(); });
    connect(m_converted, &QTreeWidget::itemSelectionChanged, this, [this] { OnConvertedClick(); });
    connect(m_converted, &QTreeWidget::itemDoubleClicked, this, [this] { OnViewFile(); });
    // The activated signal comes only from a user's choice, so FillViewFileList can refill the box
    // and set its index without opening a file.
    connect(m_viewFile, &QComboBox::activated, this, [this] { OnViewFile(); });
    connect(done, &QPushButton::clicked, this, [this] { Close(); });

    m_batch.SetPrompt(&m_workerPrompt);
    m_batch.SetCancelFlag(&m_cancel);
    // The batch reports from the worker thread, and widgets may only be touched on the GUI thread,
    // so the update is posted. The file name is captured by value because the reference may no
    // longer be valid when the call runs.
    m_batch.SetProgress([this](const std::string& file, int percent) {
        m_calls->Post([this, file, percent] { Progress(file, percent); });
    });
    // The dialogs and external programs are reached through replaceable function members, so a
    // caller can substitute its own without changing the command methods.
    m_chooseFiles = [this] {
        return QFileDialog::getOpenFileNames(this, QStringLiteral("Select data files"), Text(m_batch.m_strFolder),
                                             QString::fromLatin1(resources::kDataFileFilter));
    };
    m_browseForFolder = [this](const std::string& title, const std::string& start) {
        return platform::BrowseForFolder(this, title, start);
    };
    m_runOptions = [](CCustomConvertDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
    // Asks the document for the viewer on each call, so a name just stored by OfferTextViewer is
    // used on the next attempt.
    m_openAsText = [this](const std::string& path) {
        return OpenAsText(path, m_pDocument ? m_pDocument->GetTextViewer() : std::string());
    };
    m_openFolder = [](const std::string& folder) { return OpenFolder(folder); };
    // Cancel gives nullopt, whereas OK on a blank field gives an empty string, which
    // OfferTextViewer stores as the new viewer.
    m_askTextViewer = [this](const std::string& present) -> std::optional<std::string> {
        bool ok = false;
        const QString typed = QInputDialog::getText(
            this, QStringLiteral("Text viewer"), QStringLiteral("Program that shows text files (with its arguments):"),
            QLineEdit::Normal, QString::fromStdString(present), &ok);
        if (!ok)
            return std::nullopt;
        return typed.trimmed().toStdString();
    };
    // Shows the batch's starting settings; without it, the first read would replace them with
    // whatever the fresh controls hold.
    DoDataExchange(false);
}

// Destroying a std::thread that is still joinable terminates the program, so the worker is joined
// here, while the members it uses still exist.
CDataConversionDlg::~CDataConversionDlg()
{
    CancelJob();
    if (m_worker.joinable())
        m_worker.join();
}

// The document serves two users: this dialog, for the text viewer and the options dialog, and the
// batch, as its host. It may be null in the dialog's own code.
void CDataConversionDlg::SetDocument(CConversionHost* document)
{
    m_pDocument = document;
    m_batch.SetHost(document);
}

// Null brings back the built-in prompt. The worker prompt is redirected too, so questions from the
// batch and from the dialog reach the same place.
void CDataConversionDlg::SetPrompt(platform::Prompt* prompt)
{
    m_pPrompt = prompt ? prompt : &m_shownPrompt;
    m_workerPrompt.SetShown(m_pPrompt);
}

// Sets both sides, because the next DoDataExchange(true) copies the check box over the batch's
// value.
void CDataConversionDlg::SetChecksumControl(bool on)
{
    m_batch.m_bChecksumControl = on;
    m_checksum->setChecked(on);
}

// With read true, copies the controls into the batch; otherwise the batch into the controls.
// Commands read before they use or change a setting, and write back afterwards, so that text typed
// in the other fields is not lost.
void CDataConversionDlg::DoDataExchange(bool read)
{
    if (read) {
        m_batch.m_bShowPathnames = m_showPathnames->isChecked();
        m_batch.m_bChecksumControl = m_checksum->isChecked();
        m_batch.m_bBurstFiles = m_burstFiles->isChecked();
        m_batch.m_strFolder = m_folder->text().toStdString();
        m_batch.m_strPrefix = m_prefix->text().toStdString();
        m_batch.m_strPostfix = m_postfix->text().toStdString();
        return;
    }
    m_showPathnames->setChecked(m_batch.m_bShowPathnames);
    m_checksum->setChecked(m_batch.m_bChecksumControl);
    m_burstFiles->setChecked(m_batch.m_bBurstFiles);
    m_folder->setText(Text(m_batch.m_strFolder));
    m_prefix->setText(Text(m_batch.m_strPrefix));
    m_postfix->setText(Text(m_batch.m_strPostfix));
}

// Returns ascending row numbers, which are valid indexes into m_batch.m_sources or
// m_batch.m_converted only while the list shows the vector's present contents. Any change to a
// vector therefore has to be followed by ShowSources or ShowConverted.
std::vector<size_t> CDataConversionDlg::SelectedRows(QTreeWidget* list) const
{
    std::vector<size_t> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            rows.push_back(static_cast<size_t>(i));
    return rows;
}

// Rebuilds the list from the batch in vector order. The old items are deleted and the selection
// with them, so a caller that wants to keep it must save the row numbers first.
void CDataConversionDlg::ShowSources()
{
    m_sources->clear();
    for (const SourceEntry& e : m_batch.m_sources) {
        auto* item = new QTreeWidgetItem(m_sources, {Text(m_batch.DisplayName(e.path)), Text(e.startText),
                                                     Text(e.stopText), Text(e.sizeText), Text(e.comment)});
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, Text(e.path));
    }
    // An empty list keeps its column width instead of shrinking to the header text.
    if (m_sources->topLevelItemCount() > 0)
        m_sources->resizeColumnToContents(0);
}

void CDataConversionDlg::ShowConverted()
{
    m_converted->clear();
    for (const ConvertedEntry& e : m_batch.m_converted) {
        auto* item = new QTreeWidgetItem(
            m_converted, {Text(m_batch.DisplayName(e)), Text(e.startText), Text(e.stopText), Text(e.checksumErrors)});
        item->setToolTip(0, Text(e.headerPath));
    }
    m_converted->resizeColumnToContents(0);
}

// Clears first because the lists allow extended selection, where setSelected adds to the rows
// already chosen. On an empty list only the focus moves.
void CDataConversionDlg::SelectLast(QTreeWidget* list)
{
    list->clearSelection();
    if (list->topLevelItemCount() > 0) {
        QTreeWidgetItem* last = list->topLevelItem(list->topLevelItemCount() - 1);
        last->setSelected(true);
        list->setCurrentItem(last);
    }
    list->setFocus();
}

void CDataConversionDlg::SetCommandsEnabled(bool enabled)
{
    for (QPushButton* b : m_commands)
        b->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{m_sources, m_showPathnames, m_checksum, m_burstFiles, m_folder,
                                                      m_prefix, m_postfix})
        w->setEnabled(enabled);
}

// ---- jobs

void CDataConversionDlg::RunJob(std::function<void()> work, std::function<void()> done)
{
    // The flag and the worker prompt still carry the state of an earlier cancel, so both are reset
    // before the thread starts; otherwise the new job could begin as cancelled.
    m_cancel = false;
    m_workerPrompt.Reset();
    m_jobDone = std::move(done);
    SetCommandsEnabled(false);
    m_progress = std::make_unique<platform::CProgressDlg>();
    m_progress->Create(nullptr);
    m_progress->SetTitle("Data Conversion");
    m_progress->SetStatus("");
    if (auto* cancel = m_progress->findChild<QPushButton*>(platform::Id(IDC_CANCEL)))
        connect(cancel, &QPushButton::clicked, this, [this] { CancelJob(); });
    // Assigning to a joinable std::thread terminates the program, so the previous job must have
    // been joined by now; the IsBusy checks in OnAddFile and OnConvert guard this. Posting
    // OnJobDone is the worker's last act, so the join there is short.
    m_worker = std::thread([this, work = std::move(work)] {
        work();
        m_calls->Post([this] { OnJobDone(); });
    });
}

// Runs on the GUI thread, normally as the call the worker posts, or directly from Close. The
// checks on the thread, the progress window and m_jobDone let it run again after everything has
// been taken down.
void CDataConversionDlg::OnJobDone()
{
    if (m_worker.joinable())
        m_worker.join();
    if (m_progress)
        m_progress->Destroy();
    m_progress.reset();
    // Comes before the closing step because that step calls SelectLast, and a disabled list cannot
    // take the focus.
    SetCommandsEnabled(true);
    // Moved into a local first, so a closing step that starts another job can set m_jobDone
    // without replacing the function being run.
    if (auto done = std::move(m_jobDone))
        done();
}

// Only requests the stop and does not wait. The flag is for the batch, which holds its address,
// and Release() is for the prompt the batch asks through; both are needed because Close and the
// destructor join next, blocking the GUI thread.
void CDataConversionDlg::CancelJob()
{
    m_cancel = true;
    m_workerPrompt.Release();
}

// Pumps events instead of joining, because the end of a job arrives as a posted call that needs
// the event loop. Returns false when the time runs out first; with ms = 0 it reports the present
// state without waiting.
bool CDataConversionDlg::WaitForJob(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (IsBusy() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !IsBusy();
}

void CDataConversionDlg::Progress(const std::string& file, int percent)
{
    m_bar->setValue(percent);
    // A posted report can arrive after the progress window has been destroyed.
    if (m_progress) {
        m_progress->SetStatus(file);
        m_progress->SetPos(percent);
        m_progress->UpdatePercent(percent);
    }
}

// Done, Escape or the close box: a running job is cancelled and joined first.
void CDataConversionDlg::Close()
{
    if (IsBusy()) {
        CancelJob();
        m_worker.join();
        // Drops the closing step so that a cancelled job does not refresh lists in a dialog that
        // is going away. OnJobDone is still called directly for the clean-up, as the posted call
        // has not been handled yet.
        m_jobDone = nullptr;
        OnJobDone();
    }
    accept();
}

// Ends in accept() through Close, so exec() returns Accepted for Escape as well.
void CDataConversionDlg::reject()
{
    Close();
}

// Does not call QDialog::closeEvent, which would call reject() and so run Close a second time.
void CDataConversionDlg::closeEvent(QCloseEvent* event)
{
    Close();
    event->accept();
}

// ---- commands

void CDataConversionDlg::OnAddFile()
{
    if (IsBusy())
        return;
    // Read first, so a folder typed by the user is the one offered for merging below.
    DoDataExchange(true);
    const QStringList chosen = m_chooseFiles ? m_chooseFiles() : QStringList();
    std::vector<AddRequest> requests;
    for (const QString& file : chosen) {
        AddRequest request{file.toStdString(), {}};
        // Each memory card piece asks for its own merge folder. If the folder field is blank, the
        // first piece's own folder becomes the setting and is the starting point for the later
        // ones too.
        if (CConversionBatch::IsMemoryCardPiece(request.path)) {
            if (m_batch.m_strFolder.empty())
                m_batch.m_strFolder = CConversionBatch::FolderOf(request.path);
            request.mergeFolder = m_browseForFolder("Copy and merge SD Memory Card files", m_batch.m_strFolder);
        }
        requests.push_back(request);
    }
    const auto finish = [this] {
        ShowSources();
        DoDataExchange(false);
        SelectLast(m_sources);
    };
    // With nothing chosen no thread is started, but the closing step still runs and selects the
    // last source.
    if (requests.empty()) {
        finish();
        return;
    }
    // The requests are copied into the job because this method returns while the worker is still
    // using them.
    RunJob([this, requests] { m_batch.Add(requests); }, finish);
}

void CDataConversionDlg::OnRemove()
{
    if (IsBusy())
        return;
    m_batch.Remove(SelectedRows(m_sources));
    ShowSources();
}

void CDataConversionDlg::OnSelectAll()
{
    m_sources->selectAll();
    m_sources->setFocus();
}

void CDataConversionDlg::OnShowPathnames()
{
    if (IsBusy())
        return;
    DoDataExchange(true);
    // Saved as row numbers because rebuilding deletes the items; the entries themselves do not
    // change here, so the same numbers can be selected again.
    const std::vector<size_t> sources = SelectedRows(m_sources), converted = SelectedRows(m_converted);
    ShowSources();
    ShowConverted();
    for (size_t i : sources)
        m_sources->topLevelItem(static_cast<int>(i))->setSelected(true);
    for (size_t i : converted)
        m_converted->topLevelItem(static_cast<int>(i))->setSelected(true);
}

void CDataConversionDlg::OnBrowseFolder()
{
    // Without this read, the write below would put back old prefix, postfix and check box values
    // along with the new folder.
    DoDataExchange(true);
    m_batch.m_strFolder = m_browseForFolder("Select Folder", m_batch.m_strFolder);
    DoDataExchange(false);
}

void CDataConversionDlg::OnConvert()
{
    if (IsBusy())
        return;
    DoDataExchange(true);
    const std::vector<size_t> selected = SelectedRows(m_sources);
    // Reset on each run, so a choice from an earlier options dialog does not carry over. A mixed
    // selection skips that dialog and goes on with this default.
    m_batch.m_nExportFileTypes = m_batch.DefaultBits();
    if (selected.empty()) {
        m_converted->resizeColumnToContents(0);
        return;
    }
    if (m_batch.SameFileType(selected)) {
        CCustomConvertDlg options(this);
        // The cast assigns only the ConvertChoices part, since a QDialog cannot be copied. It
        // precedes exec(), which fills the controls from these values.
        static_cast<ConvertChoices&>(options) = m_batch.OptionsFor(selected);
        options.m_nInstrumentType = m_batch.m_sources[selected.front()].instrumentType;
        options.m_pDocument = m_pDocument;
        if (!m_runOptions(options))
            return;
        m_batch.TakeOptions(options, selected);
    }
    std::string message;
    // Checked after the options dialog, so that choices taken over by TakeOptions are in place,
    // and before the thread starts, so the warning can be shown directly on the GUI thread.
    if (!m_batch.CheckTimeSpan(selected, &message)) {
        m_pPrompt->Ask(message, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    update();
    RunJob([this, selected] { m_batch.Convert(selected); },
           [this] {
               ShowSources();
               ShowConverted();
               SelectLast(m_converted);
               m_viewFile->setEnabled(m_converted->topLevelItemCount() > 0);
               FillViewFileList();
           });
}

void CDataConversionDlg::OnConvertedClick()
{
    m_viewFile->setEnabled(!SelectedRows(m_converted).empty());
    FillViewFileList();
}

// The labels come from the first selected row only, although OnViewFile applies the chosen label
// to every selected row. With no selection the old labels stay in the box.
void CDataConversionDlg::FillViewFileList()
{
    const std::vector<size_t> selected = SelectedRows(m_converted);
    if (selected.empty())
        return;
    m_viewFile->clear();
    for (const std::string& label : m_batch.ViewLabels(m_batch.m_converted[selected.front()]))
        m_viewFile->addItem(Text(label));
    m_viewFile->setCurrentIndex(m_viewFile->count() > 0 ? 0 : -1);
}

void CDataConversionDlg::OnViewFile()
{
    const std::vector<size_t> selected = SelectedRows(m_converted);
    // With no converted file selected, the output folder is opened instead, or the current
    // directory when the folder field is blank.
    if (selected.empty()) {
        DoDataExchange(true);
        m_openFolder(m_batch.m_strFolder.empty() ? "." : m_batch.m_strFolder);
        return;
    }
    const std::string label = m_viewFile->currentText().toStdString();
    std::set<std::string> opened;
    for (size_t i : selected)
        for (const std::string& file : m_batch.FilesToView(m_batch.m_converted[i], label))
            if (opened.insert(file).second && !m_openAsText(file) && !OfferTextViewer(file))
                return;
}

// Returns true only once the file has been opened. When the newly named viewer fails too, it calls
// itself and asks again, now quoting that name; answering No, cancelling the input or having no
// document to store the name ends the chain with false.
bool CDataConversionDlg::OfferTextViewer(const std::string& file)
{
    const std::string present = m_pDocument ? m_pDocument->GetTextViewer() : std::string();
    const std::string text = file + "\rcould not be shown: " +
                             (present.empty() ? std::string("the desktop has no program for text files.")
                                              : "the text viewer \"" + present + "\" did not start.") +
                             "\r\rDo you want to name the program that shows text files?";
    if (m_pPrompt->Ask(text, platform::Buttons::YesNo, platform::Icon::Warning) != platform::IDYES)
        return false;
    const std::optional<std::string> viewer = m_askTextViewer ? m_askTextViewer(present) : std::nullopt;
    if (!viewer || !m_pDocument)
        return false;
    m_pDocument->SetTextViewer(*viewer);
    return m_openAsText(file) || OfferTextViewer(file);
}

} // namespace datafiles
