#include "platform/qt/QtPrompt.h"

#include "platform/qt/ProgressDlg.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>
#include <vector>

namespace platform {

namespace {

std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {{QMessageBox::Ok, IDOK}};
    case Buttons::OkCancel:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case Buttons::AbortRetryIgnore:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case Buttons::YesNoCancel:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case Buttons::YesNo:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case Buttons::RetryCancel:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    }
    return {{QMessageBox::Ok, IDOK}};
}

QMessageBox::Icon IconOf(Icon icon)
{
    switch (icon) {
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The window a box stands over: a progress window that shows, which stays on
// top of the others, else the prompt's own window.
QWidget* OwnerFor(QWidget* parent)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<CProgressDlg*>(window);
            progress && progress->Exists() && progress->isVisible())
            return progress;
    return parent;
}

} // namespace

int QtPrompt::Ask(const PromptRequest& request)
{
    // Texts keep the instrument programs' carriage returns as line breaks.
    QString text = QString::fromStdString(request.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    const QString caption =
        request.caption.empty() ? QApplication::applicationName() : QString::fromStdString(request.caption);

    QWidget* owner = OwnerFor(m_parent);
    QMessageBox box(IconOf(request.icon), caption, text, QMessageBox::NoButton, owner);
    // above a progress window too, which keeps itself on top, and with the focus
    if (request.topmost || owner != m_parent)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const auto buttons = ButtonsOf(request.buttons);
    for (const auto& [button, answer] : buttons)
        box.addButton(button);
    const size_t defaultIndex =
        request.defaultButton >= 0 && static_cast<size_t>(request.defaultButton) < buttons.size()
            ? request.defaultButton
            : 0;
    box.setDefaultButton(buttons[defaultIndex].first);
    const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& [button, answer] : buttons)
        if (button == clicked)
            return answer;
    return buttons.back().second; // closed with Escape: the last button, usually Cancel or No
}

} // namespace platform
