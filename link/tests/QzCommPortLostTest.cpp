/*
 * Starts the reader on one end of a pseudo-terminal, closes the other end and collects the
 * messages that reach the queue, expecting one port-lost error and a log text that names the port.
 */
#include "link/LinkMessages.h"
#include "link/QzComm.h"
#include "link/tests/PtyPair.h"
#include "platform/MessageTarget.h"

#include <gtest/gtest.h>

#include <chrono>

namespace devlink {
namespace {

// An unplugged adapter must not look like a quiet instrument: the reader
// tells the window, once, and goes on trying.
TEST(QzCommPortLost, TheReaderTellsTheWindowOnceWhenTheDeviceIsGone)
{
    testkit::PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    // Declared before the link, so it outlives the link that posts to it.
    platform::MessageQueue queue;
    CQzComm link;
    link.SetTarget(&queue);
    ASSERT_TRUE(link.Open(pty.slave));
    ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
    link.SetReaderTimeout(50);
    ASSERT_TRUE(link.StartAcquisition());
    pty.CloseMaster();

    int lost = 0;
    std::string log;
    // The full time is used even after the first notice, since stopping there would hide a second
    // one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    platform::Message m;
    while (std::chrono::steady_clock::now() < until) {
        if (!queue.WaitAndTake(m, 50))
            continue;
        if (m.id == WM_COMM_ERROR && m.lParam == static_cast<intptr_t>(kCommErrorPortLost))
            ++lost;
        if (m.id == WM_LOG_TEXT)
            log += m.text;
    }
    link.Disconnect();
    EXPECT_EQ(lost, 1);
    EXPECT_NE(log.find("Serial port lost: " + pty.slave), std::string::npos) << log;
}

} // namespace
} // namespace devlink
