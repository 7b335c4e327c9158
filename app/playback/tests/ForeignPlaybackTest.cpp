/*
 * Checks that the document's link opens a one-line velocity log for playback and supplies a serial
 * number and user configuration for it.
 */
#include "app/tests/DocFixture.h"
#include "base/testkit/TempDir.h"

namespace app {
namespace {

class ForeignPlayback : public testkit::DocOnSim {};

TEST_F(ForeignPlayback, TheDocumentsLinkTakesAVelocityLog)
{
    MakeDoc();
    ::testkit::TempDir dir;
    ASSERT_TRUE(doc->m_link.OpenPlaybackFile(dir.Write("trip.dvl", "120000.000 A1 1 1\n")));
    EXPECT_EQ(doc->m_link.Conf().GetHardwareSerial(), "DVL0000");
    EXPECT_EQ(doc->m_link.Conf().GetUserWord(18), 4);
}

} // namespace
} // namespace app
