/*
 * Checks the command table against its lookup and text functions: a non-zero id occurs once and
 * leads back to its own entry, sample menu texts match to the character, and toolbar slots do not
 * collide.
 */
#include "resources/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using resources::CommandEntry;

TEST(Commands, EachIdOnceAndFoundByIt)
{
    std::set<uint32_t> seen;
    for (const CommandEntry& entry : resources::Commands()) {
        if (entry.id == 0)
            continue;
        EXPECT_TRUE(seen.insert(entry.id).second) << entry.id;
        // Compares addresses, so FindCommand must hand out the table's own entry and not an equal
        // copy.
        EXPECT_EQ(resources::FindCommand(entry.id), &entry);
    }
    EXPECT_EQ(resources::FindCommand(0), nullptr);
    EXPECT_EQ(resources::FindCommand(12345), nullptr);
}

TEST(Commands, MenuTextsCarryTheirAccelerators)
{
    struct Case {
        uint32_t id;
        const char* text;
    };
    // The blank that ends the text of 32901 is part of what is expected.
    const Case cases[] = {
        {32771, "&Serial Port...\tAlt+S"},         {32915, "&Connect\tAlt+C"},
        {32780, "&Start Data Collection\tCtrl+G"}, {32886, "Mar&k...\tF7"},
        {32901, "Start S&ingle Wave Burst "},      {59392, "&Toolbar"},
    };
    for (const auto& c : cases) {
        const CommandEntry* entry = resources::FindCommand(c.id);
        // Ends the test on a missing entry, since the next line dereferences it.
        ASSERT_NE(entry, nullptr) << c.id;
        EXPECT_EQ(resources::MenuText(*entry), c.text);
    }
}

TEST(Commands, ToolbarSlotsAreDistinctAndTheCompanionHasAButton)
{
    std::set<int> slots;
    for (const CommandEntry& entry : resources::Commands())
        if (entry.toolbarSlot >= 0) {
            EXPECT_NE(entry.image, resources::ToolbarImage::kNone) << entry.id;
            EXPECT_TRUE(slots.insert(entry.toolbarSlot).second) << entry.id;
        }
    EXPECT_GE(resources::FindCommand(resources::cmd::kBrimloweDeployment)->toolbarSlot, 0);
}
