#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace platform::testkit {

// Saves a picture of the widget as <name>.png for a person to look at, in the
// folder CTest names in QUORVEL_ARTEFACTS (the working folder when unset).
inline bool SaveScreenshot(QWidget& widget, const QString& name)
{
    const char* folder = std::getenv("QUORVEL_ARTEFACTS");
    QDir dir(folder ? QString::fromLocal8Bit(folder) : QDir::currentPath());
    if (!dir.mkpath("."))
        return false;
    if (!widget.isVisible())
        widget.show();
    return widget.grab().save(dir.filePath(name + ".png"), "PNG");
}

} // namespace platform::testkit
