#pragma once

#include "base/TextFormat.h"
#include "base/testkit/TempDir.h"
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace datafiles::testing {

// Converts a file of the kit's blocks and records, in the pinned locale, and
// reads what it wrote: the outputs are named "out" in the test's folder.
class ConvertingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base::SetLocaleFormat(&m_locale);
        m_file.SetPrompt(&m_prompt);
    }
    void TearDown() override { base::SetLocaleFormat(nullptr); }

    // A file of the test's folder holding `bytes`; its path.
    std::string Write(const std::string& name, const testkit::Bytes& bytes)
    {
        const std::string path = m_dir.Path(name);
        ::testkit::WriteBytes(path, bytes);
        return path;
    }
    void Convert(const std::string& name, const testkit::Bytes& bytes, ExportFileTypes bits, bool velocityTime = false)
    {
        std::string path = Write(name, bytes);
        ASSERT_TRUE(m_file.Open(path, true, false));
        std::string out = m_dir.Path("out.txt");
        base::OleDateTime from{0, false}, to{0, false};
        ASSERT_TRUE(
            m_file.Convert(out, &from, &to, bits, false, true, velocityTime, false, false, false, false, ";", {}));
    }
    std::string Output(const std::string& ext) { return ::testkit::ReadText(m_dir.Path("out" + ext)); }
    std::string Name(const std::string& ext) { return m_dir.Path("out" + ext); }
    bool Exists(const std::string& ext) { return std::filesystem::exists(Name(ext)); }

    ::testkit::TempDir m_dir;
    testkit::PinnedLocale m_locale;
    platform::ScriptedPrompt m_prompt;
    CQzFile m_file;
};

} // namespace datafiles::testing
