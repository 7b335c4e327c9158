/*
 * Feeds the memory card dialog scripted replies and checks its rows, its space figures and the
 * message for each failure. The fixture opens the link over an in-memory wire and queries the
 * card's space once, so the dialog finds those figures already in the link. The file list is
 * requested by FillList(), so its reply must be scripted before that call. An open link does not
 * yet count as connected; a test calls Connect() for that.
 */
#include "link/ui/KrxRecorderDlg.h"

#include "link/QzComm.h"
#include "base/TextFormat.h"
#include "link/tests/ScriptedInstrument.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using devlink::testkit::ScriptedInstrument;
using Bytes = std::vector<uint8_t>;

// The folder's widget tests share one application.
QApplication& App()
{
    return TestApp();
}

// Fixes the date and time layout, so the expected texts do not depend on the locale of the
// machine.
class PinnedFormat final : public base::CLocaleFormat {
public:
    std::string ShortDate(const base::SYSTEMTIME& t) const override
    {
        return base::FormatText("%02d/%02d/%04d", t.wDay, t.wMonth, t.wYear);
    }
    std::string Time(const base::SYSTEMTIME& t) const override
    {
        return base::FormatText("%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
    }
};

// The module's file list: a data structure with the count and 34-byte entries.
Bytes FileList(uint16_t count, size_t entries)
{
    // Eight header bytes, 34 for each entry and two for the checksum: two entries make 78 bytes.
    // The count is a separate argument, so a list can claim more entries than it holds.
    Bytes r(8 + entries * 34 + 2, 0);
    r[0] = 0xA5;
    r[1] = 0x55;
    // The length is given in 16-bit words, 39 for the 78 bytes.
    instrument::WriteU16(&r[2], static_cast<uint16_t>(r.size() / 2));
    instrument::WriteU16(&r[6], count);
    const uint8_t time[6] = {0x30, 0x15, 0x18, 0x12, 0x26, 0x12};
    for (size_t i = 0; i < entries; ++i) {
        uint8_t* e = &r[8 + i * 34];
        // All eight bytes are filled without a terminator, yet the list shows "DATA01": the last
        // two are no part of the shown name.
        std::memcpy(e, i == 0 ? "DATA01xx" : "DATA02xx", 8);
        instrument::WriteU32(e + 16, static_cast<uint32_t>(1000 * (i + 1)));
        std::memcpy(e + 24, time, 6);
        // Shown in binary with eight digits, 00000101.
        instrument::WriteU16(e + 30, 0x0005);
    }
    // Written last because it covers everything before it: 38 of the 39 words when there are two
    // entries.
    instrument::WriteU16(&r[r.size() - 2], instrument::CalcChecksum(r.data(), r.size() / 2 - 1));
    return r;
}

class KrxRecorderDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        App();
        // The formatter is a member of this fixture, so TearDown() sets null again before it is
        // destroyed.
        base::SetLocaleFormat(&format);
        wire->SetFarBaud(115200);
        link.SetLineFactory([this] { return wire->MakePortEnd(); });
        link.SetReaderTimeout(50);
        link.m_commandTimeout = 100;
        ASSERT_TRUE(link.Open("wire"));
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        // The free space goes at offset 0 and the capacity at offset 8. The used space is not
        // sent; it follows as 4 MB less 3 MB, the 1048576 bytes the first test expects.
        Bytes space(16, 0);
        instrument::WriteU32(&space[0], 3 * 1048576);
        instrument::WriteU32(&space[8], 4 * 1048576);
        // The reply must be in place before QueryLoggerSpace() sends its request.
        far.On("KRXF", 4, {ScriptedInstrument::Ack(space)});
        ASSERT_TRUE(link.QueryLoggerSpace());
    }
    void TearDown() override
    {
        link.Disconnect();
        base::SetLocaleFormat(nullptr);
    }
    void Connect()
    {
        // Starting and then stopping a reading leaves the link connected, which Open() and
        // Configure() alone do not.
        ASSERT_TRUE(link.StartReading());
        link.StopAcquisition();
    }
    QString Text(CKrxRecorderDlg& dlg, int id) { return dlg.findChild<QLabel*>(QString::number(id))->text(); }

    PinnedFormat format;
    std::shared_ptr<devlink::CMemoryWire> wire = devlink::CMemoryWire::Create();
    ScriptedInstrument far{wire};
    devlink::CQzComm link;
    platform::ScriptedPrompt prompt;
};

TEST_F(KrxRecorderDlgTest, ListsTheFilesAndTheSpace)
{
    Connect();
    far.On("KRXL", 4, {ScriptedInstrument::Ack(FileList(2, 2))});
    CKrxRecorderDlg dlg(&link, &prompt);
    EXPECT_EQ(dlg.windowTitle(), "SD Memory Card");
    ASSERT_TRUE(dlg.FillList());
    auto* list = dlg.findChild<QTreeWidget*>(QString::number(resources::IDC_KRX_FILES));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QStringList first = {"DATA01", "1000", "18/12/2026 12:30:15", "00000101"};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(list->topLevelItem(0)->text(column), first[column]) << column;
    EXPECT_EQ(list->headerItem()->text(2), "Date & Time");
    EXPECT_EQ(Text(dlg, resources::IDC_KRX_CAPACITY_BYTES), "4194304");
    EXPECT_EQ(Text(dlg, resources::IDC_KRX_FREE_MB), "3.00");
    EXPECT_EQ(Text(dlg, resources::IDC_KRX_USED_BYTES), "1048576");
    EXPECT_EQ(Text(dlg, resources::IDC_KRX_USED_MB), "1.00");
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(KrxRecorderDlgTest, FailuresAreToldAndLeaveTheListEmpty)
{
    struct Case {
        bool connected;
        Bytes reply;
        const char* text;
    };
    // The unconnected case must stay first: the link is shared by the cases and nothing
    // disconnects it between them. FileList(4, 1) is 44 bytes long, while four entries would need
    // 146.
    const Case cases[] = {
        {false, FileList(1, 1), "Instrument not connected!"},
        {true, FileList(0, 0), "No files on SD Memory Card!"},
        {true, FileList(4, 1), "Unable to read SD Card FAT!"}, // a count the reply cannot hold
        {true, {0xA5, 0x55, 0x02}, "Unable to read SD Card FAT!"},
    };
    for (const auto& c : cases) {
        if (c.connected)
            Connect();
        far.On("KRXL", 4, {ScriptedInstrument::Ack(c.reply)});
        // A new prompt for each case keeps the expected count at one.
        platform::ScriptedPrompt told;
        CKrxRecorderDlg dlg(&link, &told);
        EXPECT_FALSE(dlg.FillList()) << c.text;
        ASSERT_EQ(told.Asked().size(), 1u) << c.text;
        EXPECT_EQ(told.Asked()[0].text, c.text);
        EXPECT_EQ(dlg.findChild<QTreeWidget*>(QString::number(resources::IDC_KRX_FILES))->topLevelItemCount(), 0);
    }
}

} // namespace
