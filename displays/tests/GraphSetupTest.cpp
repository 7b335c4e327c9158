/*
 * Runs the graph setup functions against a recording graph and searches its log of property
 * writes, so no real chart is drawn. One test covers the setup per family, the other the colour
 * scheme.
 */
#include "displays/GraphSetup.h"

#include "displays/graph/Graph.h"
#include "displays/testkit/RecordingGraph.h"

#include <gtest/gtest.h>

namespace displays {
namespace {

using testkit::CRecordingGraph;

TEST(GraphSetupTest, EveryFamilyMarksMissingValuesAndTheSweepTakesItsPoints)
{
    for (GraphFamily family : {GraphFamily::Chart, GraphFamily::Sweep, GraphFamily::Probe}) {
        CRecordingGraph graph;
        InitGraph(graph, family, "Sans", 480);
        EXPECT_NE(graph.IndexOf("array 3268 -99999"), -1);
        EXPECT_NE(graph.IndexOf("array 3656 -99999"), -1);
        EXPECT_NE(graph.IndexOf("text 2923 Graphs.hlp"), -1);
        EXPECT_EQ(graph.GetText(2445), "Sans");
        // Comparing two booleans checks both directions: the write must be there for this family
        // and absent for the other two.
        EXPECT_EQ(graph.IndexOf("int 2982 40") != -1, family == GraphFamily::Sweep);
        EXPECT_EQ(graph.IndexOf("int 3252 40000") != -1, family == GraphFamily::Probe);
        EXPECT_EQ(graph.IndexOf("int 2921 1") != -1, family == GraphFamily::Chart);
        if (family == GraphFamily::Sweep) {
            EXPECT_EQ(graph.GetInt(graphprop::kPoints), 480);
        } else {
            EXPECT_NE(graph.IndexOf("element 2140[3] 0"), -1);
        }
    }
}

TEST(GraphSetupTest, ColoursComeFromTheSchemeAndOnlyProbesTakeItsSubsets)
{
    ChartColors colors;
    colors.back = 0xFF4D301A;
    CRecordingGraph sweep;
    ApplyColors(&sweep, GraphFamily::Sweep, colors);
    // The graph stores colours as int, and 0xFF4D301A is negative there, so the cast brings back
    // the unsigned value.
    EXPECT_EQ(static_cast<uint32_t>(sweep.GetInt(graphprop::kBackColor)), 0xFF4D301Au);
    EXPECT_TRUE(sweep.GetArray(graphprop::kSubsetColors).empty());

    CRecordingGraph probe;
    // The subset count must be set before the colours, because ApplyColors makes one colour per
    // subset: 3 here.
    probe.SetInt(graphprop::kSubsets, 3);
    ApplyColors(&probe, GraphFamily::Probe, colors);
    const auto subsets = probe.GetArray(graphprop::kSubsetColors);
    ASSERT_EQ(subsets.size(), 3u);
    EXPECT_EQ(static_cast<uint32_t>(subsets[1]), 0xFF0000FFu);
    ApplyColors(nullptr, GraphFamily::Probe, colors); // no graph, nothing happens
}

} // namespace
} // namespace displays
