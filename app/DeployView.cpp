#include "app/DeployView.h"

namespace app {

CDeployView::CDeployView(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
}

void CDeployView::AddText(const std::string& text, uint32_t colour)
{
    setTextColor(QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                        static_cast<int>((colour >> 16) & 0xFF)));
    append(QString::fromStdString(text));
}

} // namespace app
