/*
 * Tests the Qt versions of the message target, the profile and the prompt against a real
 * application object. Worker threads post and send while the test's thread plays the window's
 * thread, so a message is handled only when that thread processes events or sends the message
 * itself. Where a test joins its worker or runs the event loop is therefore part of what it
 * checks.
 */
#include "platform/qt/QtMessageTarget.h"
#include "platform/qt/QtProfile.h"
#include "platform/qt/QtPrompt.h"
#include "platform/qt/testkit/TestApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using platform::Message;

namespace {

// The folder's widget tests need the widget application; one serves all.
QCoreApplication& App()
{
    return TestApp();
}

} // namespace

TEST(QtMessageTarget, PostsFromAWorkerArriveOnTheWindowThreadInOrder)
{
    App();
    std::vector<uintptr_t> seen;
    platform::QtMessageTarget target([&](const Message& m) {
        seen.push_back(m.wParam);
        return intptr_t{0};
    });
    std::thread worker([&] {
        for (uintptr_t i = 0; i < 50; ++i)
            target.Post({platform::kWmUser + 31, i, 0, {}});
    });
    // Nothing is handled before processEvents below, so the handler fills the vector on this
    // thread alone and needs no lock.
    worker.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 50u);
    for (uintptr_t i = 0; i < 50; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(QtMessageTarget, SendFromAWorkerWaitsForTheHandler)
{
    App();
    platform::QtMessageTarget target([](const Message& m) { return static_cast<intptr_t>(m.lParam * 2); });
    intptr_t result = 0;
    bool sent = false;
    // Atomic because both threads use it while the worker runs; sent and result are read only
    // after the join.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        sent = target.Send({1, 0, 21, {}}, 5000, &result);
        done = true;
    });
    // The worker's Send needs this thread to handle the message, so joining first would keep it
    // waiting. The handler doubles 21, and 42 comes back through result.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(result, 42);
}

TEST(QtProfile, KeepsValuesAcrossInstances)
{
    App();
    QTemporaryDir dir;
    const QString file = dir.filePath("quorvel.ini");
    {
        // The first profile is gone before the second opens the file, so the values read below
        // come from what was stored.
        platform::QtProfile profile(file);
        profile.WriteInt("Settings", "Baud", 19200);
        profile.WriteString("Settings", "Port", "/dev/ttyS0");
        // The bytes 0 and 255 show that binary data is not cut at a zero or changed as text.
        profile.WriteBinary("Settings", "Placement", {0, 255, 7});
        profile.Sync();
    }
    platform::QtProfile profile(file);
    EXPECT_EQ(profile.GetInt("Settings", "Baud", 0), 19200);
    EXPECT_EQ(profile.GetInt("Settings", "Missing", -3), -3);
    EXPECT_EQ(profile.GetString("Settings", "Port", ""), "/dev/ttyS0");
    EXPECT_EQ(profile.GetBinary("Settings", "Placement"), (std::vector<uint8_t>{0, 255, 7}));
}

TEST(QtMessageTarget, SendUnlessHungGivesUpOnStopAndTheWindowNeverSeesTheMessage)
{
    App();
    int handled = 0;
    platform::QtMessageTarget target([&](const Message&) { return intptr_t{++handled}; });
    std::atomic<bool> stop{false};
    bool sent = true;
    std::thread worker([&] { sent = target.SendUnlessHung({1, 0, 0, {}}, 10, 60000, [&] { return stop.load(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop = true;
    // Joining without processing events keeps the message unhandled, so only the stop request can
    // end the wait early.
    worker.join(); // the window's thread handled nothing meanwhile
    // A message left behind by the abandoned send would be delivered here and raise the count.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sent);
    EXPECT_EQ(handled, 0);
}

TEST(QtMessageTarget, SendUnlessHungOnTheWindowThreadHandlesAtOnce)
{
    App();
    platform::QtMessageTarget target([](const Message& m) { return static_cast<intptr_t>(m.wParam + 1); });
    intptr_t result = 0;
    // No event loop runs in this test, so the answer 41 + 1 = 42 shows that the handler ran inside
    // the call. The stop function is left empty.
    EXPECT_TRUE(target.SendUnlessHung({1, 41, 0, {}}, 10, 100, {}, &result));
    EXPECT_EQ(result, 42);
}

TEST(QtPrompt, ATopmostQuestionStaysAboveTheWindowsAndAnswersWithTheButtonClicked)
{
    App();
    platform::QtPrompt prompt;
    for (const bool topmost : {false, true}) {
        // Starts as the opposite of the expected value, so the check fails if the timer's code
        // never runs.
        bool onTop = !topmost;
        // Ask blocks in the box's own event loop, and this timer fires there, once the box is the
        // active modal window. The captured locals are still alive then.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            // The click ends the box, and Ask turns the No button into IDNO.
            box->button(QMessageBox::No)->click();
        });
        platform::PromptRequest request;
        request.text = "Stop?";
        request.buttons = platform::Buttons::YesNo;
        request.topmost = topmost;
        EXPECT_EQ(prompt.Ask(request), platform::IDNO);
        EXPECT_EQ(onTop, topmost);
    }
}
