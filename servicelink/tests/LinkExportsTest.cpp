/*
 * Drives the exported link functions against fake tools and checks both directions: the argument
 * list that reaches the tool, and how its output and exit code become return values, structs and
 * caller buffers. SetUp points the library at the fakes, a test sets the next answer with Answer,
 * calls an export, then reads the log back. The log grows with each run, so tests that loop over
 * cases empty it through OnlyCall before the next one. Tool folder and time-out belong to the
 * whole process and are put back in TearDown.
 */
#include "servicelink/BrimloweApi.h"

#include "servicelink/ToolRunner.h"
#include "servicelink/testkit/FakeTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using servicelink::kClientTool;
using servicelink::kServiceTool;
using servicelink::testing::FakeTools;
using Args = std::vector<std::string>;

namespace {

class LinkExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short enough that a stuck script fails a test soon, long enough for a shell to start on
        // a busy machine.
        servicelink::SetToolTimeout(std::chrono::seconds(5));
        SetAppInfo(m_tools.Folder().c_str());
    }
    void TearDown() override
    {
        servicelink::SetToolTimeout(std::chrono::seconds(60));
        SetAppInfo(servicelink::kDefaultToolFolder);
    }

    // The arguments of the client tool's only run since the last look.
    Args OnlyCall()
    {
        // Reading and clearing go together, so a test that makes several calls must look after
        // each one or the next count is wrong.
        const auto calls = m_tools.Calls(kClientTool);
        m_tools.ClearLog(kClientTool);
        if (calls.size() != 1) {
            ADD_FAILURE() << calls.size() << " runs of the client tool";
            // The empty list also makes the caller's comparison fail, as the commands expected
            // there have at least one word.
            return {};
        }
        // The script logs its folder as pwd prints it, without the trailing '/' that Folder()
        // adds.
        EXPECT_EQ(calls[0].folder + "/", m_tools.Folder());
        return calls[0].arguments;
    }

    static bool AllZero(const LinkDetails& details)
    {
        // Comparing bytes rather than strings also catches text left behind a terminator in the
        // character arrays.
        static const LinkDetails zero{};
        return std::memcmp(&details, &zero, sizeof details) == 0;
    }

    // Both tools are installed so that a call sent to the wrong one shows up in a log instead of
    // merely failing to start.
    FakeTools m_tools{{kClientTool, kServiceTool}};
};

TEST_F(LinkExportsTest, CountIsTheNumberAtTheStartOfTheOutput)
{
    struct Case {
        std::string out;
        int code;
        int expected;
    };
    // White space before the number is skipped, a sign is accepted and reading stops at the first
    // other character, so "\t\r\n12 links\n" gives 12. Text without a number counts as 0, but a
    // number too large for an int is a failure, -1.
    const Case cases[] = {
        {" 3\n", 0, 3},         {"\t\r\n12 links\n", 0, 12}, {"+7", 0, 7}, {"-2", 0, -2}, {"", 0, 0}, {"none\n", 0, 0},
        {"3\n", 1, -1}, // a failed tool is not "no links"
        {"99999999999", 0, -1},
    };
    for (const auto& c : cases) {
        m_tools.Answer(kClientTool, c.out, c.code);
        EXPECT_EQ(GetNumLinks(), c.expected) << "'" << c.out << "' exit " << c.code;
        EXPECT_EQ(OnlyCall(), Args{"count"});
    }
}

TEST_F(LinkExportsTest, LinkNameLosesTrailingWhiteSpaceAndIsCutToTheBuffer)
{
    struct Case {
        std::string out;
        int size;
        std::string expected;
    };
    // The size includes the terminator: 4 leaves room for "abc" and 1 for the empty string. White
    // space is taken off the end only, so "  lead" keeps its blanks.
    const Case cases[] = {
        {"Link A\r\n", 260, "Link A"},
        {"Dump \t\v\f\n", 260, "Dump"},
        {"  lead", 260, "  lead"},
        {"abcdef\n", 4, "abc"},
        {"abcdef", 1, ""},
        {"", 260, ""},
    };
    for (const auto& c : cases) {
        m_tools.Answer(kClientTool, c.out);
        char buffer[260];
        // With the buffer full of 'x', a missing terminator shows as extra letters after the
        // expected text.
        std::memset(buffer, 'x', sizeof buffer);
        ASSERT_TRUE(GetLinkName(7, buffer, c.size));
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(OnlyCall(), (Args{"name", "7"}));
    }

    // A failed tool leaves the caller's buffer as it was, even though the tool printed a usable
    // name.
    m_tools.Answer(kClientTool, "Link A\n", 2);
    char buffer[8] = "keep";
    EXPECT_FALSE(GetLinkName(0, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(LinkExportsTest, DetailsComeFromTheTabSeparatedInfoOutput)
{
    // The data path is the fifth ';' field without its first 12 characters, the length of
    // "DataFilePath", which leaves "/data/run 1/out.qvf".
    const std::string settings = "serial;/dev/ttyUSB0;9600;8N1;DataFilePath/data/run 1/out.qvf";
    struct Case {
        std::string out;
        std::string name, settings, dataPath;
        int enabled, running;
    };
    // Fields are name, enabled, running and settings; missing ones read as empty or 0 and a fifth
    // is ignored. A flag is 1 for "true" in any case but not with blanks around it, so " True "
    // gives 0. The 12 characters are dropped whatever they say: "123456789012X" gives "X", and a
    // field of exactly 12 gives nothing. A name of 300 characters is cut to 255.
    const Case cases[] = {
        {"Dump\ttrue\tno\t" + settings, "Dump", settings, "/data/run 1/out.qvf", 1, 0},
        {"Dump\tTRUE\tTrue\t" + settings + "\r\n", "Dump", settings, "/data/run 1/out.qvf", 1, 1},
        {"Dump\tTrue\tTrue\r\n", "Dump", "", "", 1, 1},
        {"Dump\tTrue", "Dump", "", "", 1, 0},
        {"Dump\tFalse\tTrue\ta;b;c;d;123456789012\textra", "Dump", "a;b;c;d;123456789012", "", 0, 1},
        {"Dump\tFalse\tFalse\ta;b;c;d", "Dump", "a;b;c;d", "", 0, 0},
        {"Dump\tFalse\tFalse\ta;b;c;d;123456789012X;f", "Dump", "a;b;c;d;123456789012X;f", "X", 0, 0},
        {"Dump\t True \tTrue ", "Dump", "", "", 0, 0},
        {std::string(300, 'n'), std::string(255, 'n'), "", "", 0, 0},
    };
    for (const auto& c : cases) {
        m_tools.Answer(kClientTool, c.out);
        const LinkDetails d = GetDetails("Dump");
        EXPECT_EQ(std::string(d.name), c.name) << c.out;
        EXPECT_EQ(std::string(d.settings), c.settings) << c.out;
        EXPECT_EQ(std::string(d.dataPath), c.dataPath) << c.out;
        EXPECT_EQ(d.enabled, c.enabled) << c.out;
        EXPECT_EQ(d.running, c.running) << c.out;
        EXPECT_EQ(OnlyCall(), (Args{"info", "Dump"}));
    }

    // The output is well formed here, so the exit code alone must be what empties the result.
    m_tools.Answer(kClientTool, "Dump\tTrue\tTrue\t" + settings, 1);
    EXPECT_TRUE(AllZero(GetDetails("Dump")));
}

TEST_F(LinkExportsTest, LinkCommandsSendTheirWordAndTheName)
{
    struct Case {
        // The exports share this signature, so one table can pair each of them with the word it
        // has to send.
        std::function<bool(const char*)> run;
        std::string word;
    };
    const Case cases[] = {
        {Start, "start"}, {Stop, "stop"}, {Enable, "enable"}, {Disable, "disable"}, {Remove, "remove"},
    };
    for (const auto& c : cases) {
        // The printed text is the same for both codes, which shows that only the exit code decides
        // the result.
        for (int code : {0, 1}) {
            m_tools.Answer(kClientTool, "whatever\n", code);
            EXPECT_EQ(c.run("Dump_1.x"), code == 0) << c.word;
            EXPECT_EQ(OnlyCall(), (Args{c.word, "Dump_1.x"}));
        }
    }
}

TEST_F(LinkExportsTest, CreateSendsOneArgumentPerTextAndCopiesTheWholeOutput)
{
    using Create = std::function<bool(char*, int)>;
    struct Case {
        Create run;
        Args expected;
    };
    // The blanks matter: the path has to arrive as a single argument, without quotes added around
    // it.
    const char* path = "/data/my run/out file.qvf";
    // Numbers go out as decimal text and the flag as a closing "enabled" or "disabled". A server
    // link has no host, so its port follows the kind directly.
    const Case cases[] = {
        {[&](char* b, int s) { return CreateSerialLink("/dev/ttyUSB0", 115200, path, false, b, s); },
         {"create", "serial", "/dev/ttyUSB0", "115200", path, "disabled"}},
        {[&](char* b, int s) { return CreateSerialLink("COM3", 9600, path, true, b, s); },
         {"create", "serial", "COM3", "9600", path, "enabled"}},
        {[&](char* b, int s) { return CreateTcpClientLink("10.0.0.7", 65535, path, false, b, s); },
         {"create", "tcpclient", "10.0.0.7", "65535", path, "disabled"}},
        {[&](char* b, int s) { return CreateTcpServerLink(9000, path, true, b, s); },
         {"create", "tcpserver", "9000", path, "enabled"}},
    };
    for (const auto& c : cases) {
        m_tools.Answer(kClientTool, "Created link\tDump\r\n");
        char buffer[260];
        ASSERT_TRUE(c.run(buffer, sizeof buffer));
        // Unlike GetLinkName, the create functions keep the line end of the output.
        EXPECT_STREQ(buffer, "Created link\tDump\r\n");
        EXPECT_EQ(OnlyCall(), c.expected);

        // Five bytes hold four characters and the terminator, and a cut text still counts as
        // success.
        ASSERT_TRUE(c.run(buffer, 5));
        EXPECT_STREQ(buffer, "Crea");
        // Called for its clearing of the log, so that the next OnlyCall again finds a single run.
        OnlyCall();

        m_tools.Answer(kClientTool, "port busy\n", 1);
        std::strcpy(buffer, "keep");
        EXPECT_FALSE(c.run(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "keep");
        OnlyCall();
    }
}

TEST_F(LinkExportsTest, RefusedTextsNeverReachTheTool)
{
    char buffer[16] = "keep";
    const char* good = "/data/out.qvf";
    // Names, ports and hosts are refused when null, empty, holding blanks, quotes or control
    // characters, or starting with '-' or '/', which a tool could take for an option. Data paths
    // are looser, as they may hold blanks and start with '/', but quotes, control characters and a
    // leading '-' are still refused. Numbers must make sense too: no negative index, no baud rate
    // below 1, no buffer size below 1.
    const std::function<bool()> refused[] = {
        [] { return Start(nullptr); },
        [] { return Start(""); },
        [] { return Stop("two words"); },
        [] { return Enable("tab\tname"); },
        [] { return Disable("line\nend"); },
        [] { return Remove("quote\"d"); },
        [] { return Start("-option"); },
        [] { return Stop("/option"); },
        [] { return GetDetails("a b").name[0] != '\0'; },
        [&] { return GetLinkName(-1, buffer, sizeof buffer); },
        [&] { return GetLinkName(0, buffer, 0); },
        [&] { return GetLinkName(0, buffer, -5); },
        [] { return GetLinkName(0, nullptr, 16); },
        [&] { return CreateSerialLink("COM 1", 9600, good, false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("-tty", 9600, good, false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("COM1", 0, good, false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("COM1", -9600, good, false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("COM1", 9600, "say \"hi\"", false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("COM1", 9600, "a\r\nb", false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("COM1", 9600, "-rf", false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("COM1", 9600, "", false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("COM1", 9600, nullptr, false, buffer, sizeof buffer); },
        [&] { return CreateSerialLink("COM1", 9600, good, false, buffer, 0); },
        [&] { return CreateTcpClientLink("host name", 80, good, false, buffer, sizeof buffer); },
        [&] { return CreateTcpClientLink("/host", 80, good, false, buffer, sizeof buffer); },
        [&] { return CreateTcpClientLink(nullptr, 80, good, false, buffer, sizeof buffer); },
        [&] { return CreateTcpServerLink(80, "tab\there", false, buffer, sizeof buffer); },
        [&] { return CreateTcpServerLink(80, good, false, nullptr, 16); },
        [&] { return CreateTcpServerLink(80, good, false, buffer, -1); },
        [] { return RunServiceCommand(nullptr); },
        [] { return RunServiceCommand(""); },
    };
    // With this answer a call that did reach the client tool could succeed, so a false result
    // points to the refusal and not to a failing tool.
    m_tools.Answer(kClientTool, "Dump\tTrue\tTrue\n");
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_FALSE(refused[i]()) << "case " << i;
    EXPECT_STREQ(buffer, "keep");
    // The logs are never cleared in this test, so one look at the end covers all the cases.
    EXPECT_TRUE(m_tools.Calls(kClientTool).empty());
    EXPECT_TRUE(m_tools.Calls(kServiceTool).empty());
}

TEST_F(LinkExportsTest, ServiceCommandRunsTheServiceTool)
{
    for (int code : {0, 1}) {
        m_tools.Answer(kServiceTool, "Installing...\n", code);
        EXPECT_EQ(RunServiceCommand("install"), code == 0);
    }
    // Both runs are in the log because nothing clears it between them.
    const auto calls = m_tools.Calls(kServiceTool);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].arguments, Args{"install"});
    EXPECT_EQ(calls[1].folder + "/", m_tools.Folder());
    EXPECT_TRUE(m_tools.Calls(kClientTool).empty());
}

TEST_F(LinkExportsTest, ToolFolderComesFromSetAppInfo)
{
    m_tools.Answer(kClientTool, "2\n");
    std::string folder = m_tools.Folder();
    // The final '/' becomes '\', which the library has to turn back for the tool to be found.
    folder.back() = '\\';
    SetAppInfo(folder.c_str());
    EXPECT_EQ(GetNumLinks(), 2);

    // Without its trailing separator the folder runs into the tool's name.
    folder.pop_back();
    SetAppInfo(folder.c_str());
    // For a folder "/tmp/x" the path becomes "/tmp/x" with the tool's name glued on, a file that
    // does not exist.
    EXPECT_EQ(GetNumLinks(), -1);
    EXPECT_FALSE(Start("Dump"));
    EXPECT_FALSE(RunServiceCommand("start"));
    // The one run is the successful count above; the calls after it started nothing.
    EXPECT_EQ(m_tools.Calls(kClientTool).size(), 1u);
}

TEST_F(LinkExportsTest, HungClientToolFailsTheCall)
{
    servicelink::SetToolTimeout(std::chrono::milliseconds(200));
    m_tools.Answer(kClientTool, "1\n");
    // The script prints before it sleeps, so "1" has already been written when the time-out
    // strikes. The -1 shows that output from a killed tool is not used.
    m_tools.Set(kClientTool, "sleep", "30");
    EXPECT_EQ(GetNumLinks(), -1);
}

} // namespace
