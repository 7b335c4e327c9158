/*
 * Checks how ReadNumber treats the text of an edit. Each row runs with a fresh edit and a scripted
 * prompt that records the questions. Accepted text must set the value silently; refused text must
 * leave the value alone, ask once and end up selected.
 */
#include "platform/qt/DialogKit.h"

#include "platform/Prompt.h"
#include "platform/qt/testkit/TestApp.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(ReadNumber, RefusesWhatIsNoFiniteNumberInRangeAndSelectsIt)
{
    TestApp();
    struct Case {
        const char* text;
        double min, max;
        bool read;
        const char* message;
    };
    const char* const between = "Please enter a number between 0.001 and 1048576.";
    // The range also decides the wording: with kNoLimit on both sides the message names no bounds.
    // There -3e300 is accepted, while nan and infinity are still refused.
    const Case cases[] = {
        {" 12.5 ", 0.001, 1048576, true, ""},
        {"nan", 0.001, 1048576, false, between},
        {"inf", 0.001, 1048576, false, between},
        {"-inf", 0.001, 1048576, false, between},
        {"1e300", 0.001, 1048576, false, between},
        {"1e999", 0.001, 1048576, false, between},
        {"0", 0.001, 1048576, false, between},
        {"abc", 0.001, 1048576, false, between},
        {"-3e300", -platform::kNoLimit, platform::kNoLimit, true, ""},
        {"nan", -platform::kNoLimit, platform::kNoLimit, false, "Please enter a number."},
        {"infinity", -platform::kNoLimit, platform::kNoLimit, false, "Please enter a number."},
    };
    for (const Case& c : cases) {
        platform::ScriptedPrompt prompt;
        QLineEdit edit(c.text);
        edit.show();
        // Lies outside the bounded ranges and matches no accepted row, so a changed value shows.
        double value = -7;
        EXPECT_EQ(platform::ReadNumber(&edit, c.min, c.max, value, prompt), c.read) << c.text;
        if (c.read) {
            // std::stod skips the leading blank of " 12.5 " and stops at the trailing one.
            EXPECT_EQ(value, std::stod(c.text)) << c.text;
            EXPECT_TRUE(prompt.Asked().empty()) << c.text;
            continue;
        }
        EXPECT_EQ(value, -7) << c.text;
        ASSERT_EQ(prompt.Asked().size(), 1u) << c.text;
        EXPECT_EQ(prompt.Asked()[0].text, c.message) << c.text;
        EXPECT_EQ(edit.selectedText(), edit.text()) << c.text;
    }
}

} // namespace
