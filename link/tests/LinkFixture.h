#pragma once

#include "link/MemoryLine.h"
#include "link/QzComm.h"
#include "base/testkit/FastClock.h"
#include "tools/sim/SimLinks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace devlink::testkit {

// An instrument link with the simplest reader that keeps the pause
// handshake: park while paused, else one read of the reader time-out.
class CReadingLink : public CQzComm {
public:
    ~CReadingLink() override { StopAcquisition(); }

    int AcquisitionThread() override
    {
        ++starts;
        while (ParkWhilePaused()) {
            inRead = true;
            uint32_t got = 0;
            Read(m_readBuffer.data(), 64, static_cast<uint32_t>(GetReaderTimeout()), &got);
            inRead = false;
            if (now)
                readEndedAt = now();
            stolen += got;
            ++reads;
        }
        DisableCommEvent();
        return 0;
    }

    std::function<uint32_t()> now;
    std::atomic<int> starts{0};
    std::atomic<int> reads{0};
    std::atomic<bool> inRead{false};
    std::atomic<uint32_t> readEndedAt{0};
    std::atomic<uint32_t> stolen{0};
};

// The link on a pseudo-terminal to the simulated instrument, at 115200 baud
// with short time-outs.
class LinkOnPty : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Start());
        ASSERT_TRUE(link.Open(pty.PortName())) << link.GetLastError();
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 2000, 200)); // reads wait as long as a busy machine may
        link.SetReaderTimeout(300);
        link.m_commandTimeout = 2000; // generous: a busy machine may hold the simulator
        link.now = [this] { return pty.Now(); };
    }
    void TearDown() override { link.Disconnect(); }

    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
    CReadingLink link;
};

// The link on an in-memory wire, for BREAK and baud mismatches.
class LinkOnWire : public testing::Test {
protected:
    void SetUp() override
    {
        link.SetLineFactory([this] { return wire->MakePortEnd(); });
        instrument.SetBaud(115200);
        wire->SetFarBaud(115200);
        ASSERT_TRUE(link.Open("wire"));
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        link.m_commandTimeout = 100;
    }
    void TearDown() override { link.Disconnect(); }

    ::testkit::FastClock fast{5}; // for the long waits of breaks
    std::shared_ptr<CMemoryWire> wire = CMemoryWire::Create();
    sim::CSimInstrument instrument;
    sim::CSimWire far{instrument, wire};
    CReadingLink link;
};

} // namespace devlink::testkit
