/*
 * Checks that known numbers give their exact texts, a leading carriage return included, and
 * unknown ones an empty text or false.
 */
#include "resources/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, LoadsTextsByNumberAndNothingForUnknownIds)
{
    EXPECT_EQ(resources::LoadString(2300), "Are you sure you want to Cancel?");
    EXPECT_EQ(resources::LoadString(2133), "\rAcknowledge not received.");
    EXPECT_TRUE(resources::HasString(2132));
    EXPECT_EQ(resources::LoadString(1), "");
    EXPECT_FALSE(resources::HasString(0xFFFFFFFF));
}
