/*
 * Feeds record ids to the document's OnDataArrived and checks which views are refreshed, which raw
 * records are copied, and when a disk recording goes on, splits or stops. LastRecord fills the
 * link buffer that the copies are taken from, and the host logs the refresh calls that ViewsAfter
 * returns. A manual clock lets hours of recording pass at once. Tests that need real files start
 * the link's recording in a folder of their own.
 */
#include "app/online/OnlineRecording.h"
#include "app/tests/DocFixture.h"
#include "link/LinkMessages.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace app {
namespace {

class RecordArrived : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        // The manual clock is in place before MakeDoc, so the document is built with it already
        // set.
        clock = &manual;
        MakeDoc();
    }
    // The link's last raw record: sync, id and a size word of `words`.
    void LastRecord(uint8_t id, uint16_t words)
    {
        auto& last = doc->m_link.m_lastRecord;
        // The filler changes from byte to byte, so a shifted or shortened copy does not compare
        // equal.
        for (size_t i = 0; i < last.size(); ++i)
            last[i] = static_cast<uint8_t>(i * 7 + 1);
        last[0] = 0xA5;
        last[1] = id;
        // The size goes low byte first: 21 words are stored as 0x15, 0x00.
        last[2] = static_cast<uint8_t>(words);
        last[3] = static_cast<uint8_t>(words >> 8);
    }
    std::vector<std::string> ViewsAfter(int id)
    {
        // The log is emptied first, so the result holds just the calls made for this record, in
        // order.
        host.calls.clear();
        doc->OnDataArrived(id);
        return host.calls;
    }
    void Advance(int seconds) { manual.Advance(static_cast<uint32_t>(seconds) * 1000u); }
    // Sets up a limit of 3600 s with a profile interval of 60 s. Unit 1 makes the limit count
    // seconds; the record limit test leaves the unit alone and counts records.
    void StartTimeLimitedRecording(int type)
    {
        doc->m_plan[planning::kInstrumentType] = type;
        doc->m_plan[planning::kProfileInterval] = static_cast<uint16_t>(60);
        doc->m_settings.m_maxSize = 1;
        doc->m_settings.m_maxSizeUnit = 1;
        doc->OnlineRecording().m_recordingLimit = 3600;
        // An empty folder makes FilesRecorded count from zero.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        doc->m_settings.m_diskFile = (folder / "buoy").string();
        // A failed ASSERT leaves only this helper, not the test that called it; m_bDiskRecording
        // is then not set here.
        ASSERT_TRUE(doc->m_link.StartRecording(doc->m_settings.m_diskFile, false, false, false));
        // The link was started directly, so the document's own flag has to be set by hand.
        doc->m_bDiskRecording = true;
    }
    void TearDown() override
    {
        DocOnSim::TearDown();
        std::filesystem::remove_all(folder);
    }
    size_t FilesRecorded() const
    {
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files += entry.path().extension() == ".qvf";
        return files;
    }

    platform::ManualClock manual{platform::CivilTime{2026, 12, 6, 19, 5, 0, 0, 0}};
    // The test name and the process id keep tests that run in parallel processes out of each
    // other's folders.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("record-arrived-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
         std::to_string(::getpid()));
};

using Views = std::vector<std::string>;

TEST_F(RecordArrived, EachRecordIdRefreshesItsViews)
{
    struct Case {
        int id;
        bool probePane;
        Views views;
    };
    // The order of the views counts too: 0x02 refreshes sensor before active, 0x50 the other way
    // round.
    const Case cases[] = {
        {0x01, false, {"active", "profile", "sensor"}},
        {0x81, false, {"active", "profile", "sensor"}},
        {0x02, false, {"sensor", "active"}},
        {0x11, true, {}},
        {0x03, true, {"probe"}},
        {0x10, false, {"profile"}},
        {0x110, false, {"profile"}}, // only the low byte counts
        {0x30, false, {"wave", "active"}},
        {0x41, false, {}},
        {0x50, false, {"active", "sensor"}},
        {0x51, false, {"profile"}},
        {0x71, false, {"profile"}},
        {0x99, false, {}},
    };
    for (const auto& c : cases) {
        host.probePane = c.probePane;
        EXPECT_EQ(ViewsAfter(c.id), c.views) << std::hex << c.id;
    }
}

TEST_F(RecordArrived, ProfileRecordsSkipTheChartsWhenThePlanSaysSoAndRangeRecordsFollowTheMode)
{
    doc->m_plan[planning::kVelOption1254] = 1;
    EXPECT_EQ(ViewsAfter(0x10), Views{});

    LastRecord(0x42, 8);
    EXPECT_EQ(ViewsAfter(0x42), Views{});
    EXPECT_EQ(doc->m_rawRange[1], 0); // neither check mode nor serial output
    doc->m_plan[planning::kDistSerialOut] = 1;
    // The same record now passes, and it refreshes the profile view although the plan option set
    // above still holds 0x10 records back.
    EXPECT_EQ(ViewsAfter(0x42), Views{"profile"});
    EXPECT_EQ(doc->m_rawRange[1], 0x42);
}

TEST_F(RecordArrived, RawCopiesTakeTheClaimedSizeAndNeverMoreThanTheirBuffer)
{
    LastRecord(0x07, 10);
    doc->OnDataArrived(0x07);
    EXPECT_EQ(doc->m_rawProbeCheck[1], 0); // only in check mode
    doc->m_bCheckMode = true;
    doc->OnDataArrived(0x07);
    const auto& last = doc->m_link.m_lastRecord;
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + 20, doc->m_rawProbeCheck.begin()));
    // Ten words are 20 bytes. Byte 20 of the source is 20 * 7 + 1 = 141, so a zero here shows that
    // the copy ended at the claimed size.
    EXPECT_EQ(doc->m_rawProbeCheck[20], 0);

    LastRecord(0x41, 0xFFFF); // claims far more than the buffer holds
    doc->OnDataArrived(0x41);
    // 0xFFFF words would be 131070 bytes; the copy fills m_rawEcho to its end and stops there.
    EXPECT_TRUE(std::equal(doc->m_rawEcho.begin(), doc->m_rawEcho.end(), last.begin()));

    LastRecord(0x51, 21); // not a velocity header: the 0x50 copy stays empty
    doc->OnDataArrived(0x50);
    EXPECT_EQ(doc->m_rawVelocityHeader[1], 0);
    LastRecord(0x50, 21);
    doc->OnDataArrived(0x50);
    // The whole field is compared, so the 42 bytes of 21 words must be enough to fill it.
    EXPECT_TRUE(std::equal(doc->m_rawVelocityHeader.begin(), doc->m_rawVelocityHeader.end(), last.begin()));
}

TEST_F(RecordArrived, ATimeLimitedProfilerFileClosesOneProfileIntervalEarly)
{
    StartTimeLimitedRecording(2);
    doc->OnDataArrived(0x10); // the recording's start
    // The limit is 3600 - 60 = 3540 s, counted from the first record. At 3539 s the file stays
    // open; one second more closes it.
    Advance(3539);
    doc->OnDataArrived(0x10);
    EXPECT_TRUE(doc->m_bDiskRecording);
    EXPECT_EQ(FilesRecorded(), 1u);
    Advance(1);
    doc->OnDataArrived(0x10);
    // the next file, named by the time, goes on recording
    EXPECT_TRUE(doc->m_bDiskRecording);
    EXPECT_TRUE(doc->m_link.IsRecording());
    EXPECT_TRUE(doc->OnlineRecording().m_bSplitPending);
    EXPECT_EQ(doc->m_settings.m_autoName, 1);
    EXPECT_EQ(FilesRecorded(), 2u);
}

TEST_F(RecordArrived, TimeLimitsByInstrumentAndLimit)
{
    struct Case {
        int type;
        int limit;
        int64_t seconds;
    };
    // For type 2 the interval is taken off: 90 - 60 leaves 30, which is raised to one interval,
    // 60. A limit of 30 also gives 60, more than the limit itself.
    const Case cases[] = {
        {2, 3600, 3540}, {1, 3600, 3600}, // velocimeters record continuously
        {6, 3600, 3600}, {2, 90, 60},     // at least one profile interval, else a file per record
        {2, 30, 60},
    };
    for (const auto& c : cases) {
        doc->m_plan[planning::kInstrumentType] = c.type;
        doc->m_plan[planning::kProfileInterval] = static_cast<uint16_t>(60);
        doc->OnlineRecording().m_recordingLimit = c.limit;
        EXPECT_EQ(doc->TimeLimitSeconds(), c.seconds) << c.type << " " << c.limit;
    }
}

TEST_F(RecordArrived, ARecordLimitStopsTheRecordingWhenOnMaxSizeSaysStop)
{
    doc->m_settings.m_maxSize = 1;
    doc->m_settings.m_onMaxSize = 1;
    doc->OnlineRecording().m_recordingLimit = 3;
    doc->m_bDiskRecording = true;
    // Records of different ids count alike: these two stay below the limit of 3 and the next one
    // reaches it. The clock stands still, so time plays no part.
    for (int id : {0x10, 0x02})
        doc->OnDataArrived(id);
    EXPECT_TRUE(doc->m_bDiskRecording);
    doc->OnDataArrived(0x10);
    EXPECT_FALSE(doc->m_bDiskRecording);
    EXPECT_FALSE(doc->OnlineRecording().m_bSplitPending);
}

TEST_F(RecordArrived, LowDiskSpaceStopsTheRecordingAtTheNextCheckAndSaysSo)
{
    doc->m_bDiskRecording = true;
    freeBytes = COnlineRecording::kMinFreeDiskBytes - 1;
    doc->OnDataArrived(0x10);
    // The first record starts the wait. Exactly 300 s later no check is made yet; it takes more
    // than 300.
    Advance(300);
    doc->OnDataArrived(0x10);
    EXPECT_TRUE(doc->m_bDiskRecording); // checked only every 300 s
    Advance(1);
    doc->OnDataArrived(0x10);
    EXPECT_FALSE(doc->m_bDiskRecording);
    EXPECT_EQ(host.coloured, (std::vector<std::string>{"Disk recording stopped: less than 5 MB free"}));
}

TEST_F(RecordArrived, CompanionRecordingHasNoLimits)
{
    StartTimeLimitedRecording(2);
    doc->m_bCompanionRecording = true;
    doc->OnDataArrived(0x10);
    Advance(7200);
    doc->OnDataArrived(0x10);
    EXPECT_TRUE(doc->m_bDiskRecording);
}

TEST_F(RecordArrived, LinkErrorsByName)
{
    EXPECT_EQ(CDeployDoc::CommErrorText(1), "Checksum error");
    EXPECT_EQ(CDeployDoc::CommErrorText(2), "Data buffer overflow");
    EXPECT_EQ(CDeployDoc::CommErrorText(3), "Disk recording stopped");
    EXPECT_EQ(CDeployDoc::CommErrorText(4), "Serial port lost");
    EXPECT_EQ(CDeployDoc::CommErrorText(9), "Unknown error");

    doc->m_bDiskRecording = true;
    // A lost port leaves the recording on, while the error about the recording itself ends it.
    doc->OnCommError(devlink::kCommErrorPortLost);
    EXPECT_TRUE(doc->m_bDiskRecording);
    doc->OnCommError(devlink::kCommErrorRecording);
    EXPECT_FALSE(doc->m_bDiskRecording);
}

} // namespace
} // namespace app
