/*
 * Checks how GetServiceStatus turns what systemctl prints into a service state, and that a
 * provider set through SetServiceStateProvider is asked instead. The fake is found because SetUp
 * puts its folder at the front of PATH, which works as the program is named without a '/'. PATH,
 * time-out and provider are shared by the whole process, so a test that changes them relies on
 * TearDown or its own last line to put them back.
 */
#include "servicelink/ServiceState.h"

#include "servicelink/BrimloweApi.h"
#include "servicelink/ToolRunner.h"
#include "servicelink/testkit/FakeTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace servicelink;
using servicelink::testing::FakeTools;

namespace {

// Puts a fake systemctl first on the PATH for the test's life.
class ServiceStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept for TearDown, and also placed behind the fake's folder because the script itself
        // needs cat and sleep.
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (m_tools.Folder() + ":" + m_path).c_str(), 1);
        SetToolTimeout(std::chrono::seconds(5));
        // Null selects the provider that runs systemctl.
        SetServiceStateProvider(nullptr);
    }
    void TearDown() override
    {
        ::setenv("PATH", m_path.c_str(), 1);
        SetToolTimeout(std::chrono::seconds(60));
    }

    FakeTools m_tools{{"systemctl"}};
    std::string m_path;
};

TEST_F(ServiceStateTest, SystemdStatesMapToServiceStates)
{
    const std::string loaded = "LoadState=loaded\n";
    struct Case {
        std::string out;
        int code;
        int expected;
    };
    // Keys are found by name, so their order and a '\r' at the line end make no difference.
    // LoadState is decisive: "not-found" means missing even beside "inactive". FreezerState
    // refines an active service, and without it active means running. An unreadable answer with
    // exit code 0 is an unknown state, while a failing systemctl means the manager cannot be
    // reached.
    const Case cases[] = {
        {loaded + "ActiveState=active\nFreezerState=running\n", 0, kRunning},
        {"FreezerState=running\nActiveState=active\r\nLoadState=loaded\n", 0, kRunning},
        {loaded + "ActiveState=reloading\n", 0, kRunning},
        {loaded + "ActiveState=inactive\n", 0, kStopped},
        {loaded + "ActiveState=failed\n", 0, kStopped},
        {loaded + "ActiveState=activating\n", 0, kStartPending},
        {loaded + "ActiveState=deactivating\n", 0, kStopPending},
        {loaded + "ActiveState=active\nFreezerState=thawing\n", 0, kContinuePending},
        {loaded + "ActiveState=active\nFreezerState=freezing\n", 0, kPausePending},
        {loaded + "ActiveState=active\nFreezerState=frozen\n", 0, kPaused},
        {"LoadState=not-found\nActiveState=inactive\n", 0, kServiceMissing},
        {loaded + "ActiveState=maintenance\n", 0, kStateUnknown},
        {"nothing useful", 0, kStateUnknown},
        {"", 0, kStateUnknown},
        {"Failed to connect to bus\n", 1, kManagerUnavailable},
    };
    for (const auto& c : cases) {
        m_tools.Answer("systemctl", c.out, c.code);
        EXPECT_EQ(GetServiceStatus(), c.expected) << c.out;
    }
    const auto calls = m_tools.Calls("systemctl");
    ASSERT_FALSE(calls.empty());
    // One run asks for all three properties, and "--" ends the options before the unit name.
    const std::vector<std::string> expected = {"show", "--property=LoadState,ActiveState,FreezerState", "--",
                                               "BrimloweSpoolmark.service"};
    EXPECT_EQ(calls[0].arguments, expected);
}

TEST_F(ServiceStateTest, WithoutSystemctlTheManagerIsUnavailable)
{
    ::setenv("PATH", m_tools.Folder().c_str(), 1);
    // PATH now names this folder alone, so a real systemctl on the machine cannot be found in
    // place of the removed fake.
    std::filesystem::remove(m_tools.PathOf("systemctl"));
    EXPECT_EQ(GetServiceStatus(), kManagerUnavailable);
}

TEST_F(ServiceStateTest, HungSystemctlMakesTheManagerUnavailable)
{
    SetToolTimeout(std::chrono::milliseconds(200));
    m_tools.Set("systemctl", "sleep", "30");
    EXPECT_EQ(GetServiceStatus(), kManagerUnavailable);
}

TEST_F(ServiceStateTest, AnInjectedProviderAnswersForTheServiceName)
{
    struct Fixed final : ServiceStateProvider {
        // The provider is handed over for good, so it reports through a string the test owns
        // instead of a member of its own.
        std::string* asked;
        explicit Fixed(std::string* a) : asked(a) {}
        int GetState(const std::string& serviceName) override
        {
            *asked = serviceName;
            return kPaused;
        }
    };
    std::string asked;
    SetServiceStateProvider(std::make_unique<Fixed>(&asked));
    EXPECT_EQ(GetServiceStatus(), kPaused);
    // The provider gets the bare name; the ".service" ending belongs to the systemctl call.
    EXPECT_EQ(asked, kServiceName);
    EXPECT_TRUE(m_tools.Calls("systemctl").empty());
    // The provider points at the local string asked, so it must be gone before this function
    // returns.
    SetServiceStateProvider(nullptr);
}

} // namespace
