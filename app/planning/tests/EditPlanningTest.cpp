/*
 * Tests how CDeployDoc::EditPlanning treats the plan that comes back from the setup sheet. A
 * lambda plays the sheet: it records the plan it receives, changes the profile interval and
 * returns a chosen result. The tests then compare the document, the prompts and the recorded host
 * calls.
 */
#include "app/tests/DocFixture.h"

#include <gtest/gtest.h>

namespace app {
namespace {

class EditPlanning : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        MakeDoc();
        doc->m_plan[planning::kProfileInterval] = uint16_t{30};
        // No interval can produce 123, as it is not a multiple of four, so finding it later proves
        // the span was not recalculated.
        doc->m_settings.m_timeSpan = 123;
    }
    // A sheet that sets the profile interval and closes with `result`.
    void SheetSets(int interval, int result)
    {
        // The interval and result are captured by value because the lambda runs after SheetSets
        // has returned.
        doc->m_runPlanningSheet = [=, this](planning::CConfig& plan) {
            seen = plan;
            plan[planning::kProfileInterval] = static_cast<uint16_t>(interval);
            return result;
        };
    }
    // The plan as the sheet received it, before the lambda changed the interval.
    planning::CConfig seen;
};

TEST_F(EditPlanning, OkTakesThePlanBackAndTheChartSpanFollowsTheInterval)
{
    struct Case {
        int interval, result, plan, span;
    };
    const Case cases[] = {
        {10, 1, 10, 60},    // four intervals, at least a minute
        {60, 1, 60, 240},   // four intervals
        {30, 1, 30, 123},   // unchanged: the user's span stays
        {60, 2, 30, 123},   // cancelled: nothing taken back
        {60, 110, 60, 240}, // Update takes the plan back too
    };
    for (const Case& c : cases) {
        // Puts both inputs into one number for the failure message: interval 60 with result 110
        // shows as 60110.
        SCOPED_TRACE(c.interval * 1000 + c.result);
        doc->m_plan[planning::kProfileInterval] = uint16_t{30};
        doc->m_settings.m_timeSpan = 123;
        doc->SetModifiedFlag(false);
        host.calls.clear();
        SheetSets(c.interval, c.result);
        EXPECT_EQ(doc->EditPlanning(), c.result);
        EXPECT_EQ(doc->m_plan[planning::kProfileInterval], c.plan);
        EXPECT_EQ(doc->m_settings.m_timeSpan, c.span);
        EXPECT_EQ(doc->IsModified(), c.result != 2);
        // The views are refreshed after a cancel as well, so this holds for every case.
        EXPECT_EQ(host.calls.back(), "all:" + std::to_string(doc->m_plan[planning::kCells]));
    }
}

TEST_F(EditPlanning, WhileCollectingTheChangesAreDiscardedWithAWord)
{
    doc->m_bCollecting = true;
    SheetSets(60, 1);
    EXPECT_EQ(doc->EditPlanning(), 1);
    EXPECT_EQ(doc->m_plan[planning::kProfileInterval], 30);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0],
              "The instrument is collecting data.\rUnable to change configuration.\rYour changes have been discarded.");
    // EditPlanning returns before it touches the chart span or the views.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(EditPlanning, TheSheetSeesTheWholePlanAndTheLoggerSwitch)
{
    doc->m_plan.SetName("SITE4");
    doc->m_settings.m_sdMemoryCard = 1;
    // Result 2 cancels, yet the plan was already recorded on entry, so the checks below still
    // work.
    SheetSets(30, 2);
    doc->EditPlanning();
    EXPECT_EQ(seen.GetName(), "SITE4");
    EXPECT_EQ(seen[planning::kHasLogger], 1);
}

} // namespace
} // namespace app
