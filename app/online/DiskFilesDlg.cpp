/*
 * Holds the dialogs for the disk recording settings and for tagging a data file. In the first,
 * values live in members beside the controls, and each change runs the same round: ReadControls
 * copies the controls to the members, ApplyRules settles conflicts and enabled states, ShowValues
 * writes the result back. m_updating keeps the signals raised by that write-back from starting
 * another round. The caller sets the members before showing a dialog and reads them once it is
 * accepted.
 */
#include "app/online/DiskFilesDlg.h"

#include "platform/qt/DialogKit.h"
#include "platform/qt/QtPrompt.h"
#include "resources/DialogIds.h"
#include "resources/FileFilters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace app {

using platform::Id;
using platform::Named;
namespace ids = resources;

namespace {

const QString kDataFileFilter = QString::fromLatin1(resources::kDataFileFilter);

} // namespace

// m_prompt starts out pointing at the prompt owned by the dialog. It has to be declared after
// m_ownPrompt, since members are initialised in declaration order.
CDiskFilesDlg::CDiskFilesDlg(QWidget* parent)
    : QDialog(parent), m_ownPrompt(std::make_unique<platform::QtPrompt>(this)), m_prompt(m_ownPrompt.get())
{
    setObjectName(Id(ids::IDD_DISK_FILES));
    setWindowTitle(QStringLiteral("Disk Data Recording"));
    m_baseName = Named(new QLineEdit(this), ids::IDC_DISK_BASE_NAME);
    m_browse = Named(new QPushButton(QStringLiteral("..."), this), ids::IDC_DISK_BROWSE);
    m_binary = Named(new QCheckBox(QStringLiteral("B&inary format"), this), ids::IDC_DISK_BINARY);
    m_ascii = Named(new QCheckBox(QStringLiteral("&ASCII format"), this), ids::IDC_DISK_ASCII);
    m_waveSpectrum = Named(new QCheckBox(QStringLiteral("&Wave spectrum"), this), ids::IDC_DISK_WAVE_SPECTRUM);
    m_marker = Named(new QCheckBox(QStringLiteral("Inc&lude marker"), this), ids::IDC_DISK_MARKER);
    m_dateTime = Named(new QCheckBox(QStringLiteral("Append date/time to &filename"), this), ids::IDC_DISK_DATE_TIME);
    m_formatLabel =
        Named(new QLabel(QStringLiteral("Format: <BaseName>YYYYMMDDhhmmss.<ext>"), this), ids::IDC_DISK_FORMAT_LABEL);
    // Plain text keeps Qt from taking <BaseName> and <ext> for markup and hiding them.
    m_formatLabel->setTextFormat(Qt::PlainText);
    m_maxSize = Named(new QCheckBox(QStringLiteral("&Maximum file size:"), this), ids::IDC_DISK_MAX_SIZE);
    m_maxValue = Named(new QLineEdit(this), ids::IDC_DISK_MAX_VALUE);
    m_unit = Named(new QComboBox(this), ids::IDC_DISK_UNIT);
    m_onMaxLabel = Named(new QLabel(QStringLiteral("On &reaching max size:"), this), ids::IDC_DISK_ON_MAX_LABEL);
    m_newFile = Named(new QRadioButton(QStringLiteral("Crea&te new file"), this), ids::IDC_DISK_NEW_FILE);
    m_stop = Named(new QRadioButton(QStringLiteral("Stop r&ecording"), this), ids::IDC_DISK_STOP);
    m_onMaxLabel->setBuddy(m_newFile);
    m_append = Named(new QCheckBox(QStringLiteral("A&ppend to file if existing"), this), ids::IDC_DISK_APPEND);
    auto* start = Named(new QPushButton(QStringLiteral("Start"), this), ids::IDC_DISK_START);

    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_baseName, 1);
    nameRow->addWidget(m_browse);
    layout->addLayout(nameRow);
    for (QWidget* w : std::initializer_list<QWidget*>{m_binary, m_ascii, m_waveSpectrum, m_append, m_marker, m_dateTime,
                                                      m_formatLabel})
        layout->addWidget(w);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_maxSize);
    sizeRow->addWidget(m_maxValue);
    sizeRow->addWidget(m_unit);
    layout->addLayout(sizeRow);
    layout->addWidget(m_onMaxLabel);
    layout->addWidget(m_newFile);
    layout->addWidget(m_stop);
    auto* buttons = platform::OkCancelButtons(this);
    // The action role makes the button box neither accept nor reject; OnStart decides whether the
    // dialog closes.
    buttons->addButton(start, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);

    connect(m_browse, &QPushButton::clicked, this, &CDiskFilesDlg::OnBrowse);
    connect(start, &QPushButton::clicked, this, &CDiskFilesDlg::OnStart);
    // The text fields are not connected: typed text is picked up by the next change of another
    // control or by OnOK.
    for (QCheckBox* box : {m_binary, m_ascii, m_waveSpectrum, m_marker, m_dateTime, m_maxSize, m_append})
        connect(box, &QCheckBox::toggled, this, &CDiskFilesDlg::OnChange);
    for (QRadioButton* radio : {m_newFile, m_stop})
        connect(radio, &QRadioButton::toggled, this, &CDiskFilesDlg::OnChange);
    connect(m_unit, &QComboBox::currentIndexChanged, this, &CDiskFilesDlg::OnChange);
}

// Defined here, where QtPrompt is a complete type and can be deleted.
CDiskFilesDlg::~CDiskFilesDlg() = default;

void CDiskFilesDlg::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once; filling it again would overwrite what the user has
    // entered.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDiskFilesDlg::OnInitDialog()
{
    m_initialised = true;
    // Filling the unit list changes its index, and OnChange would then read the still empty
    // controls over the caller's values.
    m_updating = true;
    m_waveSpectrum->hide();
    m_unit->clear();
    m_unit->addItems({"samples", "hours", "minutes", "seconds"});
    m_maxValue->setText(QString::number(m_nMaxSize));
    m_updating = false;
    // The values go into the controls before ReadControls runs, which would otherwise replace them
    // with the controls' initial state.
    ShowValues();
    ApplyRules();
    ReadControls();
    ApplyRules();
    ShowValues();
}

void CDiskFilesDlg::OnChange()
{
    if (m_updating)
        return;
    ReadControls();
    ApplyRules();
    ShowValues();
}

// The maximum size is left out, because it needs a range check that can fail; OnOK reads it.
void CDiskFilesDlg::ReadControls()
{
    m_strBaseName = m_baseName->text().toStdString();
    m_bBinary = m_binary->isChecked();
    m_bAscii = m_ascii->isChecked();
    m_bWaveSpectrum = m_waveSpectrum->isChecked();
    m_bIncludeMarker = m_marker->isChecked();
    m_bAppendDateTime = m_dateTime->isChecked();
    m_bMaxFileSize = m_maxSize->isChecked();
    m_nUnit = m_unit->currentIndex();
    // Only the stop button is asked, so having neither button checked counts as a new file.
    m_nOnMax = m_stop->isChecked() ? kStopRecording : kNewFile;
    m_bAppend = m_append->isChecked();
}

void CDiskFilesDlg::ApplyRules()
{
    // Everything is enabled first and the rules below only disable, so a control comes back as
    // soon as its reason is gone. Disabling alone keeps the value: switching ASCII off leaves the
    // wave spectrum choice as it was.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_binary, m_ascii, m_waveSpectrum, m_marker, m_dateTime, m_formatLabel,
                                         m_maxSize, m_maxValue, m_unit, m_onMaxLabel, m_newFile, m_stop, m_append})
        w->setEnabled(true);
    if (!m_bAscii)
        m_waveSpectrum->setEnabled(false);
    if (!m_bMaxFileSize)
        for (QWidget* w : std::initializer_list<QWidget*>{m_maxValue, m_unit, m_onMaxLabel, m_newFile, m_stop})
            w->setEnabled(false);
    if (!m_bAppend)
        m_marker->setEnabled(false);
    // Unlike the rules above, this one also changes values, so ShowValues has to follow for the
    // user to see them.
    if (m_bMaxFileSize && m_nOnMax == kNewFile) {
        // Each new file needs a name of its own, and never continues an old one.
        m_dateTime->setEnabled(false);
        m_formatLabel->setEnabled(false);
        m_bAppendDateTime = true;
        m_append->setEnabled(false);
        m_marker->setEnabled(false);
        m_bAppend = false;
        m_bIncludeMarker = false;
    }
}

void CDiskFilesDlg::ShowValues()
{
    // setChecked and setCurrentIndex emit the signals connected to OnChange, which would read
    // controls that are only partly updated.
    m_updating = true;
    m_baseName->setText(QString::fromStdString(m_strBaseName));
    m_binary->setChecked(m_bBinary);
    m_ascii->setChecked(m_bAscii);
    m_waveSpectrum->setChecked(m_bWaveSpectrum);
    m_marker->setChecked(m_bIncludeMarker);
    m_dateTime->setChecked(m_bAppendDateTime);
    m_maxSize->setChecked(m_bMaxFileSize);
    m_unit->setCurrentIndex(m_nUnit);
    (m_nOnMax == kStopRecording ? m_stop : m_newFile)->setChecked(true);
    m_append->setChecked(m_bAppend);
    m_updating = false;
}

void CDiskFilesDlg::ApplyBrowsedPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: "/data/site.qvf" gives "/data/site", while
    // "/data/run.1/site" is kept whole. Just the last extension goes, so "a.b.qvf" gives "a.b".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    m_strBaseName = hasExtension ? path.substr(0, dot) : path;
    m_baseName->setText(QString::fromStdString(m_strBaseName));
}

void CDiskFilesDlg::OnBrowse()
{
    // Brings m_bAppendDateTime and the base name up to date before they are used.
    ReadControls();
    QFileDialog dialog(this, QStringLiteral("Base name and folder for recorded data files"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("qvf"));
    dialog.setNameFilter(kDataFileFilter);
    // With date and time appended, the chosen name is not the file that gets written, so asking
    // about overwriting it would be pointless.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, m_bAppendDateTime);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ApplyBrowsedPath(dialog.selectedFiles().front().toStdString());
}

bool CDiskFilesDlg::OnOK()
{
    int64_t size = 0;
    // The upper bound is the largest 32-bit unsigned value, so the cast below loses nothing. On
    // failure the members keep their values and the dialog stays open.
    if (!platform::ReadInteger(m_maxValue, 1, 4294967295LL, size, *m_prompt))
        return false;
    ReadControls();
    // Text typed since the last change arrives only now; the rules run again so that the caller
    // gets a consistent set.
    ApplyRules();
    m_nMaxSize = static_cast<uint32_t>(size);
    return true;
}

void CDiskFilesDlg::OnStart()
{
    if (!OnOK())
        return;
    // Set only after the input has passed, and it lets the caller tell Start from OK. The base
    // class is called directly because the dialog's own accept would run OnOK a second time.
    m_bStart = true;
    QDialog::accept();
}

void CDiskFilesDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}

CFileMarkDlg::CFileMarkDlg(QWidget* parent) : QDialog(parent), m_tag(new QPlainTextEdit(this))
{
    setObjectName(Id(ids::IDD_FILE_MARK));
    setWindowTitle(QStringLiteral("Mark Data File"));
    m_tag->setObjectName(Id(ids::IDC_FILE_MARK_TAG));
    auto* label = new QLabel(QStringLiteral("&Tag:"), this);
    label->setBuddy(m_tag);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_tag);
    layout->addWidget(platform::OkCancelButtons(this));
}

void CFileMarkDlg::showEvent(QShowEvent* event)
{
    // Runs on each showing, so the field starts again from m_strTag and drops text left over from
    // a cancelled round.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CFileMarkDlg::OnInitDialog()
{
    m_tag->setPlainText(QString::fromStdString(m_strTag));
}

bool CFileMarkDlg::OnOK()
{
    // The tag is taken over only on OK; cancelling leaves the previous one in m_strTag.
    m_strTag = m_tag->toPlainText().toStdString();
    return true;
}

void CFileMarkDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}

} // namespace app
