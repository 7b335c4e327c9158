/*
 * Shows the processing parameters held in the public members and writes them back on OK. Each show
 * event loads the members into the controls through OnInitDialog(); accept() runs OnOK() and
 * closes the dialog only if that succeeds. OnOK() reads the number fields into locals first, so a
 * refused value leaves the members as they were. Refusals are reported through m_prompt, which is
 * the dialog's own prompt unless SetPrompt() replaced it.
 */
#include "records/ui/ZunProcessingDlg.h"

#include "platform/qt/DialogKit.h"
#include "platform/qt/QtPrompt.h"
#include "platform/qt/UpDown.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using platform::Named;
using namespace resources;

namespace {

QString Number(double v)
{
    return QString::number(v, 'g', 15);
}

// An edit with its arrows beside it, as one form row.
QWidget* WithArrows(QLineEdit* edit, platform::CUpDown* spin)
{
    auto* row = new QWidget;
    row->setFocusProxy(edit);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(spin);
    return row;
}

} // namespace

// Members are initialized in the order the class declares them: the edits have to stay ahead of
// the spins that take them, and m_ownPrompt ahead of m_prompt. The widgets start without a parent
// and get one when their layouts are installed.
CZunProcessingDlg::CZunProcessingDlg(QWidget* parent)
    : QDialog(parent), m_ownPrompt(std::make_unique<platform::QtPrompt>(this)), m_prompt(m_ownPrompt.get()),
      m_cell(Named(new QLineEdit, IDC_ZUN_CELL)), m_normSpeed(Named(new QLineEdit, IDC_ZUN_NORM_SPEED)),
      m_average(Named(new QLineEdit, IDC_ZUN_AVERAGE)), m_warning(Named(new QLineEdit, IDC_ZUN_WARNING)),
      m_factor(Named(new QLineEdit, IDC_ZUN_LOAD_FACTOR)), m_offset(Named(new QLineEdit, IDC_ZUN_LOAD_OFFSET)),
      m_cellSpin(Named(new platform::CUpDown(m_cell), IDC_ZUN_CELL_SPIN)),
      m_warningSpin(Named(new platform::CUpDown(m_warning), IDC_ZUN_WARNING_SPIN)),
      m_deflector(Named(new QRadioButton(QStringLiteral("Use &Deflector sensor")), IDC_ZUN_DEFLECTOR)),
      m_swSensor(Named(new QRadioButton(QStringLiteral("Use &SW sensor")), IDC_ZUN_SW_SENSOR)),
      m_tilt(Named(new QCheckBox(QStringLiteral("&Tilt compensate")), IDC_ZUN_TILT)),
      m_twoBeams(Named(new QCheckBox(QStringLiteral("Use &2 beams")), IDC_ZUN_TWO_BEAMS))
{
    setObjectName(platform::Id(IDD_ZUN_PROCESSING));
    setWindowTitle(QStringLiteral("Processing"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Cell no:"), WithArrows(m_cell, m_cellSpin));
    form->addRow(QStringLiteral("&Norm. waterspeed (knots):"), m_normSpeed);
    form->addRow(QStringLiteral("&Average interval (s):"), m_average);
    form->addRow(QStringLiteral("Velocity &warning level (%):"), WithArrows(m_warning, m_warningSpin));
    auto* load = new QHBoxLayout;
    // Read along the row, the captions and edits form Y = factor * X + offset; the defaults 1 and
    // 0 make Y equal X.
    for (const auto& [text, edit] : {std::pair{"&Y  = ", m_factor}, std::pair{"&X  + ", m_offset}}) {
        auto* label = new QLabel(QString::fromLatin1(text));
        label->setBuddy(edit);
        load->addWidget(label);
        load->addWidget(edit);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(load);
    // Both radio buttons end up with the dialog as their parent, which makes them exclude each
    // other.
    for (QWidget* w : std::initializer_list<QWidget*>{m_deflector, m_swSensor, m_tilt, m_twoBeams})
        layout->addWidget(w);
    layout->addWidget(platform::OkCancelButtons(this));
}

// Defined here because the header only forward-declares platform::Prompt, and unique_ptr needs the
// complete type to delete it.
CZunProcessingDlg::~CZunProcessingDlg() = default;

// Loading at this point shows the values a caller set after construction. Without a show event the
// fields stay empty, so OnInitDialog() must be called before OnOK().
void CZunProcessingDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CZunProcessingDlg::OnInitDialog()
{
    // This range belongs to the arrows and follows m_nCells; OnOK() checks the text against its
    // own limits, 0 to kMaxCellNumber.
    m_cellSpin->SetRange(1, m_nCells);
    m_warningSpin->SetRange(0, kMaxWarningLevel);
    m_cell->setText(QString::number(m_nCellNumber));
    m_warning->setText(QString::number(m_nWarningLevel));
    m_normSpeed->setText(Number(m_dNormWaterSpeed));
    m_average->setText(QString::number(m_nAverageInterval));
    m_factor->setText(Number(m_dLoadFactor));
    m_offset->setText(Number(m_dLoadOffset));
    m_deflector->setChecked(m_nSpeedSource == 0);
    m_swSensor->setChecked(m_nSpeedSource == 1);
    m_tilt->setChecked(m_bTiltCompensate);
    m_twoBeams->setChecked(m_bTwoBeams);
}

bool CZunProcessingDlg::OnOK()
{
    int64_t cell = 0, average = 0, warning = 0;
    double speed = 0, factor = 0, offset = 0;
    constexpr double kAny = platform::kNoLimit;
    // The chain stops at the first field that is refused, so the user gets one message at a time.
    // The lower limit of 0 and the upper limits also keep the casts below within 32 bits.
    if (!platform::ReadInteger(m_cell, 0, kMaxCellNumber, cell, *m_prompt) ||
        !platform::ReadNumber(m_normSpeed, -kAny, kAny, speed, *m_prompt) ||
        !platform::ReadInteger(m_average, 0, kMaxAverageInterval, average, *m_prompt) ||
        !platform::ReadInteger(m_warning, 0, kMaxWarningLevel, warning, *m_prompt) ||
        !platform::ReadNumber(m_factor, -kAny, kAny, factor, *m_prompt) ||
        !platform::ReadNumber(m_offset, -kAny, kAny, offset, *m_prompt))
        return false;
    m_nCellNumber = static_cast<int32_t>(cell);
    m_dNormWaterSpeed = speed;
    m_nAverageInterval = static_cast<uint32_t>(average);
    m_nWarningLevel = static_cast<int32_t>(warning);
    m_dLoadFactor = factor;
    m_dLoadOffset = offset;
    // The deflector is the fallback: 0 is stored unless the SW button is checked, even if neither
    // is.
    m_nSpeedSource = m_swSensor->isChecked() ? 1 : 0;
    m_bTiltCompensate = m_tilt->isChecked();
    m_bTwoBeams = m_twoBeams->isChecked();
    return true;
}

void CZunProcessingDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}
