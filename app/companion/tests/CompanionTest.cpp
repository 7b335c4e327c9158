/*
 * Checks how the document picks and prepares a data file, sets up the service link that fills it
 * and starts the companion program. The fixture gives the document a temporary data folder and a
 * fake service that records the calls made to it, so most tests arrange settings, call one
 * document method and compare the recorded calls, the questions asked and the files left behind.
 * What the document takes from the fixture has to be set before MakeDoc, so a test that swaps the
 * service, the tools or the clock makes the document again. Two tests need no document and call
 * static helpers of CCompanionDeployment directly.
 */
#include "app/DeployDoc.h"
#include "app/companion/CompanionDeployment.h"
#include "app/tests/DocFixture.h"
#include "app/tests/FakeServiceLink.h"
#include "base/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace app {
namespace {

namespace fs = std::filesystem;
using testkit::FakeServiceLink;

// The message is compared as a whole, so its line breaks are bare \r characters and every blank
// counts.
constexpr char kInstallFailed[] = "Service install failed!\r\rPlease check the Ravk program/shortcut properties\rand "
                                  "ensure that the Privilege Level is\rset to Run as an administrator.";
// Shown alone when the last link command fails. When Enable or CreateSerialLink fails, the
// expected text is that command's own line followed by this whole message.
constexpr char kLinkNotStarted[] = "Service command Start failed!\r\rThe instrument measures and records, but no "
                                   "online data will reach Brimlowe.";

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// SetUp leaves a document whose tools are present, whose data folder exists and whose recording is
// number 0004. A test that calls MakeDoc again sets the recording path anew if it depends on it.
class Companion : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        ASSERT_TRUE(folder.Ok());
        companionPresent = true;
        dataDumpToolPresent = true;
        companionFolder = "/opt/Brimlowe/";
        companionPath = "/opt/Brimlowe/Velmora.Brimlowe.exe";
        serviceLink = service;
        MakeDoc();
        doc->m_settings.m_dataFolder = folder.Path("data");
        fs::create_directories(doc->m_settings.m_dataFolder);
        // The path carries no extension; the link is created on the same path with .qrw added.
        doc->m_settings.m_diskFile = folder.Path("data/data_0004");
        // The link name the service is expected to be given for the serial port, a kind and a port
        // joined by a colon.
        ownLink = "Serial:" + pty.PortName();
    }
    // Creates the file in the data folder or replaces its content. Without content the file has
    // zero length, which the header test relies on. The folder must exist, as a failed open goes
    // unreported here.
    void Touch(const std::string& name, const std::string& content = {})
    {
        std::ofstream(fs::path(doc->m_settings.m_dataFolder) / name, std::ios::binary) << content;
    }
    // The number is padded to at least four digits but never cut: 3 gives data_0003 and 10000
    // gives data_10000. The extension is left to the caller.
    std::string DataFile(int number) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "data/data_%4.4d", number);
        return folder.Path(name);
    }
    // The calls that change the service, in order.
    std::vector<std::string> Changes() const
    {
        // Calls that only ask, such as GetNumLinks, are left out. No kind is the beginning of
        // another, so a call is added at most once. The text is cut at its second blank, which
        // turns "CreateSerialLink port 115200 file disabled" into "CreateSerialLink port"; a call
        // with fewer blanks stays whole.
        std::vector<std::string> changes;
        for (const std::string& call : service->Calls())
            for (const char* kind : {"RunServiceCommand", "Disable", "Stop", "Remove", "Create", "Enable", "Start"})
                if (call.rfind(kind, 0) == 0)
                    changes.push_back(call.substr(0, call.find(' ', call.find(' ') + 1)));
        return changes;
    }

    ::testkit::TempDir folder;
    // Shared with the document through serviceLink, so a test can set results and read calls while
    // the document uses it. Replacing it means assigning both pointers and making the document
    // again.
    std::shared_ptr<FakeServiceLink> service = std::make_shared<FakeServiceLink>();
    std::string ownLink;
};

// The number comes from the highest matching name, not from the first gap: 0000 and 0003 give 0004
// for a new file and 0003 for a reused one. An empty folder gives 0000 for both. Names with
// another digit count, extension, prefix or letter case do not count, so 0003 stays the highest in
// the third case. After 9999 a new name is refused with an empty string, while reuse still works.
TEST_F(Companion, NextDataFileNameCountsOnlyFourDigitNames)
{
    struct Case {
        std::vector<std::string> files;
        std::string next, reused; // numbers; empty: refused
    };
    const Case cases[] = {
        {{}, "0000", "0000"},
        {{"data_0000.qrw", "data_0003.qrw"}, "0004", "0003"},
        {{"data_0003.qrw", "data_12.qrw", "data_00005.qrw", "data_abcd.qrw", "DATA_0007.qrw", "data_0008.QRW",
          "data_0009.qvf", "data_0010.qrw.bak", "xdata_0011.qrw"},
         "0004",
         "0003"},
        {{"data_9998.qrw"}, "9999", "9998"},
        {{"data_9999.qrw"}, "", "9999"},
    };
    for (const Case& c : cases) {
        // The folder is rebuilt so that files of the previous case cannot raise the highest
        // number.
        fs::remove_all(doc->m_settings.m_dataFolder);
        fs::create_directories(doc->m_settings.m_dataFolder);
        for (const std::string& file : c.files)
            Touch(file);
        const std::string base = doc->m_settings.m_dataFolder + "/data_";
        EXPECT_EQ(doc->NextDataFileName(false), c.next.empty() ? "" : base + c.next) << c.files.size();
        EXPECT_EQ(doc->NextDataFileName(true), base + c.reused) << c.files.size();
    }
}

// Refusal must leave the recording path as it was and ask exactly one question that names the file
// in the way.
TEST_F(Companion, AFolderWithData9999RefusesANewRecordingWithAMessage)
{
    Touch("data_9999.qrw", "old");
    doc->m_settings.m_diskFile = "unchanged";
    EXPECT_FALSE(doc->PrepareBrimloweRecording(false));
    EXPECT_EQ(doc->m_settings.m_diskFile, "unchanged");
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_NE(Asked()[0].find("data_9999"), std::string::npos);
    // DataFile yields five digits here, so this catches a recording that simply counted on past
    // 9999.
    EXPECT_FALSE(fs::exists(DataFile(10000) + ".qrw"));
}

// The steps build on one another: 0003 is reused, which makes 0004 the next new number, and the
// empty 0005 then becomes the highest and is the one reused.
TEST_F(Companion, ServiceRecordingWritesTheHeaderOnlyIntoAnEmptyFile)
{
    // a reused number whose file the service has filled stays as it was
    Touch("data_0003.qrw", "service data");
    ASSERT_TRUE(doc->PrepareBrimloweRecording(true));
    EXPECT_EQ(doc->m_settings.m_diskFile, DataFile(3));
    EXPECT_EQ(ReadAll(DataFile(3) + ".qrw"), "service data");

    // a new number: a file with only the configuration blocks
    ASSERT_TRUE(doc->PrepareBrimloweRecording(false));
    EXPECT_EQ(doc->m_settings.m_diskFile, DataFile(4));
    // The size equals the header exactly, so no record data has been written. The file is closed
    // again while the link still has its header marked as pending.
    EXPECT_EQ(fs::file_size(DataFile(4) + ".qrw"), devlink::CQzComm::kRecordingHeaderSize);
    EXPECT_FALSE(doc->m_link.IsDiskFileOpen());
    EXPECT_TRUE(doc->m_link.m_headerPending);
    EXPECT_EQ(doc->m_settings.m_append, 1);
    EXPECT_EQ(doc->m_settings.m_autoName, 0);
    EXPECT_TRUE(doc->m_bCompanionRecording);

    // an empty reused file gets its header
    Touch("data_0005.qrw");
    // Reuse alone does not decide whether the header is written. 0003 had content and was kept;
    // 0005 has zero length and is filled.
    ASSERT_TRUE(doc->PrepareBrimloweRecording(true));
    EXPECT_EQ(fs::file_size(DataFile(5) + ".qrw"), devlink::CQzComm::kRecordingHeaderSize);
}

// Times round up to a multiple of ten minutes, and a time already on one stays. 12:40:00.000 is
// kept, but one millisecond later gives 12:50. The last case carries through hour, day, month and
// year: 31 December 23:55:10 becomes 1 January 00:00.
TEST(CompanionStart, TheDefaultIsTheNextFullTenMinutes)
{
    struct Case {
        platform::CivilTime now, expected;
    };
    const Case cases[] = {
        {{2026, 12, 6, 19, 12, 34, 56, 0}, {2026, 12, 6, 19, 12, 40, 0, 0}},
        {{2026, 12, 6, 19, 12, 40, 0, 0}, {2026, 12, 6, 19, 12, 40, 0, 0}},
        {{2026, 12, 6, 19, 12, 40, 0, 1}, {2026, 12, 6, 19, 12, 50, 0, 0}},
        {{2026, 12, 4, 31, 23, 55, 10, 0}, {2027, 1, 5, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const platform::CivilTime start = CCompanionDeployment::DefaultBrimloweStart(c.now);
        EXPECT_EQ(platform::MillisecondsFromCivil(start), platform::MillisecondsFromCivil(c.expected))
            << c.now.hour << ":" << c.now.minute << ":" << c.now.second;
        // The weekday is a field of its own and has to move with the date, here from 4 on 31
        // December to 5 on 1 January.
        EXPECT_EQ(start.dayOfWeek, c.expected.dayOfWeek);
    }
}

// The offset is the number of minutes added to local time to reach UTC, hence -60 for UTC+1. Local
// 00:30 on 1 January 2027 becomes 23:30 on 31 December 2026, so the date and year must follow as
// well.
TEST_F(Companion, TheLocalStartBecomesUtcThroughTheClocksZone)
{
    platform::ManualClock zoned({2026, 12, 6, 19, 12, 0, 0, 0}, -60); // UTC+1
    clock = &zoned;
    // The document is made again so that it works with the zoned clock.
    MakeDoc();
    const platform::CivilTime utc = doc->LocalToUtc({2027, 1, 5, 1, 0, 30, 0, 0});
    EXPECT_EQ(platform::MillisecondsFromCivil(utc), platform::MillisecondsFromCivil({2026, 12, 4, 31, 23, 30, 0, 0}));
}

// A slash would turn part of the name into a folder, so it becomes an underscore, as do newline,
// tab and 0x7F. Colons, dots, blanks and the bytes of a UTF-8 letter pass unchanged.
TEST(CompanionStart, TheShortcutNameHoldsNoFolderOrControlCharacter)
{
    struct Case {
        std::string description, expected;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", "Brimlowe _dev_ttyUSB0.desktop"},
        {"192.168.1.20:23", "Brimlowe 192.168.1.20:23.desktop"},
        {"a\nb\tc\x7F", "Brimlowe a_b_c_.desktop"},
        {"Port \xC3\xA9", "Brimlowe Port \xC3\xA9.desktop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCompanionDeployment::BrimloweShortcutName(c.description), c.expected);
}

// State 4 goes straight to the link, 1 starts the service first, and 0, -1 and -2 install and then
// start it. The first step that fails ends the sequence, so the expected changes stop at that
// call.
TEST_F(Companion, TheServiceStateDecidesInstallAndStart)
{
    struct Case {
        int state;
        // Letter case matters: "start" is the command to the service itself, "Start" the command
        // to the link.
        std::set<std::string> failing;
        std::vector<std::string> changes;
        std::string message; // empty: set up
    };
    const std::vector<std::string> link = {"CreateSerialLink " + pty.PortName(), "Enable " + ownLink,
                                           "Start " + ownLink};
    // Takes its list by value and appends the link calls, so each case names only the service
    // commands that come before them.
    auto with = [&](std::vector<std::string> first) {
        first.insert(first.end(), link.begin(), link.end());
        return first;
    };
    const Case cases[] = {
        {4, {}, link, ""},
        {1, {}, with({"RunServiceCommand start"}), ""},
        {0, {}, with({"RunServiceCommand install", "RunServiceCommand start"}), ""},
        {-1, {}, with({"RunServiceCommand install", "RunServiceCommand start"}), ""},
        {-2, {}, with({"RunServiceCommand install", "RunServiceCommand start"}), ""},
        {-1, {"install"}, {"RunServiceCommand install"}, kInstallFailed},
        {1, {"start"}, {"RunServiceCommand start"}, "Service start failed!"},
        {4, {"Start"}, link, kLinkNotStarted},
        {4, {"Enable"}, {link[0], link[1]}, std::string("Service command Enable failed!\r\r") + kLinkNotStarted},
        {4,
         {"CreateSerialLink"},
         {link[0]},
         std::string("Service command CreateSerialLink failed!\r\r") + kLinkNotStarted},
    };
    for (const Case& c : cases) {
        // A new fake starts with no recorded calls; otherwise Changes would also return those of
        // earlier cases.
        service = std::make_shared<FakeServiceLink>();
        serviceLink = service;
        MakeDoc();
        doc->m_settings.m_diskFile = folder.Path("data/data_0004");
        // Drops earlier questions, so the comparison below sees those of this case alone.
        ForgetAsked();
        service->state = c.state;
        service->failing = c.failing;
        EXPECT_EQ(doc->SetupServiceLink(), c.message.empty()) << c.state;
        EXPECT_EQ(Changes(), c.changes) << c.state;
        EXPECT_EQ(Asked(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.state;
        // The service is told the program's folder before any other call, whichever state it
        // reports.
        EXPECT_EQ(service->Calls().front(), "SetAppInfo /opt/Brimlowe/");
        // The busy mark has to be gone after a failure too, not just after a complete set-up.
        EXPECT_FALSE(doc->CompanionDeployment().IsServiceLinkBusy());
    }
    // each step named while it ran
    const auto statuses = progress.Statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Starting the link..."), statuses.end());
}

// The link is created disabled and gets going only through the later Enable and Start. The
// communication type selects the create call and the form of the link name; a TCP server link has
// no address in either.
TEST_F(Companion, TheLinkIsCreatedDisabledOnTheRecordingAndTheConnectionSettings)
{
    struct Case {
        int commType;
        std::string create, name;
    };
    const std::string dataPath = folder.Path("data/data_0004.qrw");
    const Case cases[] = {
        {0, "CreateSerialLink " + pty.PortName() + " 115200 " + dataPath + " disabled", ownLink},
        {1, "CreateTcpClientLink 10.0.0.7 4001 " + dataPath + " disabled", "TCPClient:10.0.0.7:4001"},
        {2, "CreateTcpServerLink 4001 " + dataPath + " disabled", "TCPServer:4001"},
    };
    for (const Case& c : cases) {
        service = std::make_shared<FakeServiceLink>();
        serviceLink = service;
        MakeDoc();
        doc->m_settings.m_diskFile = folder.Path("data/data_0004");
        doc->m_settings.m_commType = c.commType;
        doc->m_settings.m_ipAddress = "10.0.0.7";
        doc->m_settings.m_ipPort = 4001;
        EXPECT_TRUE(doc->SetupServiceLink());
        const auto calls = service->Calls();
        // The full call is searched for here, because Changes would cut off the file path and the
        // disabled mark.
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.create), calls.end()) << c.commType;
        EXPECT_EQ(calls.back(), "Start " + c.name);
    }
}

// A negative count is an error, not an empty list. Nothing may be changed then, since links
// already using the folder could not be found.
TEST_F(Companion, GetNumLinksFailingStopsTheSetUp)
{
    service->numLinks = -1;
    EXPECT_FALSE(doc->SetupServiceLink());
    EXPECT_EQ(Asked(), std::vector<std::string>{"Service command GetNumLinks failed!"});
    EXPECT_TRUE(Changes().empty());
}

// Folders are compared by the place they lead to, not by their text, so a doubled slash, a "/./"
// or a symbolic link still blocks. The link's name is compared without regard to letter case or
// outer blanks.
TEST_F(Companion, AnotherLinkInTheSameFolderBlocksHowEverTheFolderIsSpelled)
{
    const std::string data = folder.Path("data");
    // The alias leads to the data folder itself, while "other" is a separate folder that must not
    // block.
    fs::create_directory_symlink(data, folder.Path("alias"));
    fs::create_directories(folder.Path("other"));
    struct Case {
        std::string otherName, otherPath;
        bool blocked;
    };
    const Case cases[] = {
        {"Serial:/dev/ttyS7", data + "/data_0001.qrw", true},
        {"Serial:/dev/ttyS7", data + "//data_0001.qrw", true},
        {"Serial:/dev/ttyS7", data + "/./data_0001.qrw", true},
        {"Serial:/dev/ttyS7", folder.Path("alias") + "/data_0001.qrw", true},
        {"Serial:/dev/ttyS7", folder.Path("other") + "/data_0001.qrw", false},
        // folders differ by case on Linux
        {"Serial:/dev/ttyS7", folder.Path("DATA") + "/data_0001.qrw", false},
        // the program's own link, named in other letters or with blanks, does not block
        {" SERIAL:" + pty.PortName() + " ", data + "/data_0001.qrw", false},
    };
    for (const Case& c : cases) {
        service = std::make_shared<FakeServiceLink>();
        service->links = {{c.otherName, c.otherPath}};
        serviceLink = service;
        MakeDoc();
        doc->m_settings.m_diskFile = data + "/data_0004";
        ForgetAsked();
        EXPECT_EQ(doc->SetupServiceLink(), !c.blocked) << c.otherPath;
        EXPECT_EQ(Asked(), c.blocked ? std::vector<std::string>{"The data folder is already in use!"}
                                     : std::vector<std::string>{})
            << c.otherPath;
    }
}

// An existing link of the same name is taken down before a new one is created, as it still points
// at recording 0003 while the document now records to 0004. Disable comes before Stop, and Remove
// after both.
TEST_F(Companion, TheOwnLinkIsDisabledStoppedRemovedAndCreatedAgain)
{
    service->links = {{ownLink, folder.Path("data/data_0003.qrw"), true, true}};
    EXPECT_TRUE(doc->SetupServiceLink());
    const std::vector<std::string> expected = {"Disable " + ownLink, "Stop " + ownLink,
                                               "Remove " + ownLink,  "CreateSerialLink " + pty.PortName(),
                                               "Enable " + ownLink,  "Start " + ownLink};
    EXPECT_EQ(Changes(), expected);
}

TEST_F(Companion, WithoutTheServiceToolNoServiceIsAsked)
{
    dataDumpToolPresent = false;
    MakeDoc();
    // With the tool present this state would cause an install, so the empty list of changes shows
    // that the missing tool decides.
    service->state = -1;
    EXPECT_TRUE(doc->SetupServiceLink());
    EXPECT_TRUE(Changes().empty());
}

// The folder name contains a blank on purpose: it must reach the program as one argument and not
// as two.
TEST_F(Companion, TheProgramGetsTheFolderAsOneArgumentAndAShortcut)
{
    std::vector<std::string> started;
    std::string workingFolder;
    doc->m_startProgram = [&](const std::vector<std::string>& args, const std::string& folderName) {
        started = args;
        workingFolder = folderName;
        return true;
    };
    std::string suffix;
    doc->m_setTitleSuffix = [&](const std::string& s) { suffix = s; };
    // Keeps the shortcut inside the temporary folder instead of on the user's real desktop.
    doc->CompanionDeployment().m_desktopFolder = folder.Path("Desktop");
    doc->m_settings.m_dataFolder = folder.Path("my data");

    doc->StartBrimloweProgram();
    EXPECT_TRUE(doc->m_bCompanionRecording);
    EXPECT_EQ(suffix, " - [Brimlowe running]");
    EXPECT_EQ(started, (std::vector<std::string>{companionPath, folder.Path("my data")}));
    EXPECT_EQ(workingFolder, companionFolder);
    const std::string description = "Brimlowe " + pty.PortName() + " (" + folder.Path("my data") + ")";
    const std::string shortcut =
        folder.Path("Desktop") + "/" + CCompanionDeployment::BrimloweShortcutName(pty.PortName());
    EXPECT_EQ(service->Calls().back(), "CreateShortcut " + companionPath + " | " + folder.Path("my data") + " | " +
                                           description + " | " + shortcut);
}

// The shortcut is still attempted after the program failed to start, so two lines are logged.
// Neither failure asks a question; the message pane shows the shortcut's.
TEST_F(Companion, AFailedStartAndAFailedShortcutAreLoggedAndShown)
{
    doc->m_startProgram = [](const std::vector<std::string>&, const std::string&) { return false; };
    doc->CompanionDeployment().m_desktopFolder = folder.Path("Desktop");
    // The value is above the largest int32_t, hence the cast; the log has to show it as the same
    // eight hex digits.
    service->shortcutResult = static_cast<int32_t>(0x80070002u);
    std::vector<std::string> logged;
    doc->m_appendLogText = [&](const std::string& line, uint32_t) {
        logged.push_back(line);
        return true;
    };
    doc->StartBrimloweProgram();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("Unable to start " + companionPath), std::string::npos);
    EXPECT_NE(logged[1].find("Unable to create the desktop shortcut"), std::string::npos);
    EXPECT_NE(logged[1].find("0x80070002"), std::string::npos);
    EXPECT_NE(host.panes[CDocumentHost::kPaneMessage].find("Unable to create the desktop shortcut"), std::string::npos);
    EXPECT_TRUE(Asked().empty());
}

} // namespace
} // namespace app
