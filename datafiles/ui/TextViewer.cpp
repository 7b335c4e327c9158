/*
 * Starts outside programs to show files and folders. OpenAsText picks its command from the given
 * viewer or from DesktopTextViewer, and an empty command falls through to the desktop's own
 * handler.
 */
#include "datafiles/ui/TextViewer.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace datafiles {

namespace {

// The query blocks the caller, so this bounds the wait in milliseconds; a timeout counts as no
// viewer found.
constexpr int kQueryMs = 2000;

// The program and fixed arguments of the desktop's plain-text application;
// empty when the desktop names none.
QStringList DesktopTextViewer()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    if (!query.waitForFinished(kQueryMs))
        return {};
    const QString id = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    const QString entry = id.isEmpty() ? QString() : QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    QFile file(entry);
    if (entry.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The first Exec line decides. "Exec=viewer --new %F" loses its five-character key and the
    // field code, which leaves "viewer" and "--new".
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        QStringList command;
        for (const QString& word : QProcess::splitCommand(line.mid(5)))
            if (!word.startsWith(QLatin1Char('%'))) // the desktop's field codes
                command << word;
        return command;
    }
    return {};
}

} // namespace

bool OpenAsText(const std::string& path, const std::string& viewer)
{
    QStringList command = viewer.empty() ? DesktopTextViewer() : QProcess::splitCommand(QString::fromStdString(viewer));
    const QString file = QString::fromStdString(path);
    // Also reached when the viewer setting holds nothing but spaces, since splitting it gives no
    // words.
    if (command.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    // The first word is the program and the path goes last. "viewer -w" with "/tmp/a b.hdr" runs
    // viewer with two arguments, the space staying inside the second.
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command << file);
}

bool OpenFolder(const std::string& folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

} // namespace datafiles
