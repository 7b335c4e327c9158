#pragma once

#include "base/testkit/FastClock.h"
#include "displays/calib/CalibDlg.h"
#include "displays/testkit/RecordingGraph.h"
#include "instrument/DataStructure.h"
#include "link/QzComm.h"
#include "platform/MessageTarget.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/TestApp.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace displays::testkit {

// The link against the simulated instrument on a pseudo-terminal, its
// sensors streaming on every start, with scripted prompts: what a
// calibration dialog is opened on.
class CalibOnSim : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(pty.Start());
        link.SetClock(&fast);
        link.SetTarget(&frame);
        link.SetPrompt(&prompt);
        link.SetProgress(&progress);
        link.SetReaderTimeout(100);
        link.m_commandTimeout = 6000; // 300 ms of real time: room for a loaded machine
        instrument.Edit([](sim::CSimCore& core) {
            core.sensors.stream = true;
            core.measuring.intervalMs = 10;
            core.measuring.records = 0;
            // past the link's wait after a compass start
            core.measuring.firstDelayMs = 400;
            for (size_t i = 0; i < 12; ++i)
                core.image.SetHeadWord(devlink::kCompassCalSetOffset + 2 * i, i % 4 == 0 ? 0x7FFF : 0);
            core.image.SealHeadBlock();
        });
        ASSERT_TRUE(link.Open(pty.PortName())) << link.GetLastError();
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        Connect();
    }
    void TearDown() override { link.Disconnect(); }

    void Connect()
    {
        ASSERT_EQ(link.GetState(), devlink::protocol::kStateCommand);
        ASSERT_TRUE(link.ReadAllConfig()) << link.GetLastErrorText();
    }

    CalibDlgContext Context(bool recordingGraph = true)
    {
        CalibDlgContext c;
        c.link = &link;
        c.prompt = &prompt;
        c.fontFace = "Sans";
        if (recordingGraph)
            c.graphFactory = [this](QWidget*, int id) {
                auto graph = std::make_unique<displays::testkit::CRecordingGraph>(id);
                recording = graph.get();
                return graph;
            };
        return c;
    }

    // A magnetometer turning `turns` times about (cx, cy) counts with the radius r, `perTurn` records a turn.
    void Rotate(double cx, double cy, double r, int perTurn, int records)
    {
        instrument.Edit([&](sim::CSimCore& core) {
            core.measuring.records = static_cast<uint32_t>(records);
            core.sensors.magnetometer.clear();
            for (int i = 0; i < perTurn; ++i) {
                const double a = 2 * std::numbers::pi * i / perTurn;
                core.sensors.magnetometer.push_back({static_cast<int16_t>(std::lround(cx + r * std::cos(a))),
                                                     static_cast<int16_t>(std::lround(cy + r * std::sin(a))), 0});
            }
        });
    }

    // Lets the window's thread handle what arrived until `done` holds or time is up.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 60000) // generous, for a busy machine
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QApplication::processEvents();
            QThread::msleep(5);
        }
        return true;
    }
    // Lets the window's thread handle what arrives for a while.
    static void Pump(int ms)
    {
        PumpUntil([] { return false; }, ms);
    }

    int16_t SimHeadShort(size_t offset)
    {
        return instrument.Edit(
            [&](sim::CSimCore& core) { return static_cast<int16_t>(core.image.GetHeadWord(offset)); });
    }
    std::vector<std::string> Asked() const
    {
        std::vector<std::string> texts;
        const auto asked = prompt.Asked();
        for (size_t i = seenAsked; i < asked.size(); ++i)
            texts.push_back(asked[i].text);
        return texts;
    }
    void ForgetAsked() { seenAsked = prompt.Asked().size(); }
    bool WasAsked(const std::string& part) const
    {
        for (const auto& text : Asked())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

    ::testkit::FastClock fast{20};
    platform::MessageQueue frame; // the main window's target while no dialog holds the link
    platform::ScriptedPrompt prompt;
    platform::ScriptedProgress progress;
    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
    devlink::CQzComm link;
    displays::testkit::CRecordingGraph* recording = nullptr;
    size_t seenAsked = 0;
};

} // namespace displays::testkit
