#pragma once

#include <QDialogButtonBox>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

class QDialog;
class QLineEdit;
class QWidget;

namespace platform {

class Prompt;

// A control's objectName: its id.
inline QString Id(int id)
{
    return QString::number(id);
}

// A widget named by its id.
template <typename W> W* Named(W* widget, int id)
{
    widget->setObjectName(Id(id));
    return widget;
}

// OK and Cancel (ids 1 and 2) wired to accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, const QString& okText = {});

// The width a window needs for its whole title beside the title bar's icon and
// buttons, and the widening of a window whose default width would cut it.
int TitleWidth(const QWidget& window);
void FitTitle(QWidget& window);

// A typed number, or nothing when the text is none or is not finite: "nan",
// "inf" and figures beyond a double are no value a user means.
std::optional<double> FiniteNumber(const QString& text);

// The bound of a field that takes any finite number on that side.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The data exchange of a numeric edit on OK: the value when the text is a
// finite number within the range; otherwise the user is told the range, the
// edit takes the focus with its text selected and the result is false.
bool ReadNumber(QLineEdit* edit, double min, double max, double& value, Prompt& prompt);
bool ReadInteger(QLineEdit* edit, int64_t min, int64_t max, int64_t& value, Prompt& prompt);

} // namespace platform
