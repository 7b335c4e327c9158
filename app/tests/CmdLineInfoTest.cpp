/*
 * Runs argument lists through ParseCommandLine and compares the fields of the filled CCmdLineInfo
 * with expected values. Parse builds a fresh info for each call, so no table row sees what an
 * earlier row set. The tables hold pointers to members, which lets one loop check a different
 * field in each row. The tests cover numbers and their limits, the choice of switch, texts with
 * the file name, and the number list after /test.
 */
#include "app/CmdLineInfo.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

app::CCmdLineInfo Parse(std::vector<std::string> args)
{
    app::CCmdLineInfo info;
    app::ParseCommandLine(info, args);
    return info;
}

TEST(CmdLineInfo, ValuesFollowTheirRules)
{
    struct Case {
        const char* arg;
        int app::CCmdLineInfo::*value;
        int expected;
    };
    // Numbers outside a field's range end at its limit: /s75 gives 59, /am0 gives 1, and
    // -s99999999999, too large for an int, also gives 59. Buffer sizes count in units of 1024, so
    // /b128 is 131072, while /b10 is raised to 64 * 1024 = 65536; a bare /b gives 8192 instead. /r
    // writes the same field as /s, and /tm the same as /am.
    const Case cases[] = {
        {"/s", &app::CCmdLineInfo::m_nStartMinutes, 1},
        {"/s0", &app::CCmdLineInfo::m_nStartMinutes, 1},
        {"/s1", &app::CCmdLineInfo::m_nStartMinutes, 1},
        {"/s75", &app::CCmdLineInfo::m_nStartMinutes, 59},
        {"/r15", &app::CCmdLineInfo::m_nStartMinutes, 15},
        {"/c", &app::CCmdLineInfo::m_nSideFileBlocks, 7},
        {"/cpu", &app::CCmdLineInfo::m_nSideFileBlocks, 5},
        {"/cx", &app::CCmdLineInfo::m_nSideFileBlocks, 7},
        {"/cH", &app::CCmdLineInfo::m_nSideFileBlocks, 2},
        {"/b10", &app::CCmdLineInfo::m_nBufferSize, 65536},
        {"/b128", &app::CCmdLineInfo::m_nBufferSize, 131072},
        {"/b", &app::CCmdLineInfo::m_nBufferSize, 8192},
        {"/ws10", &app::CCmdLineInfo::m_nWs, 64},
        {"/ws100", &app::CCmdLineInfo::m_nWs, 100},
        {"/am", &app::CCmdLineInfo::m_nAm, 30},
        {"/am0", &app::CCmdLineInfo::m_nAm, 1},
        {"/am45", &app::CCmdLineInfo::m_nAm, 45},
        {"/tm7", &app::CCmdLineInfo::m_nAm, 7},
        {"/pc12", &app::CCmdLineInfo::m_nPc, 12},
        {"/pc-3", &app::CCmdLineInfo::m_nPc, 0},
        {"-s99999999999", &app::CCmdLineInfo::m_nStartMinutes, 59},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse({c.arg}).*c.value, c.expected) << c.arg;
}

TEST(CmdLineInfo, SwitchesFollowTheFirstMatchingRule)
{
    struct Case {
        const char* arg;
        bool app::CCmdLineInfo::*flag; // null: no switch at all
    };
    // Order and exact spelling both matter here. /xyz is taken by its first letter but /Xyz
    // matches nothing, and /diagx, one letter longer than /DIAG, falls through to m_bD. /ws10 sets
    // no switch because its number goes to m_nWs.
    const Case cases[] = {
        {"/x", &app::CCmdLineInfo::m_bX},
        {"/xyz", &app::CCmdLineInfo::m_bX},
        {"/Xyz", nullptr},
        {"/DIAG", &app::CCmdLineInfo::m_bDiag},
        {"/diagx", &app::CCmdLineInfo::m_bD},
        {"/dvl", &app::CCmdLineInfo::m_bDvl},
        {"/test", &app::CCmdLineInfo::m_bTest},
        {"/ws", &app::CCmdLineInfo::m_bWs},
        {"/ws10", nullptr},
        {"/am", &app::CCmdLineInfo::m_bAm},
        {"/aw", &app::CCmdLineInfo::m_bAw},
        {"/a", &app::CCmdLineInfo::m_bA},
        {"/mag", &app::CCmdLineInfo::m_bMag},
        {"/mag2", nullptr},
        {"/b4", &app::CCmdLineInfo::m_bB4},
        {"/wp", &app::CCmdLineInfo::m_bWp},
        {"/eb", &app::CCmdLineInfo::m_bEb},
        {"/zeta", nullptr},
        {"/prod", &app::CCmdLineInfo::m_bProd},
        {"/tx", &app::CCmdLineInfo::m_bT},
        {"/s5", &app::CCmdLineInfo::m_bS},
        {"-qw208", &app::CCmdLineInfo::m_bQw208},
        {"/brenk", &app::CCmdLineInfo::m_bBrenk},
        {"/dist", &app::CCmdLineInfo::m_bDist},
    };
    const app::CCmdLineInfo none;
    for (const Case& c : cases) {
        const app::CCmdLineInfo info = Parse({c.arg});
        // Every switch but the expected one keeps its default.
        const bool app::CCmdLineInfo::*all[] = {
            &app::CCmdLineInfo::m_bX,    &app::CCmdLineInfo::m_bTest,  &app::CCmdLineInfo::m_bAw,
            &app::CCmdLineInfo::m_bA,    &app::CCmdLineInfo::m_bAm,    &app::CCmdLineInfo::m_bDiag,
            &app::CCmdLineInfo::m_bD,    &app::CCmdLineInfo::m_bDvl,   &app::CCmdLineInfo::m_bWs,
            &app::CCmdLineInfo::m_bMag,  &app::CCmdLineInfo::m_bB4,    &app::CCmdLineInfo::m_bWp,
            &app::CCmdLineInfo::m_bEb,   &app::CCmdLineInfo::m_bProd,  &app::CCmdLineInfo::m_bT,
            &app::CCmdLineInfo::m_bS,    &app::CCmdLineInfo::m_bQw208, &app::CCmdLineInfo::m_bBrenk,
            &app::CCmdLineInfo::m_bDist,
        };
        // Comparing the member pointers yields the expected value: true for the row's own switch,
        // false for the rest, and false throughout when the row holds null. A switch left out of
        // this list would go unchecked.
        for (auto flag : all)
            EXPECT_EQ(info.*flag, flag == c.flag) << c.arg;
    }
    EXPECT_TRUE(none.m_bShowSplash);
}

TEST(CmdLineInfo, TextsAndFileName)
{
    // The text after /p stops at the dot, giving "my". The path starts with a slash like a switch
    // and is still taken as the file name, and the later second.qvf does not replace it.
    const app::CCmdLineInfo info = Parse({"/pmy.file", "/test:5,6", "/home/sea/dep1.qvf", "second.qvf"});
    EXPECT_TRUE(info.m_bP);
    EXPECT_EQ(info.m_strP, "my");
    EXPECT_TRUE(info.m_bTest);
    EXPECT_EQ(info.m_nTest[0], 5);
    EXPECT_EQ(info.m_nTest[1], 6);
    EXPECT_EQ(info.m_nTest[2], 1000);
    EXPECT_EQ(info.m_strFileName, "/home/sea/dep1.qvf");
}

TEST(CmdLineInfo, TestNumbersReadAsFarAsTheyMatch)
{
    struct Case {
        const char* arg;
        int expected[3];
    };
    // A bare "/test:" shows the defaults 1000, 1, 1000. Reading ends at the first mismatch, so in
    // "3,x,9" the 9 is lost along with the x. A space is accepted before a number but not before a
    // comma. Overflow stops at INT_MAX or -INT_MAX, not INT_MIN.
    const Case cases[] = {
        {"/test:7, -8,+9", {7, -8, 9}},
        {"/test:3,x,9", {3, 1, 1000}},
        {"/test:3 ,4", {3, 1, 1000}},
        {"/test:", {1000, 1, 1000}},
        {"/test:99999999999,-99999999999", {INT_MAX, -INT_MAX, 1000}},
    };
    for (const Case& c : cases) {
        const app::CCmdLineInfo info = Parse({c.arg});
        EXPECT_TRUE(info.m_bTest) << c.arg;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(info.m_nTest[i], c.expected[i]) << c.arg << " field " << i;
    }
}

} // namespace
