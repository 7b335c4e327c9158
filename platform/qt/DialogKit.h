#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;

namespace platform {

// A control's objectName: its id.
inline QString Id(int id)
{
    return QString::number(id);
}

// OK and Cancel (ids 1 and 2) wired to accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, const QString& okText = {});

} // namespace platform
