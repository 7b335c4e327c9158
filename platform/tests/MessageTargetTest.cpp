/*
 * Checks a message queue shared by two threads: posting, sending with a reply, and giving up on a
 * send. One thread posts or sends while the other takes or dispatches, and a sender gets the
 * handler's return value as its result. The tests also tell apart what the two kinds of send leave
 * in the queue when they fail.
 */
#include "platform/MessageTarget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using platform::Message;
using platform::MessageQueue;

TEST(MessageQueue, PostsFromAnotherThreadArriveInOrderWithTheirTexts)
{
    MessageQueue queue;
    std::thread poster([&] {
        for (uintptr_t i = 0; i < 100; ++i)
            queue.Post({platform::kWmUser + 31, i, 0, "text " + std::to_string(i)});
    });
    std::vector<uintptr_t> seen;
    while (seen.size() < 100) {
        Message m;
        ASSERT_TRUE(queue.WaitAndTake(m, 2000));
        // The text must match the number it was posted with, so a text paired with the wrong
        // message shows up here.
        EXPECT_EQ(m.text, "text " + std::to_string(m.wParam));
        seen.push_back(m.wParam);
    }
    poster.join();
    for (uintptr_t i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(MessageQueue, SendWaitsForTheHandlerAndReturnsItsResult)
{
    MessageQueue queue;
    intptr_t result = 0;
    bool sent = false;
    std::thread sender([&] { sent = queue.Send({platform::kWmUser + 38, 0, 0, {}}, 5000, &result); });
    // The sender may not have queued its message yet, so dispatching repeats until one message has
    // been handled.
    size_t handled = 0;
    while (handled == 0)
        handled = queue.DispatchPending([](const Message& m) { return static_cast<intptr_t>(m.id); });
    // sent and result are written by the sender thread, so they are read only after the join.
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(result, platform::kWmUser + 38);
}

TEST(MessageQueue, SendTimesOutWhenNobodyHandlesIt)
{
    MessageQueue queue;
    EXPECT_FALSE(queue.Send({1, 0, 0, {}}, 20));
    // A plain Send that times out leaves its message queued, unlike SendUnlessHung below.
    EXPECT_EQ(queue.Size(), 1u);
}

TEST(MessageQueue, SendUnlessHungWaitsSliceBySliceForTheHandler)
{
    MessageQueue queue;
    intptr_t result = 0;
    bool sent = false;
    std::thread sender([&] {
        // Slices of 10 ms within a limit of 5000 ms: the handler comes after about 60 ms, several
        // slices in but far from the limit.
        sent = queue.SendUnlessHung(
            {7, 0, 0, {}}, 10, 5000, [] { return false; }, &result);
    });
    // a handler that comes after several slices still counts
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    while (queue.DispatchPending([](const Message& m) { return static_cast<intptr_t>(m.id * 3); }) == 0) {
    }
    sender.join();
    EXPECT_TRUE(sent);
    // The handler returns three times the id, 7 * 3 = 21.
    EXPECT_EQ(result, 21);
}

TEST(MessageQueue, SendUnlessHungGivesUpOnStopOrAHungTargetAndWithdrawsTheMessage)
{
    struct Case {
        const char* name;
        bool stop;
        uint32_t hungMs;
    };
    // With a limit of 60000 ms only the stop check can end the first send within the two seconds
    // allowed; the second ends through its own 80 ms limit.
    const Case cases[] = {{"stop pending", true, 60000}, {"target hung", false, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageQueue queue;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(queue.SendUnlessHung({7, 0, 0, {}}, 10, c.hungMs, [&] { return c.stop; }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        int handled = 0;
        // Dispatches whatever is left, so a message that was not withdrawn would raise the count.
        queue.DispatchPending([&](const Message&) { return intptr_t{++handled}; });
        EXPECT_EQ(handled, 0) << "a message given up on is never handled late";
    }
}
