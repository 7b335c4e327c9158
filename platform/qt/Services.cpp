/*
 * Reaches the desktop through Qt for folders, fonts and documents, and waits for processes without
 * freezing the windows. During such a wait, an event filter on the application object drops input
 * before its receiver sees it, while a callback keeps the other events moving.
 */
#include "platform/qt/Services.h"

#include "platform/qt/QtFont.h"

#include "platform/Process.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QUrl>

namespace platform {

namespace {

// Swallows the user's input to every window of the program while it lives.
class InputBlocker final : public QObject {
public:
    InputBlocker() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        // Closing a window is dropped too, so none can go away under the waiting call.
        case QEvent::Close:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

int RunProcessAndWaitBlockingInput(const std::vector<std::string>& args, const std::string& folder)
{
    // Without an application object there is no place for the filter and there are no events to
    // process.
    if (!QCoreApplication::instance())
        return RunProcessAndWait(args, folder);
    // Must outlive the wait; its destructor lifts the block on every way out, an exception
    // included.
    InputBlocker blocker;
    return RunProcessAndWait(args, folder, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

std::string BrowseForFolder(QWidget* parent, const std::string& title, const std::string& initialFolder)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, QString::fromStdString(title), QString::fromStdString(initialFolder));
    return chosen.isEmpty() ? initialFolder : chosen.toStdString();
}

LogFont GetMessageFont()
{
    return ToLogFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

bool OpenWithDesktop(const std::string& target)
{
    const QString text = QString::fromStdString(target);
    // fromLocalFile keeps characters such as # in the file name, where QUrl would start a
    // fragment.
    return QDesktopServices::openUrl(text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text));
}

} // namespace platform
