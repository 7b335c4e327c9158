/*
 * Checks the profile table through its model headers and the text of single cells, with a fake
 * document supplying plan and current record. OnUpdate sets the columns and the row count, while
 * CellText works out each text from the source when called. Tests therefore call OnUpdate once and
 * may then change the record and read again.
 */
#include "displays/ProfileListView.h"

#include "displays/testkit/FakeDataSource.h"
#include "platform/qt/testkit/TestApp.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace displays {
namespace {

class ProfileList : public ::testing::Test {
protected:
    ProfileList() { TestApp(); }
    // Reads the labels through the model, as a header view would, so the order of the columns is
    // checked along with their names.
    QStringList Headers(const CProfileListView& view) const
    {
        QStringList labels;
        for (int c = 0; c < view.model()->columnCount(); ++c)
            labels << view.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return labels;
    }
    testkit::CFakeDataSource source;
};

TEST_F(ProfileList, ColumnsFollowTheBeamsAndTheCoordinateSystem)
{
    struct Case {
        int beams;
        int coordinates;
        QStringList headers;
    };
    // System 2 has no speed and direction columns, since its velocities are per beam. In the other
    // two they come before the components. Two beams leave only two components, and six beams are
    // cut to four in both groups.
    const Case cases[] = {
        {4, 0, {"Cell", "Dist", "VelEN", "DirEN", "VelE", "VelN", "VelU", "Vel4", "Amp1", "Amp2", "Amp3", "Amp4"}},
        {3, 2, {"Cell", "Dist", "Vel1", "Vel2", "Vel3", "Amp1", "Amp2", "Amp3"}},
        {2, 1, {"Cell", "Dist", "VelXY", "DirXY", "VelX", "VelY", "Amp1", "Amp2"}},
        {6, 2, {"Cell", "Dist", "Vel1", "Vel2", "Vel3", "Vel4", "Amp1", "Amp2", "Amp3", "Amp4"}}, // at most four
    };
    for (const Case& c : cases) {
        source.plan.Set(planning::kBeams, static_cast<int16_t>(c.beams));
        source.plan.Set(planning::kCoordinates, c.coordinates);
        // A new view for each case, made after the plan is set, keeps columns of an earlier case
        // out of the result.
        CProfileListView view(&source);
        view.OnUpdate(20);
        EXPECT_EQ(Headers(view), c.headers) << c.beams << " beams, system " << c.coordinates;
        EXPECT_EQ(view.model()->rowCount(), 20);
    }
}

TEST_F(ProfileList, SpeedDirectionVelocitiesAndAmplitudes)
{
    struct Case {
        double a, b;
        const char* speed;
        const char* direction;
    };
    // The direction is the angle from the second component towards the first, brought into 0 to
    // 360. For (0.3, 0.4) the speed is 0.5 and atan(0.3 / 0.4) is 36.9 degrees; (-1, 0) would be
    // -90 and shows as 270.
    const Case cases[] = {
        {0, 0, "  0.000", "   0.0"},
        {0, -1, "  1.000", " 180.0"},
        {-1, 0, "  1.000", " 270.0"},
        {0.3, 0.4, "  0.500", "  36.9"},
    };
    CProfileListView view(&source);
    view.OnUpdate(20);
    for (const Case& c : cases) {
        source.current.m_cells[3].velocity = {c.a, c.b, 0.25, 0};
        source.current.m_cells[3].amplitude = {120, 7, 65535, 0};
        EXPECT_EQ(view.CellText(3, 2), c.speed) << c.a << "," << c.b;
        EXPECT_EQ(view.CellText(3, 3), c.direction) << c.a << "," << c.b;
    }
    // Three beams here: columns 4 to 6 are velocities and 7 to 9 amplitudes, so 6 is the third
    // velocity.
    EXPECT_EQ(view.CellText(3, 6), "  0.250");
    EXPECT_EQ(view.CellText(3, 7), " 120");
    // Amplitudes are padded to four characters, and a fifth digit widens the text instead of being
    // cut.
    EXPECT_EQ(view.CellText(3, 9), "65535");
    EXPECT_EQ(view.CellText(3, 10), "") << "no column past the amplitudes";
}

TEST_F(ProfileList, RowNumbersAndDistancesWithAndWithoutTheZCell)
{
    // cell size 1 m and blanking 50 cm, both along the beam at 25 degrees
    CProfileListView view(&source);
    view.OnUpdate(20);
    EXPECT_EQ(view.CellText(0, 0), " 01");
    EXPECT_EQ(view.CellText(0, 1), "  1.4"); // 0.91 + 0.45
    EXPECT_EQ(view.CellText(1, 1), "  2.3");
    // No OnUpdate follows: row numbers and distances read the plan on each call. The extra cell
    // takes row 0 at distance 0, and the former first cell moves to row 1 with its 1.4.
    source.plan.Set(planning::kZCell, 1);
    EXPECT_EQ(view.CellText(0, 0), " 00");
    EXPECT_EQ(view.CellText(0, 1), "  0.0");
    EXPECT_EQ(view.CellText(1, 1), "  1.4");
}

TEST_F(ProfileList, RowsPastTheDecodedCellsStayBlank)
{
    source.current.m_cellsDecoded = 5;
    // Left-over values behind the decoded cells must not show up, so this cell gets values that
    // would be visible.
    source.current.m_cells[5].velocity = {9, 9, 9, 9};
    CProfileListView view(&source);
    view.OnUpdate(200); // the plan asks for more than any record holds
    EXPECT_EQ(view.model()->rowCount(), 200);
    // Row 4 is the last of the five decoded cells, so the limit is tested on both sides.
    EXPECT_FALSE(view.CellText(4, 2).isEmpty());
    for (int column = 0; column < view.model()->columnCount(); ++column)
        EXPECT_TRUE(view.CellText(5, column).isEmpty()) << column;
    // A row far beyond the record must be answered by the check on decoded cells, before the cell
    // is looked up.
    EXPECT_TRUE(view.CellText(199, 2).isEmpty());
}

TEST_F(ProfileList, TheTimerRefreshesOnlyWhileCollecting)
{
    CProfileListView view(&source);
    EXPECT_TRUE(view.Timer().isActive());
    EXPECT_EQ(view.Timer().interval(), CProfileListView::kTimerPeriodMs);
    const int before = view.UpdateCount();
    // The slot is called directly, so the test needs no event loop and does not wait for the
    // period.
    view.OnTimer();
    EXPECT_EQ(view.UpdateCount(), before + 1);
    source.collecting = false;
    view.OnTimer();
    view.OnTimer();
    EXPECT_EQ(view.UpdateCount(), before + 1);
}

TEST_F(ProfileList, TheTextsAreMadeWhenAsked)
{
    CProfileListView view(&source);
    view.OnUpdate(20);
    // Column 4 is the first velocity, after cell, distance, speed and direction. The index stays
    // valid because only the record changes, not the rows or columns.
    const QModelIndex cell = view.model()->index(2, 4);
    source.current.m_cells[2].velocity[0] = 1.5;
    EXPECT_EQ(view.model()->data(cell).toString(), "  1.500");
    source.current.m_cells[2].velocity[0] = -0.125;
    EXPECT_EQ(view.model()->data(cell).toString(), " -0.125") << "the record's latest value, nothing stored";
}

} // namespace
} // namespace displays
