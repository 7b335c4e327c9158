#pragma once

#include <QDialogButtonBox>
#include <QString>

#include <cstdint>

class QDialog;
class QLineEdit;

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

// The data exchange of a numeric edit on OK: the value when the text is a
// number within the range; otherwise the user is told the range, the edit
// takes the focus and the result is false.
bool ReadNumber(QLineEdit* edit, double min, double max, double& value, Prompt& prompt);
bool ReadInteger(QLineEdit* edit, int64_t min, int64_t max, int64_t& value, Prompt& prompt);

} // namespace platform
