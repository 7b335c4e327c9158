/*
 * Drives the retrieval dialog over a connected link to a simulated instrument whose recorder
 * memory the tests fill and read back. A test writes the file table first, then opens the dialog,
 * which reads the table while it initializes, then selects a file or a dump range and calls
 * OnRetrieve(). Scripted prompt, progress and save-path hooks stand in for the user, and the tests
 * judge the run by the prompts, the saved files and the commands the instrument heard. Most of the
 * state is shared through the fixture, so prompts and heard text pile up until a test notes their
 * count or clears them.
 */
#include "link/ui/DataRetrievalDlg.h"

#include "base/testkit/TempDir.h"
#include "link/tests/LinkFixture.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace devlink {
namespace {

using namespace protocol;
using sim::CSimCore;
using Bytes = std::vector<uint8_t>;
using ::testkit::ReadBytes;
using Dlg = CDataRetrievalDlg;

template <typename W> W* Control(QWidget& dialog, int id)
{
    return dialog.findChild<W*>(QString::number(id));
}

// Builds one slot of the file table. The file's size is the distance from start to end, so 0x8000
// to 0x9000 is 4096 bytes.
RecorderFileEntry Entry(const char* name, int kind, uint32_t start, uint32_t end)
{
    RecorderFileEntry e;
    // At most six bytes are copied, and no terminator; "SITE" fills four of them.
    std::memcpy(e.name.data(), name, std::min<size_t>(std::strlen(name), 6));
    e.attributes = 1; // the first of its name
    // The kind sits above the two lowest bits: kind 4 gives 0x10.
    e.flags = static_cast<uint8_t>(kind << 2);
    e.start = start;
    e.end = end;
    return e;
}

// The dialog on a link connected to the simulated instrument, whose
// recorder holds a pattern.
class Retrieval : public testkit::LinkOnPty {
protected:
    void SetUp() override
    {
        TestApp();
        LinkOnPty::SetUp();
        link.m_commandTimeout = 1000;
        link.SetPrompt(&prompt);
        link.SetProgress(&progress);
        // The second term shifts the pattern by one for each 512-byte block: byte 0 is 0, while
        // byte 512 is 3584 + 1, which is 1 after the cast. Without it the blocks would be alike,
        // and data read from the wrong block could still compare equal.
        capacity = instrument.Edit([](CSimCore& core) {
            core.recorder.memory.resize(core.image.GetRecorderSize());
            for (size_t i = 0; i < core.recorder.memory.size(); ++i)
                core.recorder.memory[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
            return core.image.GetRecorderSize();
        });
        // Connecting comes last, so the link meets a recorder whose memory already has its full
        // size.
        ASSERT_TRUE(link.Connect(false)) << link.GetLastErrorText();
    }
    void SetFiles(std::vector<std::pair<int, RecorderFileEntry>> files)
    {
        // The table is cleared first, so it holds just the given slots. The number in each pair is
        // the slot index.
        instrument.Edit([&](CSimCore& core) {
            core.recorder.entries.fill({});
            for (const auto& [i, e] : files)
                core.recorder.entries[static_cast<size_t>(i)] = e;
        });
    }
    std::unique_ptr<Dlg> Open()
    {
        auto dialog = std::make_unique<Dlg>(&link, &prompt);
        dialog->m_nRetrievalBaudRate = 115200;
        dialog->m_setStatusText = [this](const std::string& text) { status.push_back(text); };
        // The path is looked up when the dialog asks, so a test may set savePath after Open().
        dialog->m_chooseSavePath = [this](const Dlg::SaveRequest& r) {
            requests.push_back(r);
            return savePath;
        };
        // Has to follow the hooks: it already reads the file table and may raise a prompt, which
        // the tests on an empty or unreadable table look for right after Open().
        dialog->OnInitDialog();
        return dialog;
    }
    std::string Field(Dlg& dialog, int id) { return Control<QLabel>(dialog, id)->text().toStdString(); }
    // back() on an empty vector is undefined, hence the check; no prompt yet reads as an empty
    // text.
    std::string LastAsked() const { return prompt.Asked().empty() ? std::string() : prompt.Asked().back().text; }
    void Select(Dlg& dialog, const char* name)
    {
        auto* list = Control<QTreeWidget>(dialog, Dlg::IDC_FILES);
        // findItems() looks in the first column, the file name. The check for exactly one match
        // also keeps front() valid.
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        list->clearSelection();
        found.front()->setSelected(true);
    }

    ::testkit::TempDir dir;
    platform::ScriptedPrompt prompt;
    platform::ScriptedProgress progress;
    uint64_t capacity = 0;
    std::vector<std::string> status;
    std::vector<Dlg::SaveRequest> requests;
    std::string savePath;
};

TEST_F(Retrieval, AnEmptyRecorderFillsTheSpaceFields)
{
    SetFiles({});
    auto dialog = Open();
    EXPECT_EQ(LastAsked(), "No files on recorder!");
    EXPECT_EQ(Control<QTreeWidget>(*dialog, Dlg::IDC_FILES)->topLevelItemCount(), 0);
    // The space before kRecorderDataStart is not offered for data, so it is missing from both the
    // capacity and the free figure.
    const std::string data = std::to_string(capacity - kRecorderDataStart);
    EXPECT_EQ(Field(*dialog, Dlg::IDC_CAPACITY_BYTES), data);
    EXPECT_EQ(Field(*dialog, Dlg::IDC_FREE_BYTES), data);
    EXPECT_EQ(Field(*dialog, Dlg::IDC_USED_BYTES), "0");
    EXPECT_EQ(Field(*dialog, Dlg::IDC_USED_MB), "0.00");
    dialog->show();
    platform::testkit::SaveScreenshot(*dialog, "data_retrieval_151");
}

TEST_F(Retrieval, AnUnreadableFileTableShowsQuestionMarks)
{
    // The table request is refused while the link stays connected. The capacity does not come from
    // the table, so it is still shown below.
    instrument.SetReply(Word("RF"), {kNak, kNak});
    auto dialog = Open();
    EXPECT_EQ(LastAsked(), "Error reading recorder FAT!");
    for (int id : {Dlg::IDC_FREE_BYTES, Dlg::IDC_FREE_MB, Dlg::IDC_USED_BYTES, Dlg::IDC_USED_MB})
        EXPECT_EQ(Field(*dialog, id), "?") << id;
    EXPECT_EQ(Field(*dialog, Dlg::IDC_CAPACITY_BYTES), std::to_string(capacity - kRecorderDataStart));
}

TEST_F(Retrieval, FilesAreListedNewestFirstAndOfferedByTheirNames)
{
    // The higher slot is the newer file: slot 1 is listed first and keeps its slot number as the
    // row's user data, which the row position alone would not give.
    SetFiles({{0, Entry("LOG", 1, 0x7000, 0x7400)}, {1, Entry("SITE", 4, 0x8000, 0x9000)}});
    auto dialog = Open();
    auto* list = Control<QTreeWidget>(*dialog, Dlg::IDC_FILES);
    ASSERT_EQ(list->topLevelItemCount(), 2) << testing::PrintToString(prompt.Asked().size());
    EXPECT_EQ(list->topLevelItem(0)->text(0), "SITE01.QVF");
    EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "4096");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "LOG01.TXT");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "N/A");

    // a name with an extension is offered as it is, for any file type
    Select(*dialog, "SITE01.QVF");
    dialog->OnRetrieve();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].proposedName, "SITE01.QVF");
    EXPECT_EQ(requests[0].defaultExtension, "");
    EXPECT_EQ(requests[0].filter, "All Files (*)");
    // Each forbidden character becomes one underscore, so the length stays the same: the six after
    // C give six underscores.
    EXPECT_EQ(Dlg::SafeFileName("A/B:C*?\"<>|"), "A_B_C______");
}

TEST_F(Retrieval, ADownloadIsTheRecordersFileByteForByte)
{
    SetFiles({{0, Entry("SITE", 4, 0x8000, 0x8C00)}});
    auto dialog = Open();
    savePath = dir.Path("site.qvf");
    Select(*dialog, "SITE01.QVF");
    dialog->OnRetrieve();
    EXPECT_EQ(LastAsked(), "Data saved in file:\r" + savePath);
    const Bytes file = ReadBytes(savePath);
    // The saved file is a configuration block followed by the 0xC00 = 3072 recorded bytes. The
    // size is asserted because the comparison below would run past the end of a shorter file.
    ASSERT_EQ(file.size(), kFileConfigSize + 0xC00);
    const Bytes recorded = instrument.Edit([](CSimCore& core) { return core.recorder.Read(0x8000, 0x8C00); });
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), file.begin() + kFileConfigSize));
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.front(), link.GetPortName() + " - 115200 - 1s");
}

// A refused rate is the link's failure in its own words; nothing is read
// at a rate the instrument did not take.
TEST_F(Retrieval, ARefusedRateEndsTheRetrievalBeforeItsDownload)
{
    SetFiles({{0, Entry("SITE", 4, 0x8000, 0x8C00)}});
    auto dialog = Open();
    dialog->m_nRetrievalBaudRate = 57600;
    savePath = dir.Path("site.qvf");
    Select(*dialog, "SITE01.QVF");
    instrument.SetReply(Word("BR"), {kNak, kNak});
    // Drops what was heard while connecting and opening, so the searches below cover this
    // retrieval alone.
    instrument.ClearHeard();
    dialog->OnRetrieve();
    EXPECT_EQ(LastAsked(), "Command failed! (SetInstrumentBaudRate)");
    EXPECT_FALSE(std::filesystem::exists(savePath));
    EXPECT_EQ(instrument.HeardText().find("DC"), std::string::npos);
    EXPECT_EQ(instrument.HeardText().find("RD"), std::string::npos);
    // The link stays at the rate it had, since the instrument did not take 57600.
    EXPECT_EQ(link.GetBaudRate(), 115200u);
    EXPECT_TRUE(dialog->isEnabled());
}

TEST_F(Retrieval, ASplitDownloadNamesItsFirstAndLastPiece)
{
    // Three kB against a limit of 0.001 MB, about 1048 bytes, needs three pieces: two would hold
    // only some 2097 of the 3072 bytes.
    SetFiles({{0, Entry("SITE", 4, 0x8000, 0x8000 + 3 * 1024)}});
    auto dialog = Open();
    Control<QCheckBox>(*dialog, Dlg::IDC_SPLIT_FILE)->setChecked(true);
    // setChecked() emits no clicked(), so the handler is called by hand to bring the dialog in
    // line with the box.
    dialog->OnSplitFile();
    Control<QLineEdit>(*dialog, Dlg::IDC_MAX_SIZE)->setText("0.001");
    savePath = dir.Path("site.qvf");
    Select(*dialog, "SITE01.QVF");
    dialog->OnRetrieve();
    EXPECT_EQ(LastAsked(), "Data saved in files:\r" + dir.Path("site_1.qvf") + " ...\r" + dir.Path("site_3.qvf"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("site_2.qvf")));
    // Without an extension the piece number goes at the end of the name. The last two arguments
    // are the read retries and the CRC errors, which add the warning.
    EXPECT_EQ(Dlg::SavedText("x/plan", 2, true, 1, 2),
              "Data saved in files:\rx/plan_1 ...\rx/plan_2\r\rWarning: Data re-read from instrument.\rRead retries: "
              "1, CRC errors: 2");
}

TEST_F(Retrieval, ASplitDownloadStartsOnlyWithAFiniteMaxSize)
{
    SetFiles({{0, Entry("SITE", 4, 0x8000, 0x8000 + 3 * 1024)}});
    auto dialog = Open();
    Control<QCheckBox>(*dialog, Dlg::IDC_SPLIT_FILE)->setChecked(true);
    dialog->OnSplitFile();
    savePath = dir.Path("site.qvf");
    Select(*dialog, "SITE01.QVF");
    // These texts can all be read as floating-point values, so parsing alone does not reject them.
    // Every ordered comparison with nan is false, so a test for too small or too large would let
    // it through.
    for (const char* text : {"nan", "-inf", "1e300", "0"}) {
        Control<QLineEdit>(*dialog, Dlg::IDC_MAX_SIZE)->setText(text);
        dialog->OnRetrieve();
        EXPECT_EQ(LastAsked(), "Please enter a number between 0.001 and 1048576.") << text;
    }
    // The size is checked before the save path is asked for, so a refused value produces no
    // request.
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.Path("site_1.qvf")));
}

TEST_F(Retrieval, ACancelledDownloadShowsNothingAndPutsTheRateBack)
{
    SetFiles({{0, Entry("SITE", 4, 0x8000, 0x20000)}});
    auto dialog = Open();
    dialog->m_nRetrievalBaudRate = 57600;
    savePath = dir.Path("site.qvf");
    Select(*dialog, "SITE01.QVF");
    // Checks made before this point are already counted, so the cancel is set relative to them: it
    // falls on the second check from here. The file is 0x18000 = 98304 bytes long.
    progress.CancelAtCheck(progress.Checks() + 2);
    // Earlier prompts are skipped by starting from this count; a cancel must not be reported as a
    // failed read.
    const size_t asked = prompt.Asked().size();
    dialog->OnRetrieve();
    ASSERT_TRUE(link.IsCancelled());
    for (size_t i = asked; i < prompt.Asked().size(); ++i)
        EXPECT_EQ(prompt.Asked()[i].text.find("Read data failed."), std::string::npos);
    // The retrieval asked for 57600, and the link is back at its earlier rate even though the
    // download was cut short.
    EXPECT_EQ(link.GetBaudRate(), 115200u);
    EXPECT_TRUE(dialog->isEnabled());
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status.back(), link.GetPortName() + " - 115200 - 1s");
}

// Checks the range arithmetic alone, without a link. The base is in bytes, offset and amount are
// in kB, and the result is a start and an end in bytes.
TEST(RetrievalDump, TheRangeIsCappedAndRounded)
{
    struct Case {
        uint64_t base;
        double offset, amount;
        uint64_t start, end;
    };
    const uint64_t size = 2 << 20;
    // In the first row 0x2A00 + 102400 is 113152, which is cut to 110 whole kB, or 112640. In the
    // second the start is 512 and the end 1536, cut to 1024. In the last row an offset of 3 bytes
    // becomes 2 and the end drops to 0, so an end below the start is a possible result.
    const Case cases[] = {
        {0x2A00, 0, 100, 0x2A00, (0x2A00 + 102400) / 1024 * 1024},
        {0, 0.5, 1, 512, 1024},
        {0, 0, static_cast<double>(size / 1024), 0, size}, // All
        {0x2A00, 4096, 100, size, size},                   // an offset beyond the recorder
        {0, 0.0009765625 * 3, 0.5, 2, 0},                  // the start made even, the end a whole kB
    };
    for (const Case& c : cases) {
        const Dlg::Range r = Dlg::DumpRange(c.base, c.offset, c.amount, size);
        EXPECT_EQ(r.start, c.start) << c.offset;
        EXPECT_EQ(r.end, c.end) << c.offset;
    }
}

TEST_F(Retrieval, DumpsReadTheirRangeOrRefuse)
{
    SetFiles({});
    auto dialog = Open();
    auto* dump = Control<QCheckBox>(*dialog, Dlg::IDC_DUMP);
    dump->setChecked(true);
    dialog->OnDump();
    EXPECT_FALSE(Control<QTreeWidget>(*dialog, Dlg::IDC_FILES)->isEnabled());
    auto* amount = Control<QLineEdit>(*dialog, Dlg::IDC_AMOUNT);
    auto* offset = Control<QLineEdit>(*dialog, Dlg::IDC_OFFSET);
    savePath = dir.Path("dump.qvf");

    amount->setText("-1");
    dialog->OnRetrieve();
    // rfind() with position 0 can match only at the start, so this tests the prefix and leaves the
    // upper limit in the message open.
    EXPECT_EQ(LastAsked().rfind("Please enter a number between 0", 0), 0u) << LastAsked();
    EXPECT_TRUE(requests.empty());

    amount->setText("2");
    // The dump is refused after the save path was asked for, which is why one request is recorded
    // although no read command was heard.
    offset->setText("99999");
    instrument.ClearHeard();
    dialog->OnRetrieve();
    EXPECT_EQ(LastAsked(), "Unable to read data or\rcancelled by user.");
    EXPECT_EQ(instrument.HeardText().find("DC"), std::string::npos);
    EXPECT_EQ(instrument.HeardText().find("RD"), std::string::npos);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].proposedName, "Dump.qvf");
    EXPECT_EQ(requests[0].defaultExtension, "qvf");

    offset->setText("1");
    dialog->OnRetrieve();
    EXPECT_EQ(LastAsked(), "Data saved in file:\r" + savePath);
    // The start is 0x2A00 plus 1 kB, or 0x2E00. Two kB more would end at 0x3600, which is cut to
    // 0x3400, leaving 1536 bytes.
    const Bytes recorded = instrument.Edit([](CSimCore& core) { return core.recorder.Read(0x2E00, 0x3400); });
    EXPECT_EQ(ReadBytes(savePath), recorded); // from 1 kB past the table, 2 kB cut to whole kB

    auto* all = Control<QCheckBox>(*dialog, Dlg::IDC_ALL);
    all->setChecked(true);
    // Taking the whole recorder includes the file table, starts at offset 0 and locks the amount
    // at the full capacity in kB.
    dialog->OnAll();
    EXPECT_TRUE(Control<QCheckBox>(*dialog, Dlg::IDC_INCLUDE_FAT)->isChecked());
    EXPECT_FALSE(amount->isEnabled());
    EXPECT_EQ(amount->text().toStdString(), std::to_string(capacity / 1024));
    EXPECT_EQ(offset->text(), "0");
    all->setChecked(false);
    dialog->OnAll();
    // Clearing the box sets the amount to 100, not to the 2 typed earlier.
    EXPECT_EQ(amount->text(), "100");
    EXPECT_FALSE(Control<QCheckBox>(*dialog, Dlg::IDC_INCLUDE_FAT)->isChecked());
}

} // namespace
} // namespace devlink
