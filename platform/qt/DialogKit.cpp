/*
 * Builds standard dialog parts and checks typed numbers when a dialog is confirmed. The two
 * readers parse the edit's text, compare it with the range and either store the value or hand over
 * to Refuse, which tells the user and returns false. A dialog can therefore stop at the first
 * false and stay open with the faulty edit selected.
 */
#include "platform/qt/DialogKit.h"

#include "platform/Prompt.h"
#include "resources/DialogIds.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace platform {

QDialogButtonBox* OkCancelButtons(QDialog* dialog, const QString& okText)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(Id(resources::IDC_OK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(Id(resources::IDC_CANCEL));
    if (!okText.isEmpty())
        buttons->button(QDialogButtonBox::Ok)->setText(okText);
    // Both slots are virtual, so a dialog that overrides accept or reject gets its own version
    // called.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// the title bar's icon and its three buttons, as window managers draw them
constexpr int kTitleBarExtras = 130;

int TitleWidth(const QWidget& window)
{
    QFont font = window.font();
    // Measured in bold, so that a title bar with a bold font still has room.
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarExtras;
}

void FitTitle(QWidget& window)
{
    // Only ever raises the minimum; it has to be called again after a longer title is set.
    window.setMinimumWidth(std::max(window.minimumWidth(), TitleWidth(window)));
}

namespace {

bool Refuse(QLineEdit* edit, const std::string& text, Prompt& prompt)
{
    prompt.Ask(text, Buttons::Ok, Icon::Warning);
    // Set after the prompt returns, since an open message box holds the focus itself.
    edit->setFocus();
    edit->selectAll();
    return false;
}

} // namespace

std::optional<double> FiniteNumber(const QString& text)
{
    bool ok = false;
    // QString parses in the C locale: "1.5" is a number, "1,5" is not.
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool ReadNumber(QLineEdit* edit, double min, double max, double& value, Prompt& prompt)
{
    const std::optional<double> number = FiniteNumber(edit->text());
    // One infinite bound is enough to leave the range out of the message.
    const bool bounded = std::isfinite(min) && std::isfinite(max);
    if (!number || !(*number >= min && *number <= max))
        return Refuse(edit,
                      bounded ? "Please enter a number between " + QString::number(min, 'g', 15).toStdString() +
                                    " and " + QString::number(max, 'g', 15).toStdString() + "."
                              : std::string("Please enter a number."),
                      prompt);
    // Written only on success; after a refusal the caller's value is unchanged.
    value = *number;
    return true;
}

bool ReadInteger(QLineEdit* edit, int64_t min, int64_t max, int64_t& value, Prompt& prompt)
{
    bool ok = false;
    // Text such as "1.5" or "1e3" and figures beyond 64 bits clear ok.
    const qlonglong number = edit->text().trimmed().toLongLong(&ok);
    if (!ok || number < min || number > max)
        return Refuse(edit,
                      "Please enter an integer between " + std::to_string(min) + " and " + std::to_string(max) + ".",
                      prompt);
    value = number;
    return true;
}

} // namespace platform
