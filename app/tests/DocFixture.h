#pragma once

#include "app/CmdLineInfo.h"
#include "app/DeployDoc.h"
#include "app/DocumentHost.h"
#include "app/companion/ServiceLink.h"
#include "base/SystemTime.h"
#include "base/testkit/FastClock.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "tools/sim/SimLinks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace app::testkit {

// A window that remembers what the document showed and refreshed.
class RecordingHost : public CDocumentHost {
public:
    void SetStatusText(int pane, const std::string& text) override
    {
        panes[pane] = text;
        history.push_back(std::to_string(pane) + ":" + text);
    }
    void ShowColouredStatus(const std::string& text, uint32_t, uint32_t) override { coloured.push_back(text); }
    void UpdateAllViews(int hint) override { calls.push_back("all:" + std::to_string(hint)); }
    bool IsProbePaneShown() const override { return probePane; }
    void UpdateActiveView() override { calls.push_back("active"); }
    void UpdateProfileViews() override { calls.push_back("profile"); }
    void UpdateSensorViews() override { calls.push_back("sensor"); }
    void UpdateWaveViews() override { calls.push_back("wave"); }
    void UpdateProbeViews() override { calls.push_back("probe"); }

    std::map<int, std::string> panes;
    std::vector<std::string> history;
    std::vector<std::string> coloured;
    std::vector<std::string> calls;
    bool probePane = false;
};

// Day.month.year, whatever the machine's locale.
class PinnedDates final : public base::DateFormatter {
public:
    std::string ShortDate(const base::SYSTEMTIME& t) const override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.wDay, t.wMonth, t.wYear);
        return text;
    }
};

// The options as the program holds them with an empty command line.
inline CCmdLineInfo ProgramOptions()
{
    CCmdLineInfo options;
    options.m_bA = true; // the program forces the advanced page on at start
    return options;
}

// A document's services on a test's own options, settings, prompt and
// progress; they list no USB-serial adapters of the machine.
inline CDeployDoc::Services TestServices(const CCmdLineInfo& options, platform::Profile& profile,
                                         platform::Prompt& prompt, platform::Progress& progress)
{
    CDeployDoc::Services s;
    s.options = &options;
    s.profile = &profile;
    s.prompt = &prompt;
    s.progress = &progress;
    s.sysfsRoot = "/nonexistent-sysfs";
    return s;
}

// A document on the simulated instrument's pseudo-terminal, with scripted
// prompts, an in-memory profile and no USB-serial adapters.
class DocOnSim : public testing::Test {
protected:
    void SetUp() override
    {
        instrument.SetBaud(115200);
        ASSERT_TRUE(pty.Start());
        profile.WriteString("Settings", "SerialPort", pty.PortName());
        profile.WriteString("Settings", "BaudRate", "115200");
    }
    void TearDown() override { doc.reset(); }

    void MakeDoc(int instance = 0)
    {
        CDeployDoc::Services s = TestServices(options, profile, prompt, progress);
        s.instance = instance;
        s.clock = clock;
        s.settingsDefaults.dataFolder = "/tmp/quorvel-data/";
        s.companionPresent = companionPresent;
        s.dataDumpToolPresent = dataDumpToolPresent;
        s.companionFolder = companionFolder;
        s.companionPath = companionPath;
        s.serviceLink = serviceLink;
        s.freeBytes = [this](const std::string&) { return freeBytes; };
        s.helpFolder = helpFolder;
        s.openWithDesktop = [this](const std::string& target) {
            opened.push_back(target);
            return openSucceeds;
        };
        doc = std::make_unique<CDeployDoc>(std::move(s));
        doc->SetHost(&host);
    }
    // The texts asked since the last ForgetAsked.
    std::vector<std::string> Asked() const
    {
        std::vector<std::string> texts;
        const auto asked = prompt.Asked();
        for (size_t i = seenAsked; i < asked.size(); ++i)
            texts.push_back(asked[i].text);
        return texts;
    }
    void ForgetAsked() { seenAsked = prompt.Asked().size(); }

    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
    platform::MemoryProfile profile;
    platform::ScriptedPrompt prompt;
    platform::ScriptedProgress progress;
    CCmdLineInfo options = ProgramOptions();
    RecordingHost host;
    platform::Clock* clock = nullptr; // null: the PC's
    bool companionPresent = false;
    bool dataDumpToolPresent = false;
    std::string companionFolder, companionPath;
    std::shared_ptr<CServiceLink> serviceLink;
    int64_t freeBytes = int64_t{1} << 40;
    std::string helpFolder = "/nonexistent-help";
    std::vector<std::string> opened; // what the desktop was asked to open
    bool openSucceeds = true;
    std::unique_ptr<CDeployDoc> doc;
    size_t seenAsked = 0;
};

} // namespace app::testkit
