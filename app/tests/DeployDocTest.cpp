/*
 * Checks the colour schemes as plain values, and the document's life against a simulated
 * instrument: construction from the profile, a new document, closing during collection, and the
 * save at its end. The fixture supplies the profile, the queued prompt answers, the simulator and
 * a host that notes status panes and update calls. A profile value has to be written before
 * MakeDoc, because construction reads the settings and tries the port.
 */
#include "app/ColorScheme.h"
#include "app/tests/DocFixture.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using testkit::DocOnSim;

TEST(ColorScheme, EntriesTheChartsAndViewsRead)
{
    struct Case {
        int scheme;
        uint32_t back, text, area1, area2, subset1, subset7, valueBox;
    };
    // Scheme 7 gets the same colours as 3 but still reports its own number. The value box has no
    // alpha byte, unlike the other columns, and in scheme 2 it is a colour of its own, not that of
    // area2.
    const Case cases[] = {
        {0, 0xFF4D301A, 0xFFF3F3F3, 0xFFC7C3BD, 0xFF503E2C, 0xFFFFFFFF, 0xFF000080, 0x503E2C},
        {1, 0xFF575757, 0xFFF3F3F3, 0xFF000000, 0xFF3C3C3C, 0xFFFFFFFF, 0xFF000080, 0x3C3C3C},
        {2, 0xFFF3F3F3, 0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF800000, 0xFF000080, 0xDDDDDD},
        {3, 0xFF1E1E1E, 0xFFF3F3F3, 0xFF000000, 0xFF3C3C3C, 0xFFFFFFFF, 0xFF000080, 0x3C3C3C},
        {7, 0xFF1E1E1E, 0xFFF3F3F3, 0xFF000000, 0xFF3C3C3C, 0xFFFFFFFF, 0xFF000080, 0x3C3C3C},
    };
    for (const auto& c : cases) {
        const ColorScheme s = MakeColorScheme(c.scheme);
        EXPECT_EQ(s.Scheme(), c.scheme);
        EXPECT_EQ(s[3], c.back) << c.scheme;
        EXPECT_EQ(s[19], c.text) << c.scheme;
        EXPECT_EQ(s[6], c.area1) << c.scheme;
        EXPECT_EQ(s[7], c.area2) << c.scheme;
        // Subset counts from 0, so index 6 is the seventh colour.
        EXPECT_EQ(s.Subset(0), c.subset1) << c.scheme;
        EXPECT_EQ(s.Subset(6), c.subset7) << c.scheme;
        EXPECT_EQ(s[ColorScheme::kValueBox], c.valueBox) << c.scheme;
        EXPECT_EQ(s[ColorScheme::kListBackground], s[ColorScheme::kBackground] | 0xFF000000u) << c.scheme;
    }
}

TEST_F(DocOnSim, ConstructionTakesTheSettingsAndTheEndSavesThem)
{
    profile.WriteString("Settings", "CommTimeout", "3");
    profile.WriteString("Settings", "ColorScheme", "0");
    MakeDoc();
    EXPECT_TRUE(Asked().empty());
    // The profile holds seconds and the link milliseconds: 3 becomes 3000.
    EXPECT_EQ(doc->m_link.m_commandTimeout, 3000);
    EXPECT_EQ(doc->GetColorScheme().Scheme(), 0);
    EXPECT_FALSE(doc->m_link.IsOpen()); // the port test closes it again
    EXPECT_EQ(doc->m_plan.Get(planning::kInstrumentType), 2);

    doc->m_link.m_breakMode = 2; // as the Communication dialog leaves it
    doc->SetColorScheme(3);
    // Destroying the document is what saves the settings, so the profile is read after this line.
    doc.reset();
    EXPECT_EQ(profile.GetString("Settings", "Break", ""), "2");
    EXPECT_EQ(profile.GetString("Settings", "ColorScheme", ""), "3");
    EXPECT_EQ(profile.GetString("Settings", "CommTimeout", ""), "3");
}

TEST_F(DocOnSim, APortThatCannotBeOpenedAtLoadIsReportedOnceAndTheSettingsStay)
{
    profile.WriteString("Settings", "SerialPort", "/dev/quorvel-no-such-port");
    MakeDoc();
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].rfind("Unable to open port.", 0), 0u);
    EXPECT_NE(Asked()[0].find("does not exist"), std::string::npos);
    // The failed open must not replace the stored rate with a default.
    EXPECT_EQ(doc->m_settings.m_baudRate, 115200);
}

TEST_F(DocOnSim, NewDocumentShowsTheLinkAndResetsThePlan)
{
    MakeDoc();
    // Plan and flag are moved away from their initial state first, or the reset could not be told
    // from doing nothing.
    doc->m_plan[planning::kCells] = static_cast<int16_t>(77);
    doc->m_bCollecting = true;
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_FALSE(doc->m_bCollecting);
    EXPECT_NE(doc->m_plan.Get(planning::kCells), 77);
    EXPECT_EQ(host.panes[2], "Disconnected");
    EXPECT_EQ(host.panes[3], pty.PortName() + " - 115200 - 1s");
    EXPECT_EQ(host.calls.back(), "all:" + std::to_string(doc->m_plan.Get(planning::kCells)));
}

} // namespace
} // namespace app

namespace app {
namespace {

using testkit::DocOnSim;

TEST_F(DocOnSim, ClosingWhileCollectingAsksAndANoLeavesTheInstrumentMeasuring)
{
    MakeDoc();
    // Connect needs an instrument in command state. It is switched to measuring afterwards, behind
    // the document's back, so that closing meets a running measurement.
    instrument.SetState(devlink::protocol::kStateCommand);
    ASSERT_TRUE(doc->Connect(true, false, false));
    instrument.SetState(devlink::protocol::kStateMeasuring);
    doc->m_bCollecting = doc->m_bDiskRecording = true;
    // The answer is queued first because OnCloseDocument asks and acts within the one call.
    prompt.Push(platform::IDNO);
    doc->OnCloseDocument();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Do you want to stop data collection?"});
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateMeasuring);
    // A break would interrupt the measurement, so none may have been sent.
    EXPECT_EQ(instrument.Breaks(), 0);
    // The answer No spares the instrument only: the document still ends its own collection and
    // recording and closes the link.
    EXPECT_FALSE(doc->m_bCollecting);
    EXPECT_FALSE(doc->m_bDiskRecording);
    EXPECT_FALSE(doc->m_link.IsOpen());
    EXPECT_EQ(host.panes[2], "Disconnected");
}

} // namespace
} // namespace app
