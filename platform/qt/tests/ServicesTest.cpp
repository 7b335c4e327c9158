#include "platform/qt/Services.h"
#include "platform/qt/testkit/TestApp.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A press and release of the space bar, which clicks a focused button.
void PressSpace(QWidget& widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}

} // namespace

// While the companion tool runs, timers still fire but a click reaches no
// button; the exit code comes back afterwards.
TEST(RunProcessAndWaitBlockingInput, TimersRunButInputIsDroppedUntilTheProcessEnds)
{
    TestApp();
    QPushButton button(QStringLiteral("Go"));
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 2)
            PressSpace(button);
    });
    timer.start(10);
    EXPECT_EQ(platform::RunProcessAndWaitBlockingInput({"sh", "-c", "sleep 0.3; exit 3"}, ""), 3);
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(clicks, 0);
    PressSpace(button);
    EXPECT_EQ(clicks, 1);
}

TEST(GetMessageFont, IsTheDesktopFontInTheStoredForm)
{
    TestApp();
    const platform::LogFont font = platform::GetMessageFont();
    EXPECT_LT(font.height, 0);
    EXPECT_GE(font.weight, 100);
    EXPECT_LE(font.weight, 900);
    EXPECT_FALSE(font.faceName.empty());
    EXPECT_LE(font.faceName.size(), platform::LogFont::kFaceNameMax);
}
