/*
 * Lets the user edit the scaling of two analog inputs side by side, one column of controls for
 * each. exec() copies m_inputs into the controls before the dialog opens; the OK button runs
 * OnOK(), which reads the fields back and lets the dialog close only when the number fields hold
 * numbers. Until then m_inputs keeps its old values, so Cancel has nothing to undo. Controls are
 * named by their decimal resource ids, which is how they can be found from outside.
 */
#include "records/ui/AnalogScalingDlg.h"

#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lines are separated by carriage returns here; the constructor turns them into newlines for the
// label.
const char* const kFormula =
    "Scaling and conversion to Engineering Units:\r    valueE = ( ( ( maxE - minE )  /  ( maxS - minS ) )  *  ( "
    "valueS - minS ) ) + minE + offsetE\r    valueC = conversion ( valueE ) + offset";

QLineEdit* Field(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

// Fifteen significant digits show 4.5 as "4.5" and 0.1 without a binary tail. OnOK() reads this
// text back, so a value that needs more digits returns rounded.
QString Number(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

CAnalogScalingDlg::CAnalogScalingDlg(QWidget* parent) : QDialog(parent)
{
    using namespace resources;
    setObjectName(QString::number(IDD_ANALOG_INPUTS));
    setWindowTitle(QStringLiteral("Analog Inputs"));
    // The order within each row is the order of the captions in rows and of the widgets in column
    // below. A new field has to be put at the same position in all three, and the loops over 8
    // adjusted.
    const int ids[2][8] = {
        {IDC_ANALOG_CONVERSION1, IDC_ANALOG_LABEL1, IDC_ANALOG_UNIT1, IDC_ANALOG_SENSOR_MIN1, IDC_ANALOG_SENSOR_MAX1,
         IDC_ANALOG_ENG_MIN1, IDC_ANALOG_ENG_MAX1, IDC_ANALOG_OFFSET1},
        {IDC_ANALOG_CONVERSION2, IDC_ANALOG_LABEL2, IDC_ANALOG_UNIT2, IDC_ANALOG_SENSOR_MIN2, IDC_ANALOG_SENSOR_MAX2,
         IDC_ANALOG_ENG_MIN2, IDC_ANALOG_ENG_MAX2, IDC_ANALOG_OFFSET2},
    };
    auto* grid = new QGridLayout;
    const char* const rows[] = {"Conversion",      "Label",           "Unit",  "Sensor min (V)", "Sensor max (V)",
                                "Engineering min", "Engineering max", "Offset"};
    for (int r = 0; r < 8; ++r)
        grid->addWidget(new QLabel(QString::fromLatin1(rows[r]), this), r + 1, 0);
    for (int i = 0; i < 2; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("Input %1").arg(i + 1), this), 0, i + 1);
        Controls& c = m_controls[i];
        c.conversion = new QComboBox(this);
        c.conversion->setObjectName(QString::number(ids[i][0]));
        c.label = Field(this, ids[i][1]);
        c.unit = Field(this, ids[i][2]);
        c.sensorMin = Field(this, ids[i][3]);
        c.sensorMax = Field(this, ids[i][4]);
        c.engineeringMin = Field(this, ids[i][5]);
        c.engineeringMax = Field(this, ids[i][6]);
        c.offset = Field(this, ids[i][7]);
        QWidget* column[] = {c.conversion, c.label,          c.unit,           c.sensorMin,
                             c.sensorMax,  c.engineeringMin, c.engineeringMax, c.offset};
        for (int r = 0; r < 8; ++r)
            grid->addWidget(column[r], r + 1, i + 1);
    }
    auto* formula = new QLabel(QString::fromLatin1(kFormula).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(IDC_OK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(IDC_CANCEL));
    // accept() is called only after a successful OnOK(), so a refused field leaves the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (OnOK())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(formula);
    layout->addWidget(buttons);
}

void CAnalogScalingDlg::LoadControls()
{
    for (int i = 0; i < 2; ++i) {
        const Input& in = m_inputs[i];
        Controls& c = m_controls[i];
        // Emptied first, because a second exec() on the same dialog would otherwise append the two
        // entries again.
        c.conversion->clear();
        c.conversion->addItems({QStringLiteral("NONE"), QStringLiteral("DO% sat -> mg/l (ppm)")});
        // An index outside the two entries selects nothing. OnOK() then stores -1 for it unless
        // the user picks an entry.
        c.conversion->setCurrentIndex(in.conversion >= 0 && in.conversion < 2 ? in.conversion : -1);
        c.label->setText(in.label);
        c.unit->setText(in.unit);
        c.sensorMin->setText(Number(in.sensorMin));
        c.sensorMax->setText(Number(in.sensorMax));
        c.engineeringMin->setText(Number(in.engineeringMin));
        c.engineeringMax->setText(Number(in.engineeringMax));
        c.offset->setText(Number(in.offset));
    }
}

bool CAnalogScalingDlg::OnOK()
{
    // Work goes into a copy, so a bad number in the second input does not leave the first one half
    // changed.
    std::array<Input, 2> read = m_inputs;
    for (int i = 0; i < 2; ++i) {
        const Controls& c = m_controls[i];
        Input& in = read[i];
        // Pairs each edit with its target in the copy, so one loop checks all five numbers. The
        // first field that fails gets the focus with its text selected, ready to be overtyped, and
        // the ones after it are not looked at.
        const std::pair<QLineEdit*, double*> numbers[] = {{c.sensorMin, &in.sensorMin},
                                                          {c.sensorMax, &in.sensorMax},
                                                          {c.engineeringMin, &in.engineeringMin},
                                                          {c.engineeringMax, &in.engineeringMax},
                                                          {c.offset, &in.offset}};
        for (const auto& [edit, value] : numbers) {
            const std::optional<double> v = platform::FiniteNumber(edit->text());
            if (!v) {
                edit->setFocus();
                edit->selectAll();
                return false;
            }
            *value = *v;
        }
        in.conversion = c.conversion->currentIndex();
        in.label = c.label->text();
        in.unit = c.unit->text();
    }
    m_inputs = read;
    return true;
}

// Loading here rather than in the constructor lets callers set m_inputs in between. show() and
// open() do not pass through exec(), so a caller using them has to call LoadControls() first.
int CAnalogScalingDlg::exec()
{
    LoadControls();
    return QDialog::exec();
}
