/*
 * Checks manual and automatic reset, the timeout and waking across threads. A wait of 0 only
 * polls, which lets the reset tests read the state without blocking.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <thread>

using platform::Event;

TEST(Event, SetBeforeTheWaitIsSeen)
{
    Event manual(Event::Reset::Manual);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0)) << "a manual-reset event stays set";
    manual.ResetEvent();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(Event, AutoResetWakesOnceAndClears)
{
    Event autoReset(Event::Reset::Auto, true);
    EXPECT_TRUE(autoReset.Wait(0));
    EXPECT_FALSE(autoReset.Wait(0));
}

TEST(Event, WaitTimesOutWhenNothingSignals)
{
    Event event;
    EXPECT_FALSE(event.Wait(20));
    EXPECT_FALSE(event.IsSet());
}

TEST(Event, WakesAWaiterOnAnotherThread)
{
    Event event;
    std::thread setter([&] { event.Set(); });
    // The setter may run before or after this wait begins; both orders must succeed.
    EXPECT_TRUE(event.Wait(Event::kInfinite));
    setter.join();
}
