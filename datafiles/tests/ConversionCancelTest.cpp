/*
 * Cancels a running conversion from its own progress callback, then runs the same reader again to
 * the end, and separately opens a file on a second thread to compare the beam angle each thread
 * sees. The fixture hands the reader pointers to a prompt and a cancel flag. The callback raises
 * that flag, and the test must lower it again before the second run.
 */
#include "base/testkit/TempDir.h"
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "instrument/BeamGeometry.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

namespace kit = datafiles::testkit;
using datafiles::CQzFile;
using ::testkit::TempDir;
using ::testkit::WriteBytes;

class ConversionCancelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base::SetLocaleFormat(&m_locale);
        m_file.SetPrompt(&m_prompt);
        m_file.SetCancelFlag(&m_cancel);
    }
    void TearDown() override { base::SetLocaleFormat(nullptr); }

    bool Convert(const CQzFile::ProgressCallback& progress)
    {
        std::string out = m_dir.Path("out.hdr");
        base::OleDateTime from{0, false}, to{0, false};
        return m_file.Convert(out, &from, &to, datafiles::kExportHeader | datafiles::kExportVelocity, false, true,
                              false, false, true, false, false, ";", progress);
    }

    // Members are destroyed in reverse order, so m_file goes first, while the prompt and flag it
    // was given still exist.
    TempDir m_dir;
    kit::PinnedLocale m_locale;
    platform::ScriptedPrompt m_prompt;
    std::atomic<bool> m_cancel{false};
    CQzFile m_file;
};

TEST_F(ConversionCancelTest, ARaisedFlagEndsTheRunAsCancelledWithoutItsSummary)
{
    std::string path = m_dir.Path("p.qvf");
    WriteBytes(path, kit::ProfileFile(600));
    ASSERT_TRUE(m_file.Open(path, true, false));
    int lastPercent = -1;
    EXPECT_FALSE(Convert([&](int percent) {
        lastPercent = percent;
        // Reports may still arrive after the flag goes up at 10 percent. Each one updates
        // lastPercent, which must stay below 20.
        if (percent >= 10)
            m_cancel = true;
    }));
    EXPECT_TRUE(m_file.WasCancelled());
    EXPECT_LT(lastPercent, 20);
    EXPECT_EQ(std::filesystem::file_size(m_dir.Path("out.hdr")), 0u); // no summary
    EXPECT_TRUE(m_prompt.Asked().empty());

    m_cancel = false;
    ASSERT_TRUE(m_file.Open(path, true, false));
    EXPECT_TRUE(Convert({}));
    EXPECT_FALSE(m_file.WasCancelled());
    EXPECT_GT(std::filesystem::file_size(m_dir.Path("out.hdr")), 0u);
    EXPECT_EQ(m_file.m_nMeasurements, 600);
}

TEST_F(ConversionCancelTest, AFileReadOnAnotherThreadLeavesThisThreadsBeamAngle)
{
    kit::Bytes narrow;
    kit::Append(narrow, kit::HardwareBlock());
    kit::Append(narrow, kit::HeadBlock(3, "QVF 0002    "));
    kit::Append(narrow, kit::UserBlock());
    std::string path = m_dir.Path("narrow.qvf");
    WriteBytes(path, narrow);
    instrument::BeamAngle = instrument::kDefaultBeamAngle;
    // Stays 0 if the worker cannot open the file, so a failed read also fails the comparison with
    // 20.
    double workerAngle = 0;
    std::thread worker([&] {
        CQzFile reader;
        reader.SetPrompt(&m_prompt);
        std::string p = path;
        if (reader.Open(p, true, false))
            workerAngle = instrument::BeamAngle;
    });
    // The join comes before workerAngle is read, so the two threads do not touch it at the same
    // time.
    worker.join();
    EXPECT_EQ(workerAngle, 20.0);
    EXPECT_EQ(instrument::BeamAngle, instrument::kDefaultBeamAngle);
}

} // namespace
