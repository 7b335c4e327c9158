/*
 * Checks the in-memory settings store: typed values kept by section and key, defaults for what is
 * absent, and removal of a section with everything below it.
 */
#include "platform/Profile.h"

#include <gtest/gtest.h>

TEST(MemoryProfile, KeepsValuesPerSectionAndFallsBackToDefaults)
{
    platform::MemoryProfile profile;
    EXPECT_EQ(profile.GetInt("Settings", "Baud", 9600), 9600);
    profile.WriteInt("Settings", "Baud", 115200);
    profile.WriteString("Settings1", "Port", "/dev/ttyUSB0");
    profile.WriteBinary("Settings", "Placement", {1, 2, 3});

    EXPECT_EQ(profile.GetInt("Settings", "Baud", 0), 115200);
    // The section exists by now but lacks this key, so the default of 7 must come back, not the
    // value from Settings.
    EXPECT_EQ(profile.GetInt("Settings1", "Baud", 7), 7);
    EXPECT_EQ(profile.GetString("Settings1", "Port", ""), "/dev/ttyUSB0");
    EXPECT_EQ(profile.GetBinary("Settings", "Placement"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(profile.GetBinary("Settings", "Missing").has_value());
}

TEST(MemoryProfile, DeletingASectionTakesItsSubsectionsButNotItsNeighbours)
{
    platform::MemoryProfile profile;
    profile.WriteString("Settings/Devices/Aux3", "Type", "1");
    profile.WriteInt("Settings/Devices/Aux3/SerialPort", "BaudRate", 9600);
    profile.WriteString("Settings/Devices/Aux30", "Type", "2");
    profile.WriteString("Settings1/Devices/Aux3", "Type", "1");

    profile.DeleteSection("Settings/Devices/Aux3");

    // Aux30 begins with the same text as Aux3, so a match has to end at a slash or at the end of
    // the name; a plain prefix test would delete it too.
    EXPECT_EQ(profile.Sections(), (std::vector<std::string>{"Settings/Devices/Aux30", "Settings1/Devices/Aux3"}));
}
