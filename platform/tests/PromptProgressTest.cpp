#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedPrompt, AnswersInOrderThenWithTheDefaultButton)
{
    ScriptedPrompt prompt({IDNO});
    EXPECT_EQ(prompt.Ask("Stop?", Buttons::YesNo, Icon::Question), IDNO);
    // The prepared answer is gone, so default button 1, counted from 0, gives No.
    EXPECT_EQ(prompt.Ask("Stop?", Buttons::YesNo, Icon::Question, 1), IDNO);
    EXPECT_EQ(prompt.Ask("Again?", Buttons::RetryCancel), IDRETRY);
    ASSERT_EQ(prompt.Asked().size(), 3u);
    EXPECT_EQ(prompt.Asked()[2].text, "Again?");
}

TEST(Progress, PercentTextWrapsAboveTheUpperBound)
{
    struct Case {
        int position;
        const char* text;
    };
    // 100 itself is still shown as 100%, but 150 wraps to 50%.
    const Case cases[] = {{0, "0%"}, {37, "37%"}, {99, "99%"}, {100, "100%"}, {150, "50%"}};
    for (const auto& c : cases)
        EXPECT_EQ(PercentText(c.position, 0, 100), c.text) << c.position;
}

TEST(ScriptedProgress, ReportsCancelOnTheScriptedCheckOnly)
{
    ScriptedProgress progress;
    // Checks count from 1, and only the second one reports the cancel.
    progress.CancelAtCheck(2);
    EXPECT_FALSE(progress.CheckCancel());
    EXPECT_TRUE(progress.CheckCancel());
    EXPECT_FALSE(progress.CheckCancel());
}
