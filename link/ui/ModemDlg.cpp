/*
 * Edits the settings of a modem connection with scheduled downloads, and warns when the schedule
 * does not suit the instrument's measuring plan. The caller fills the public members, a show event
 * copies them into the controls, and accept() runs OnOK, which reads the controls back before it
 * asks about the interval. The export options take another path: OnOptions passes a copy to a
 * callback and stores the result in the members at once, without waiting for OK. The free
 * functions hold the interval arithmetic, the conversion between boxes and bits and the folder
 * rule, and need no dialog.
 */
#include "link/ui/ModemDlg.h"

#include "platform/Prompt.h"
#include "platform/qt/DialogKit.h"
#include "platform/qt/QtPrompt.h"
#include "platform/qt/UpDown.h"
#include "resources/DialogIds.h"
#include "resources/FileFilters.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace devlink {

using platform::Named;
using namespace resources;

namespace {

constexpr int32_t kWaveProfiler = 3;
constexpr double kLowFrequencyLimit = 410000; // Hz

// How many of something with the period fit into the span; at least one,
// and one when there is no period to divide by.
int64_t TimesWithin(int64_t span, int64_t period)
{
    // A 3600 s span holds a 600 s period 6 times. A 7200 s period gives 0 by division and is
    // raised to 1, so at least one record is counted.
    return period > 0 ? std::max<int64_t>(1, span / period) : 1;
}

// Samples per second, used to turn a sample count into a duration: 1024 samples at 2.0 take 512 s.
// Below the frequency limit the rate code is ignored; at exactly 410000 Hz it already counts.
double WaveSamplingRate(const ModemPlanFigures& plan)
{
    if (plan.headFrequency < kLowFrequencyLimit)
        return 0.75;
    switch (plan.waveRateCode) {
    case 1:
        return 2.0;
    case 2:
        return 0.75;
    default:
        return 1.0;
    }
}

// Which box holds which bit of the export set.
struct BoxBit {
    bool ExportBoxes::*box;
    int32_t bit;
};
// Both conversions walk this table, so a new box needs an entry here or it is lost in both
// directions. The two bits below have no box of their own and are added only when the set is
// written.
constexpr BoxBit kBoxBits[] = {
    {&ExportBoxes::header, 0x1},     {&ExportBoxes::velocity, 0x2},      {&ExportBoxes::amplitude, 0x4},
    {&ExportBoxes::sensors, 0x8},    {&ExportBoxes::diagnostics, 0x10},  {&ExportBoxes::range, 0x20},
    {&ExportBoxes::wave, 0x40},      {&ExportBoxes::qhrm, 0x100},        {&ExportBoxes::waveSpectrum, 0x400},
    {&ExportBoxes::profile, 0x1000}, {&ExportBoxes::profileCsv, 0x2000}, {&ExportBoxes::nmea, 0x10000},
};
constexpr int32_t kAlwaysExported = 0x4000;
constexpr int32_t kSpectrumData = 0x80; // goes with the wave spectrum

QLineEdit* Edit(int id)
{
    return Named(new QLineEdit, id);
}

// Puts the widgets side by side in one grid cell and becomes their parent. The list must not be
// empty, as its first widget receives the focus meant for the row.
QWidget* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    row->setFocusProxy(*widgets.begin());
    return row;
}

QLabel* Label(const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setBuddy(buddy);
    return label;
}

} // namespace

const char* ModemQuestionText(ModemQuestion question)
{
    switch (question) {
    case ModemQuestion::kShorterThanProfile:
        return "The connection interval is shorter than\r"
               "the profile interval.\r\r"
               "Please increase the connection interval.\r";
    case ModemQuestion::kTooLong:
        return "The connection interval is too long.\r\r"
               "Please decrease the connection interval or\r"
               "increase the profile and/or wave burst intervals\r"
               "to avoid data gaps in downloaded files.\r";
    case ModemQuestion::kNotAMultiple:
        return "The connection interval should be an integral\r"
               "number of times the profile interval\r"
               "to avoid data gaps in downloaded files.\r";
    }
    // Reached only by a value outside the enumerators; the caller still gets a valid, empty
    // string.
    return "";
}

// Returns the warnings that apply, in a fixed order, and none for other instrument types. It
// estimates the bytes gathered during one connection interval, the time to transfer them, and the
// time the instrument is idle within one profile interval. The interval arrives in minutes, while
// the plan's intervals are compared with it in seconds.
std::vector<ModemQuestion> ModemQuestions(const ModemPlanFigures& plan, int64_t intervalMinutes)
{
    if (plan.instrumentType != kWaveProfiler)
        return {};
    const int64_t interval = intervalMinutes * 60;
    const int64_t profile = plan.profileInterval;
    // Adding 1 before halving and doubling rounds up to an even size: 3 beams and 21 cells give
    // 309, stored as 310, while 20 cells give 300 and stay so.
    const int64_t profileBytes = (3 * (plan.beams * plan.cells + 40) + 1) / 2 * 2;
    int64_t bytes = TimesWithin(interval, profile) * profileBytes;
    // Goes negative when averaging outlasts the profile interval; the transfer then never fits.
    double idle = static_cast<double>(profile - plan.averageInterval);
    if (plan.waveBursts) {
        // Each burst adds 24 bytes per sample and 60 more, so 1024 samples make 24636 bytes.
        bytes += TimesWithin(interval, plan.waveInterval) * (24 * plan.waveSamples + 60);
        // The sampling time of one burst is taken off the idle time, and only if bursts come at
        // least as often as profiles.
        if (plan.waveInterval <= profile)
            idle -= static_cast<double>(plan.waveSamples) / WaveSamplingRate(plan);
    }
    // without a rate nothing is ever transferred in time
    const double transfer = plan.serialBaudRate > 0 ? static_cast<double>(bytes * 11 / plan.serialBaudRate + 10)
                                                    : std::numeric_limits<double>::infinity();

    // The three tests are independent, so one interval can raise several questions. With 600 s
    // against a 3600 s profile, both the first and the last apply.
    std::vector<ModemQuestion> questions;
    if (interval < profile)
        questions.push_back(ModemQuestion::kShorterThanProfile);
    // The transfer counts 11 bits per byte plus a fixed 10 s: 9600 bytes at 9600 baud take 21 s.
    // An infinite transfer time always lands here.
    if (transfer > idle)
        questions.push_back(ModemQuestion::kTooLong);
    // The test for zero must come first, since it guards the remainder against division by zero.
    // An interval of 5400 s on a 3600 s profile leaves 1800 and is reported.
    if (profile <= 0 || interval % profile != 0)
        questions.push_back(ModemQuestion::kNotAMultiple);
    return questions;
}

// Bits without a table entry are ignored, so they do not survive a trip through the boxes and
// back.
ExportBoxes BoxesFromFileTypes(int32_t fileTypes)
{
    ExportBoxes boxes;
    for (const BoxBit& b : kBoxBits)
        boxes.*b.box = (fileTypes & b.bit) != 0;
    return boxes;
}

// Starts from the bit that is set whatever the boxes say. Header and wave spectrum together give
// 0x4000 + 0x1 + 0x400 + 0x80 = 0x4481.
int32_t FileTypesFromBoxes(const ExportBoxes& boxes)
{
    int32_t fileTypes = kAlwaysExported;
    for (const BoxBit& b : kBoxBits)
        if (boxes.*b.box)
            fileTypes |= b.bit;
    if (boxes.waveSpectrum)
        fileTypes |= kSpectrumData;
    return fileTypes;
}

// The extension alone decides, without a look at the disk. "/data/run" comes back unchanged, with
// no slash added, while "/data/log.txt" is taken for a file and becomes "/data/".
std::string FolderFromChosenPath(const std::string& path)
{
    const std::filesystem::path chosen(path);
    if (!chosen.has_extension())
        return path;
    std::string folder = chosen.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Members are initialised in the order of their declaration, not of this list. The edits must
// therefore be declared ahead of the spins built on them, and m_ownPrompt ahead of m_prompt, which
// points into it.
CModemDlg::CModemDlg(QWidget* parent)
    : QDialog(parent), m_ownPrompt(std::make_unique<platform::QtPrompt>(this)), m_prompt(m_ownPrompt.get()),
      m_auto(Named(new QCheckBox(QStringLiteral("&Automatic download")), IDC_MODEM_AUTO)),
      m_interval(Edit(IDC_MODEM_INTERVAL)), m_redials(Edit(IDC_MODEM_REDIALS)), m_number(Edit(IDC_MODEM_NUMBER)),
      m_timeout(Edit(IDC_MODEM_TIMEOUT)), m_folder(Edit(IDC_MODEM_FOLDER)), m_config(Edit(IDC_MODEM_CONFIG)),
      m_wait(Edit(IDC_MODEM_WAIT)),
      m_export(Named(new QCheckBox(QStringLiteral("Export ASC&II files in folder:")), IDC_MODEM_EXPORT)),
      m_exportFolder(Edit(IDC_MODEM_EXPORT_FOLDER)), m_address(Edit(IDC_MODEM_ADDRESS)),
      m_browseFolder(Named(new QPushButton(QStringLiteral("...")), IDC_MODEM_FOLDER_BROWSE)),
      m_browseExport(Named(new QPushButton(QStringLiteral("...")), IDC_MODEM_EXPORT_BROWSE)),
      m_options(Named(new QPushButton(QStringLiteral("&Options...")), IDC_MODEM_OPTIONS)),
      m_waitSpin(Named(new platform::CUpDown(m_wait), IDC_MODEM_WAIT_SPIN)),
      m_timeoutSpin(Named(new platform::CUpDown(m_timeout), IDC_MODEM_TIMEOUT_SPIN)),
      m_redialsSpin(Named(new platform::CUpDown(m_redials), IDC_MODEM_REDIALS_SPIN)),
      m_intervalSpin(Named(new platform::CUpDown(m_interval), IDC_MODEM_INTERVAL_SPIN))
{
    setObjectName(platform::Id(IDD_MODEM));
    setWindowTitle(QStringLiteral("Modem Connection"));
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(Label("Phone &number:", m_number), row, 0);
    grid->addWidget(m_number, row++, 1);
    grid->addWidget(Label("Confi&guration:", m_config), row, 0);
    grid->addWidget(m_config, row++, 1);
    grid->addWidget(m_auto, row++, 0, 1, 2);
    grid->addWidget(Label("&Connect every", m_interval), row, 0);
    grid->addWidget(Row({m_interval, m_intervalSpin, new QLabel(QStringLiteral("minutes"))}), row++, 1);
    grid->addWidget(Label("&Redial", m_redials), row, 0);
    grid->addWidget(Row({m_redials, m_redialsSpin, new QLabel(QStringLiteral("times"))}), row++, 1);
    grid->addWidget(Label("&Wait", m_wait), row, 0);
    grid->addWidget(Row({m_wait, m_waitSpin, new QLabel(QStringLiteral("seconds before a redial"))}), row++, 1);
    grid->addWidget(Label("&Timeout:", m_timeout), row, 0);
    grid->addWidget(Row({m_timeout, m_timeoutSpin, new QLabel(QStringLiteral("seconds"))}), row++, 1);
    grid->addWidget(Label("Download to &folder:", m_folder), row, 0);
    grid->addWidget(Row({m_folder, m_browseFolder}), row++, 1);
    grid->addWidget(m_export, row, 0);
    grid->addWidget(Row({m_exportFolder, m_browseExport}), row++, 1);
    grid->addWidget(m_options, row++, 1, Qt::AlignRight);
    grid->addWidget(Label("Recorder address:", m_address), row, 0);
    grid->addWidget(m_address, row++, 1);
    auto* layout = new QVBoxLayout(this);
    // The controls were created without a parent. Adding the grid to a layout that belongs to the
    // dialog makes the dialog their parent, and so their owner.
    layout->addLayout(grid);
    layout->addWidget(platform::OkCancelButtons(this));

    connect(m_auto, &QCheckBox::toggled, this, [this] { OnAutoDownload(); });
    connect(m_browseFolder, &QPushButton::clicked, this, [this] { OnBrowseDownloadFolder(); });
    connect(m_browseExport, &QPushButton::clicked, this, [this] { OnBrowseExportFolder(); });
    connect(m_options, &QPushButton::clicked, this, [this] { OnOptions(); });
}

// Defined here because deleting the owned prompt needs the complete QtPrompt type.
CModemDlg::~CModemDlg() = default;

void CModemDlg::showEvent(QShowEvent* event)
{
    // Runs at each show event, so the controls start from the members' current values and text
    // from an earlier showing is replaced.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CModemDlg::OnInitDialog()
{
    m_waitSpin->SetRange(1, kMaxSeconds);
    m_timeoutSpin->SetRange(1, kMaxSeconds);
    m_redialsSpin->SetRange(1, kMaxRedials);
    // This limit applies to the arrows only; ReadControls checks typed text against kMaxInterval,
    // a separate constant.
    m_intervalSpin->SetRange(1, kMaxIntervalSpin);
    m_auto->setChecked(m_bAutoDownload);
    m_interval->setText(QString::number(m_nInterval));
    m_redials->setText(QString::number(m_nRedials));
    m_number->setText(QString::fromStdString(m_strNumber));
    m_timeout->setText(QString::number(m_nTimeout));
    m_folder->setText(QString::fromStdString(m_strDataFolder));
    m_config->setText(QString::fromStdString(m_strConfig));
    m_wait->setText(QString::number(m_nWait));
    m_export->setChecked(m_bExportAscii);
    m_exportFolder->setText(QString::fromStdString(m_strExportFolder));
    m_address->setText(QString::number(m_nAddress));
    // toggled fires only on a change of state. If the box already matched the member, no signal
    // came, so the enabling is brought up to date by hand.
    OnAutoDownload();
}

// Phone number, configuration and options stay usable whether or not downloads are automatic.
void CModemDlg::OnAutoDownload()
{
    const bool on = m_auto->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_interval, m_redials, m_wait, m_timeout, m_folder, m_browseFolder, m_export,
                                         m_exportFolder, m_browseExport, m_address})
        w->setEnabled(on);
}

std::optional<std::string> CModemDlg::ChooseFolder(const std::string& current)
{
    // A callback, when set, replaces the file dialog entirely, and its empty result counts as a
    // cancel too.
    if (m_chooseFolder)
        return m_chooseFolder(current);
    QFileDialog dialog(this, QStringLiteral("Save in folder"), QString::fromStdString(current));
    // Qt wants this option set before the other properties. The relabelled fields below rely on
    // Qt's own dialog, as a native one may ignore them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Save mode accepts a name that does not exist yet; the next option stops the overwrite
    // question for one that does.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QString::fromLatin1(resources::kDataFileFilter));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Folder:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Show files:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    // the name box follows the folder the user is in
    connect(&dialog, &QFileDialog::directoryEntered, &dialog,
            [&dialog](const QString& folder) { dialog.selectFile(folder); });
    // The check for an empty selection protects front() below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

void CModemDlg::OnBrowseDownloadFolder()
{
    // A cancelled choice leaves the edit as it was. The member changes only when ReadControls
    // runs.
    if (const auto chosen = ChooseFolder(m_folder->text().toStdString()))
        m_folder->setText(QString::fromStdString(FolderFromChosenPath(*chosen)));
}

void CModemDlg::OnBrowseExportFolder()
{
    if (const auto chosen = ChooseFolder(m_exportFolder->text().toStdString()))
        m_exportFolder->setText(QString::fromStdString(FolderFromChosenPath(*chosen)));
}

void CModemDlg::OnOptions()
{
    if (!m_editOptions)
        return;
    // The callback works on this copy, so when it returns false the members keep their values.
    ExportChoice choice;
    choice.instrumentType = m_plan.instrumentType;
    choice.boxes = BoxesFromFileTypes(m_nFileTypes);
    choice.velocityTime = m_bVelocityTime;
    choice.interpolation = m_bInterpolation;
    choice.analogScaling = m_bAnalogScaling;
    choice.ignoreTimeDiscrepancies = m_bIgnoreTimeDiscrepancies;
    choice.delimiter = m_strDelimiter;
    if (!m_editOptions(choice))
        return;
    // Rebuilt from the boxes alone: old bits without a box are dropped and the always exported bit
    // is added.
    m_nFileTypes = FileTypesFromBoxes(choice.boxes);
    m_bVelocityTime = choice.velocityTime;
    m_bInterpolation = choice.interpolation;
    m_bAnalogScaling = choice.analogScaling;
    m_bIgnoreTimeDiscrepancies = choice.ignoreTimeDiscrepancies;
    m_strDelimiter = choice.delimiter;
}

// Works in two stages: all numbers are read into locals first, and members are written only once
// every check has passed. The first edit refused ends the chain, so the later ones are not read
// and no member changes.
bool CModemDlg::ReadControls()
{
    int64_t interval = 0, redials = 0, timeout = 0, wait = 0, address = 0;
    const bool on = m_auto->isChecked();
    // the disabled edits keep what they showed and are not checked
    if (on && (!platform::ReadInteger(m_interval, 1, kMaxInterval, interval, *m_prompt) ||
               !platform::ReadInteger(m_redials, 1, kMaxRedials, redials, *m_prompt) ||
               !platform::ReadInteger(m_timeout, 1, kMaxSeconds, timeout, *m_prompt) ||
               !platform::ReadInteger(m_wait, 1, kMaxSeconds, wait, *m_prompt) ||
               !platform::ReadInteger(m_address, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max(), address, *m_prompt)))
        return false;
    m_bAutoDownload = on;
    // With automatic download off the locals are still zero, so the numeric members must keep
    // their earlier values. The texts and the export box are stored either way.
    if (on) {
        m_nInterval = static_cast<int32_t>(interval);
        m_nRedials = static_cast<int32_t>(redials);
        m_nTimeout = static_cast<int32_t>(timeout);
        m_nWait = static_cast<int32_t>(wait);
        // The full int32_t range was the limit for reading, so this cast loses nothing.
        m_nAddress = static_cast<int32_t>(address);
    }
    m_strNumber = m_number->text().toStdString();
    m_strDataFolder = m_folder->text().toStdString();
    m_strConfig = m_config->text().toStdString();
    m_bExportAscii = m_export->isChecked();
    m_strExportFolder = m_exportFolder->text().toStdString();
    return true;
}

// Returns whether the dialog may close. The members are already stored when the questions come, so
// they hold the new values even if the user goes back to editing.
bool CModemDlg::OnOK()
{
    if (!ReadControls())
        return false;
    if (!m_bAutoDownload)
        return true;
    // OK means going back to change the interval, which ends the loop and keeps the dialog open.
    // Any other answer keeps the interval and moves on to the next question.
    for (ModemQuestion question : ModemQuestions(m_plan, m_nInterval))
        if (m_prompt->Ask(ModemQuestionText(question), platform::Buttons::OkCancel, platform::Icon::Warning) ==
            platform::IDOK)
            return false;
    return true;
}

void CModemDlg::accept()
{
    // QDialog::accept is what closes the dialog; leaving it out after a refusal keeps the user's
    // input on screen.
    if (OnOK())
        QDialog::accept();
}

} // namespace devlink
