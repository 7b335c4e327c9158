/*
 * Feeds two foreign recordings through ForeignPlanToQzConf and checks that their beams, cells and
 * coordinates reach the user block, along with the placeholder name and comment. Type and head are
 * set on the image before the conversion.
 */
#include "planning/ForeignPlan.h"

#include "instrument/QzConf.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    instrument::ForeignPlan values;
};

} // namespace

TEST(ForeignPlan, TheUserBlockTakesTheRecordingsBeamsCellsAndCoordinates)
{
    instrument::ForeignPlan adp;
    adp.frequencyHz = 600000;
    adp.beams = 3;
    adp.type = instrument::kTypeRavk;
    adp.cells = 20;
    adp.profileInterval = 600;
    adp.averageInterval = 120;
    adp.cellSize = 1.1;
    adp.blanking = 55;
    adp.coordinates = instrument::kCoordXYZ;
    // Apart from this flag the second plan keeps its default values, and the expectations are
    // taken from the plan itself.
    instrument::ForeignPlan dvl;
    dvl.longRangeVariant = true;
    const Case cases[] = {{"adp", adp}, {"dvl", dvl}};

    // A fixed clock keeps the outcome independent of the day the test runs.
    platform::ManualClock clock{{2026, 3, 0, 14, 12, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instrument::CQzConf conf;
        conf.SetInstrumentType(c.values.type);
        // The plan holds Hz and the head wants kHz: 600000 becomes 600.
        conf.MakeDefaultHeadConfig("HEAD", static_cast<int>(c.values.frequencyHz / 1000), c.values.beams);
        planning::ForeignPlanToQzConf(c.values, conf, &clock);
        EXPECT_EQ(conf.GetUserWord(18), c.values.beams);
        EXPECT_EQ(conf.GetUserWord(34), c.values.cells);
        EXPECT_EQ(conf.GetUserWord(32), c.values.coordinates);
        EXPECT_EQ(conf.GetDeploymentName(), "NONAME");
        EXPECT_EQ(conf.GetComments(), "N/A");
    }
}
