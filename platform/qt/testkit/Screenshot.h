#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace platform::testkit {

// Saves a picture of the widget as <name>.png for a person to look at, in the
// folder CTest names in QUORVEL_ARTEFACTS (a folder under the system's
// temporary folder when unset, so a test run by hand never writes into the tree).
inline bool SaveScreenshot(QWidget& widget, const QString& name)
{
    const char* folder = std::getenv("QUORVEL_ARTEFACTS");
    QDir dir(folder ? QString::fromLocal8Bit(folder) : QDir::temp().filePath("quorvel-artefacts"));
    if (!dir.mkpath("."))
        return false;
    if (!widget.isVisible())
        widget.show();
    return widget.grab().save(dir.filePath(name + ".png"), "PNG");
}

} // namespace platform::testkit
