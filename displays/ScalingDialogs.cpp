/*
 * Builds three modal scaling dialogs that carry values between public members and edit fields. A
 * caller fills the members and calls exec(), which loads the controls before the dialog runs. The
 * OK button goes through AddButtons to OnOK, and only a true result closes the dialog; otherwise
 * the reason left in m_error is shown and the user can correct the field. The number readers write
 * their result only on success, so a refused entry never reaches a member.
 */
#include "displays/ScalingDialogs.h"

#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace displays {

using namespace scalingid;

namespace {

// The id in decimal becomes the object name, by which a control can be looked up with findChild.
// Returning the widget's own type lets creation and naming share one expression.
template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Twelve significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. OK reads the text back,
// so a value with more digits returns rounded.
QString Number(double value)
{
    return QString::number(value, 'g', 12);
}

// A field that must hold a number; the focus goes there when it does not.
bool ReadDouble(QLineEdit* edit, double& value, QString& error)
{
    const std::optional<double> v = platform::FiniteNumber(edit->text());
    if (!v) {
        error = "Please enter a number.";
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = *v;
    return true;
}

// Both limits are inclusive. Empty text and numbers too large for long long clear ok and get the
// plain message; a readable number outside the limits gets the one naming them. On failure value
// is left as it was.
bool ReadInt(QLineEdit* edit, long long min, long long max, long long& value, QString& error)
{
    bool ok = false;
    const long long v = edit->text().trimmed().toLongLong(&ok);
    if (!ok || v < min || v > max) {
        error = ok ? QString("Please enter an integer between %1 and %2.").arg(min).arg(max)
                   : QString("Please enter an integer.");
        edit->setFocus();
        return false;
    }
    value = v;
    return true;
}

// OK and Cancel under the dialog's rows; OK closes only when `onOk` agrees.
QDialogButtonBox* AddButtons(QDialog* dialog, QVBoxLayout* layout, std::function<bool()> onOk,
                             std::function<QString()> error)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(resources::IDC_OK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(resources::IDC_CANCEL));
    // The callbacks are captured by copy because they must outlive this call. The error text is
    // fetched through a function since it exists only after onOk has refused.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, onOk, error] {
        if (onOk())
            dialog->accept();
        else
            QMessageBox::warning(dialog, dialog->windowTitle(), error());
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

} // namespace

// ---- CGraphDlg

CGraphDlg::CGraphDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_GRAPH));
    setWindowTitle("Scaling");
    // Widgets are created without a parent; the layouts hand them to the dialog, which then owns
    // and deletes them.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    m_timeSpanLabel = Named(new QLabel("&Time span (s):"), IDC_TIME_SPAN_LABEL);
    m_timeSpanEdit = Named(new QLineEdit, IDC_TIME_SPAN);
    // addRow makes a buddy only for labels it creates from text. This label is a widget kept for
    // hiding, so its shortcut needs the link set by hand.
    m_timeSpanLabel->setBuddy(m_timeSpanEdit);
    top->addRow(m_timeSpanLabel, m_timeSpanEdit);
    layout->addLayout(top);

    auto* range = new QGroupBox("Data range");
    auto* rangeRows = new QFormLayout(range);
    m_maxEdit = Named(new QLineEdit, IDC_MAX);
    m_minEdit = Named(new QLineEdit, IDC_MIN);
    rangeRows->addRow("Ma&x:", m_maxEdit);
    rangeRows->addRow("&Min:", m_minEdit);
    m_applyAllBox = Named(new QCheckBox("&Apply to all"), IDC_APPLY_ALL);
    m_applyAllBox->hide(); // kept hidden; its value passes through
    rangeRows->addRow(m_applyAllBox);
    layout->addWidget(range);

    auto* bottom = new QFormLayout;
    m_binLabel = Named(new QLabel("&Bin number:"), IDC_BIN_LABEL);
    m_bin = Named(new QSpinBox, IDC_BIN_SPIN);
    m_bin->setDisplayIntegerBase(10);
    m_binLabel->setBuddy(m_bin);
    bottom->addRow(m_binLabel, m_bin);
    m_lag2Box = Named(new QCheckBox("Lag2"), IDC_LAG2);
    bottom->addRow(m_lag2Box);
    layout->addLayout(bottom);
    AddButtons(
        this, layout, [this] { return OnOK(); }, [this] { return m_error; });
}

void CGraphDlg::LoadControls()
{
    m_timeSpanLabel->setVisible(m_showTimeSpan != 0);
    m_timeSpanEdit->setVisible(m_showTimeSpan != 0);
    m_binLabel->setVisible(m_showBinNumber != 0);
    m_bin->setVisible(m_showBinNumber != 0);
    m_lag2Box->setVisible(m_showLag2 != 0);
    // The range must be set before the value, because a spin box forces its value into the current
    // range. With 128 cells the choices run from 0 to 127 or from 1 to 128.
    if (m_zCell)
        m_bin->setRange(0, m_cells - 1);
    else
        m_bin->setRange(1, m_cells);
    m_bin->setValue(m_binNumber);
    m_timeSpanEdit->setText(QString::number(m_timeSpan));
    m_maxEdit->setText(Number(m_max));
    m_minEdit->setText(Number(m_min));
    m_applyAllBox->setChecked(m_applyToAll != 0);
    m_lag2Box->setChecked(m_lag2 != 0);
}

// Everything is parsed into locals first, so one bad field leaves all members unchanged.
bool CGraphDlg::OnOK()
{
    long long span = 0;
    double max = 0, min = 0;
    // The time span is read even when its line is hidden; LoadControls has filled it from an
    // unsigned, so it passes. Reading into long long lets the full unsigned range be compared
    // without wrapping.
    if (!ReadInt(m_timeSpanEdit, 0, std::numeric_limits<unsigned>::max(), span, m_error) ||
        !ReadDouble(m_maxEdit, max, m_error) || !ReadDouble(m_minEdit, min, m_error))
        return false;
    m_timeSpan = static_cast<unsigned>(span);
    m_max = max;
    m_min = min;
    m_binNumber = m_bin->value();
    m_applyToAll = m_applyAllBox->isChecked() ? 1 : 0;
    m_lag2 = m_lag2Box->isChecked() ? 1 : 0;
    return true;
}

int CGraphDlg::exec()
{
    LoadControls();
    return QDialog::exec();
}

// ---- CCalScalingDlg

CCalScalingDlg::CCalScalingDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_CAL_SCALING));
    setWindowTitle("Scaling");
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QFormLayout;
    m_edit = Named(new QLineEdit, IDC_CAL_RANGE);
    rows->addRow("&Min / Max:", m_edit);
    layout->addLayout(rows);
    AddButtons(
        this, layout, [this] { return OnOK(); }, [this] { return m_error; });
}

void CCalScalingDlg::LoadControls()
{
    m_edit->setText(Number(m_value));
}

bool CCalScalingDlg::OnOK()
{
    // m_value can be passed directly, as ReadDouble leaves it alone on failure.
    return ReadDouble(m_edit, m_value, m_error);
}

int CCalScalingDlg::exec()
{
    LoadControls();
    return QDialog::exec();
}

// ---- CPolarDlg

CPolarDlg::CPolarDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_POLAR));
    setWindowTitle("Scaling");
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QFormLayout;
    m_maxEdit = Named(new QLineEdit, IDC_POLAR_MAX);
    m_minEdit = Named(new QLineEdit, IDC_POLAR_MIN);
    rows->addRow("&Max:", m_maxEdit);
    rows->addRow("M&in:", m_minEdit);
    m_autoBox = Named(new QCheckBox("&Auto"), IDC_AUTO);
    rows->addRow(m_autoBox);
    layout->addLayout(rows);
    m_separator = Named(new QFrame, IDC_SEPARATOR);
    m_separator->setFrameShape(QFrame::HLine);
    layout->addWidget(m_separator);
    auto* spanRow = new QFormLayout;
    m_timeSpanLabel = Named(new QLabel("&Time span (days):"), IDC_TIME_SPAN_LABEL);
    m_timeSpanEdit = Named(new QLineEdit, IDC_TIME_SPAN);
    m_timeSpanLabel->setBuddy(m_timeSpanEdit);
    spanRow->addRow(m_timeSpanLabel, m_timeSpanEdit);
    layout->addLayout(spanRow);
    // Uses clicked, not toggled, because clicked is not sent when LoadControls calls setChecked.
    // Otherwise OnAuto would read the controls while the time span is still unfilled.
    connect(m_autoBox, &QCheckBox::clicked, this, [this] { OnAuto(); });
    AddButtons(
        this, layout, [this] { return OnOK(); }, [this] { return m_error; });
}

void CPolarDlg::LoadControls()
{
    m_maxEdit->setText(Number(m_max));
    m_minEdit->setText(Number(m_min));
    m_autoBox->setChecked(m_automatic != 0);
    m_timeSpanEdit->setText(QString::number(m_timeSpan));
    // Read-only rather than disabled or emptied: the limits stay visible and are still read on OK,
    // so they must hold numbers under automatic scaling too.
    m_maxEdit->setReadOnly(m_automatic != 0);
    m_minEdit->setReadOnly(m_automatic != 0);
    const bool showSpan = m_showTimeSpan != 0;
    m_separator->setVisible(showSpan);
    m_timeSpanLabel->setVisible(showSpan);
    m_timeSpanEdit->setVisible(showSpan);
}

// Reads Max, Min and the span in that order and stops at the first bad one, which gets the focus.
// The members change only when all three are good. The span is checked while hidden as well, so
// callers must supply m_timeSpan within kMinDays and kMaxDays even when they do not show it.
bool CPolarDlg::ReadControls()
{
    double max = 0, min = 0;
    long long span = 0;
    if (!ReadDouble(m_maxEdit, max, m_error) || !ReadDouble(m_minEdit, min, m_error) ||
        !ReadInt(m_timeSpanEdit, kMinDays, kMaxDays, span, m_error))
        return false;
    m_max = max;
    m_min = min;
    m_timeSpan = static_cast<int>(span);
    m_automatic = m_autoBox->isChecked() ? 1 : 0;
    return true;
}

void CPolarDlg::OnAuto()
{
    // The result is ignored on purpose of the box: a half-typed limit must not stop it from
    // switching. The next line therefore takes the box state again, as ReadControls sets
    // m_automatic only on full success. Good numbers enter the members here, before OK, so callers
    // should use them only after exec() accepts.
    ReadControls();
    m_automatic = m_autoBox->isChecked() ? 1 : 0;
    m_maxEdit->setReadOnly(m_automatic != 0);
    m_minEdit->setReadOnly(m_automatic != 0);
}

bool CPolarDlg::OnOK()
{
    return ReadControls();
}

int CPolarDlg::exec()
{
    LoadControls();
    return QDialog::exec();
}

} // namespace displays
