/*
 * Checks that a configured folder counts as an installed product only when it holds the program
 * file. The code returned by FindBrimloweProduct is then the key for GetProductInfo, which answers
 * an unknown code or property with an empty string.
 */
#include "platform/MsiTools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(MsiTools, AConfiguredFolderWithTheProgramIsTheInstalledProduct)
{
    const fs::path folder = fs::temp_directory_path() / "msi-tools-companion";
    fs::create_directories(folder);
    // An earlier run that stopped early may have left the file, which would spoil the first check.
    fs::remove(folder / platform::CMsiTools::kProgramFile);

    const platform::CMsiTools tools(folder.string());
    EXPECT_EQ(tools.FindBrimloweProduct(), "");

    std::ofstream(folder / platform::CMsiTools::kProgramFile) << "x";
    const std::string code = tools.FindBrimloweProduct();
    ASSERT_FALSE(code.empty());
    // The location comes back with a slash added to the configured folder.
    EXPECT_EQ(tools.GetProductInfo(code, "InstallLocation"), folder.string() + "/");
    EXPECT_EQ(tools.GetProductInfo(code, "InstalledProductName"), "Brimlowe");
    EXPECT_EQ(tools.GetProductInfo(code, "VersionString"), "");
    EXPECT_EQ(tools.GetProductInfo("{other}", "InstallLocation"), "");
    fs::remove_all(folder);
}

TEST(MsiTools, NoFolderMeansNoProduct)
{
    EXPECT_EQ(platform::CMsiTools().FindBrimloweProduct(), "");
    EXPECT_EQ(platform::CMsiTools("/nonexistent").FindBrimloweProduct(), "");
}
