/*
 * Lets the user edit a conversion's time window, output files, options and delimiter in a modal
 * dialog that works on the inherited ConvertChoices. The controls are built once in the
 * constructor; exec() then resets them, fits them to the instrument type and fills them from the
 * choices. Values return to the choices only through OnOK, which parses both dates before storing
 * anything, so a refused or cancelled dialog leaves them as they were. Analog scaling goes its own
 * way: it is read from and written to the document when its box is clicked.
 */
#include "datafiles/ui/CustomConvertDlg.h"

#include "datafiles/ui/DateText.h"
#include "platform/Clock.h"
#include "platform/qt/DialogKit.h"
#include "platform/qt/QtPrompt.h"
#include "records/ui/AnalogScalingDlg.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace datafiles {

namespace {

using namespace resources;
using platform::Named;

struct Box {
    int id;
    const char* text;
};

// The ids here and in kOptionBoxes become the keys of m_boxes, and ShowChoices and OnOK
// dereference Flag(id) for each key, so Flag must return a pointer for a newly added entry too.
const Box kOutputBoxes[] = {
    {IDC_CONVERT_HEADER, "&Header"},
    {IDC_CONVERT_VELOCITY, "&Velocity"},
    {IDC_CONVERT_AMPLITUDE, "&Amplitude"},
    {IDC_CONVERT_SENSORS, "S&ensors"},
    {IDC_CONVERT_PROFILE, "Pr&ofile"},
    {IDC_CONVERT_PROFILE_CSV, "Profile &CSV"},
    {IDC_CONVERT_DIAGNOSTICS, "&Diagnostics"},
    {IDC_CONVERT_RANGE, "&Range"},
    {IDC_CONVERT_WAVE, "&Wave"},
    {IDC_CONVERT_QHRM, "&QHRM"},
    {IDC_CONVERT_NMEA, "&NMEA"},
};

const Box kOptionBoxes[] = {
    {IDC_CONVERT_VELOCITY_TIME, "I&nclude velocity time"},
    {IDC_CONVERT_INTERPOLATION, "&Profile interpolation"},
    {IDC_CONVERT_WAVE_SPECTRUM, "Wave &spectrum"},
    {IDC_CONVERT_ANALOG_SCALING, "Ana&log input scaling"},
    {IDC_CONVERT_IGNORE_DISCREPANCIES, "I&gnore time discepancies"},
};

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string Std(const QString& s)
{
    return s.toStdString();
}

// Fields are matched by position, so reordering either struct could swap values of the same type
// without a compile error. FromDialog is the inverse and has to change along with this.
CAnalogScalingDlg::Input ToDialog(const AnalogScalingSetting& s)
{
    return {s.conversion, Text(s.label), Text(s.unit), s.sensorMin, s.sensorMax, s.unitMin, s.unitMax, s.offset};
}

AnalogScalingSetting FromDialog(const CAnalogScalingDlg::Input& in)
{
    return {in.conversion, Std(in.label),     Std(in.unit),      in.sensorMin,
            in.sensorMax,  in.engineeringMin, in.engineeringMax, in.offset};
}

} // namespace

CCustomConvertDlg::CCustomConvertDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(platform::Id(IDD_CUSTOM_CONVERT));
    setWindowTitle(QStringLiteral("Data Conversion"));
    // One clock reading serves both ends, so From equals To until the caller presets other dates.
    m_from = m_to = base::CSystemTime::Now(platform::SystemClock::Instance()).GetOleDateTime();

    auto* times = new QGridLayout;
    times->addWidget(Named(new QLabel(QStringLiteral("&From time:"), this), IDC_CONVERT_FROM_LABEL), 0, 0);
    times->addWidget(m_fromEdit = Named(new QLineEdit(this), IDC_CONVERT_FROM), 0, 1);
    times->addWidget(Named(new QLabel(QStringLiteral("&To time:"), this), IDC_CONVERT_TO_LABEL), 1, 0);
    times->addWidget(m_toEdit = Named(new QLineEdit(this), IDC_CONVERT_TO), 1, 1);
    // Shares cell (1, 1) with m_toEdit, so the two overlap unless one is hidden; OnInitDialog
    // applies the visibility.
    times->addWidget(m_allData = Named(new QLineEdit(this), IDC_CONVERT_ALL_DATA), 1, 1);
    m_allData->setEnabled(false);
    findChild<QLabel*>(platform::Id(IDC_CONVERT_FROM_LABEL))->setBuddy(m_fromEdit);
    findChild<QLabel*>(platform::Id(IDC_CONVERT_TO_LABEL))->setBuddy(m_toEdit);

    auto* outputs = new QGroupBox(QStringLiteral("Data files"), this);
    auto* outputGrid = new QGridLayout(outputs);
    int n = 0;
    for (const Box& b : kOutputBoxes) {
        m_boxes[b.id] = Named(new QCheckBox(QString::fromLatin1(b.text), outputs), b.id);
        // Fills columns of six from top to bottom: Range has n = 7 and lands in row 1, column 1.
        outputGrid->addWidget(m_boxes[b.id], n % 6, n / 6);
        ++n;
    }

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionGrid = new QGridLayout(options);
    n = 0;
    for (const Box& b : kOptionBoxes) {
        m_boxes[b.id] = Named(new QCheckBox(QString::fromLatin1(b.text), options), b.id);
        optionGrid->addWidget(m_boxes[b.id], n++, 0, 1, 2);
    }
    auto* delimiterLabel = new QLabel(QStringLiteral("Deli&miter:"), options);
    m_delimiter = Named(new QLineEdit(options), IDC_CONVERT_DELIMITER);
    delimiterLabel->setBuddy(m_delimiter);
    optionGrid->addWidget(delimiterLabel, n, 0);
    optionGrid->addWidget(m_delimiter, n, 1);
    // Uses clicked, which setChecked does not emit, so ShowChoices can tick the box without
    // opening the scaling dialog.
    connect(m_boxes[IDC_CONVERT_ANALOG_SCALING], &QCheckBox::clicked, this, [this] { OnAnalogScaling(); });

    auto* groups = new QHBoxLayout;
    groups->addWidget(outputs);
    groups->addWidget(options);
    QDialogButtonBox* buttons = platform::OkCancelButtons(this);
    // Without this, OK would close the dialog through QDialog::accept even when OnOK refuses a
    // date.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (OnOK())
            accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(times);
    layout->addLayout(groups);
    layout->addWidget(buttons);

    // The caller's array is overwritten only after the dialog is accepted; on Cancel it keeps its
    // values.
    m_runAnalogScaling = [this](std::array<AnalogScalingSetting, 2>& scaling) {
        CAnalogScalingDlg dialog(this);
        for (size_t i = 0; i < scaling.size(); ++i)
            dialog.m_inputs[i] = ToDialog(scaling[i]);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        for (size_t i = 0; i < scaling.size(); ++i)
            scaling[i] = FromDialog(dialog.m_inputs[i]);
        return true;
    };
}

bool CCustomConvertDlg::WaveProcessing() const
{
    return m_pDocument && m_pDocument->GetConversionSwitches().waveProcessing;
}

void CCustomConvertDlg::OnInitDialog()
{
    // Undoes the hiding, disabling and so on of an earlier run, since the same dialog can be shown
    // again for another instrument type.
    for (auto& [id, box] : m_boxes) {
        box->setEnabled(true);
        box->setVisible(true);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_fromEdit, m_toEdit,
                                                      findChild<QWidget*>(platform::Id(IDC_CONVERT_FROM_LABEL)),
                                                      findChild<QWidget*>(platform::Id(IDC_CONVERT_TO_LABEL))}) {
        w->setEnabled(true);
        w->setVisible(true);
    }
    for (const OptionControl& c : AdaptToInstrumentType(*this, m_nInstrumentType, WaveProcessing())) {
        auto* w = findChild<QWidget*>(platform::Id(c.id));
        if (!w)
            continue;
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
        if (!c.caption.empty()) {
            if (auto* box = qobject_cast<QCheckBox*>(w))
                box->setText(Text(c.caption));
            else if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->setText(Text(c.caption));
        }
    }
    // Has to come last: it writes the date and delimiter edits, replacing any caption the loop
    // above put there.
    ShowChoices();
}

void CCustomConvertDlg::ShowChoices()
{
    m_fromEdit->setText(DateTimeText(m_from));
    m_toEdit->setText(DateTimeText(m_to));
    for (auto& [id, box] : m_boxes)
        box->setChecked(*Flag(id));
    m_delimiter->setText(Text(m_strDelimiter));
}

bool CCustomConvertDlg::OnOK()
{
    base::OleDateTime from, to;
    // From is tested first, so when both dates are bad the focus goes to From. Parsing into locals
    // keeps m_from unchanged when only To fails.
    for (auto [edit, date] : {std::pair{m_fromEdit, &from}, std::pair{m_toEdit, &to}}) {
        if (!ParseDateTimeText(edit->text(), *date)) {
            platform::QtPrompt shown(this);
            (m_pPrompt ? *m_pPrompt : shown)
                .Ask("Enter a date and/or time.", platform::Buttons::Ok, platform::Icon::Warning);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    m_from = from;
    m_to = to;
    for (auto& [id, box] : m_boxes)
        *Flag(id) = box->isChecked();
    m_strDelimiter = Std(m_delimiter->text());
    return true;
}

void CCustomConvertDlg::OnAnalogScaling()
{
    if (!m_boxes[IDC_CONVERT_ANALOG_SCALING]->isChecked() || !m_pDocument || !m_runAnalogScaling)
        return;
    // Edits a copy, and hands it to the document as soon as the scaling dialog is accepted,
    // without waiting for OK in this one.
    std::array<AnalogScalingSetting, 2> scaling = m_pDocument->GetAnalogScaling();
    if (m_runAnalogScaling(scaling))
        m_pDocument->SetAnalogScaling(scaling);
}

// Initialising here rather than in the constructor lets the caller set the type, document and
// choices in between.
int CCustomConvertDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

} // namespace datafiles
