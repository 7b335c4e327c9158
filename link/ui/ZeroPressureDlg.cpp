/*
 * Stacks two labels above an OK/Cancel row; the class asks for confirmation and sends nothing to
 * the instrument itself.
 */
#include "link/ui/ZeroPressureDlg.h"

#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QLabel>
#include <QVBoxLayout>

namespace devlink {

CZeroPressureDlg::CZeroPressureDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(platform::Id(resources::IDD_ZERO_PRESSURE));
    setWindowTitle("Set Zero Pressure");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Place the instrument in air and press OK.", this));
    auto* warning = new QLabel(
        "Please be aware that all data on the recorder will be erased when calibrating the pressure sensor.", this);
    // A QLabel does not wrap by default, so this long sentence would otherwise stretch the dialog
    // to its full length.
    warning->setWordWrap(true);
    layout->addWidget(warning);
    layout->addWidget(platform::OkCancelButtons(this));
}

} // namespace devlink
