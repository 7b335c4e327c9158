/*
 * Runs AdaptToInstrumentType over a table of instrument types and checks both of its results: the
 * returned list of OptionControl entries, and the ConvertChoices object, whose flags it clears in
 * place. The flags are reached by control id through Flag, so the same ids index the choices and
 * the control list. Tests of clearing start from choices with every box set, because a flag that
 * was off beforehand would prove nothing. A control may be absent from the list, which the tests
 * treat as different from being disabled.
 */
#include "datafiles/ConvertOptions.h"

#include "resources/DialogIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace resources;
using datafiles::AdaptToInstrumentType;
using datafiles::ConvertChoices;
using datafiles::OptionControl;

// AllOn and Cleared dereference Flag(id) without a check, so an id may stand here only if Flag
// knows it. A box left out would keep its default and never show up in a cleared set.
constexpr int kBoxes[] = {IDC_CONVERT_AMPLITUDE, IDC_CONVERT_DIAGNOSTICS,   IDC_CONVERT_HEADER,
                          IDC_CONVERT_RANGE,     IDC_CONVERT_SENSORS,       IDC_CONVERT_VELOCITY,
                          IDC_CONVERT_WAVE,      IDC_CONVERT_VELOCITY_TIME, IDC_CONVERT_INTERPOLATION,
                          IDC_CONVERT_QHRM,      IDC_CONVERT_WAVE_SPECTRUM, IDC_CONVERT_ANALOG_SCALING,
                          IDC_CONVERT_PROFILE,   IDC_CONVERT_PROFILE_CSV,   IDC_CONVERT_IGNORE_DISCREPANCIES,
                          IDC_CONVERT_NMEA};

ConvertChoices AllOn()
{
    ConvertChoices c;
    for (int id : kBoxes)
        *c.Flag(id) = true;
    // Both dates are valid and far from zero, so the switching off of the time window for zero
    // dates does not mix into the table's results.
    c.m_from = c.m_to = base::OleDateTime{46000.5, true};
    return c;
}

// The test is a plain function pointer, so a lambda passed here cannot capture anything. The set
// drops order and duplicates, which lets the rows be written in any order.
std::set<int> Where(const std::vector<OptionControl>& controls, bool (*test)(const OptionControl&))
{
    std::set<int> ids;
    for (const OptionControl& c : controls)
        if (test(c))
            ids.insert(c.id);
    return ids;
}

std::set<int> Cleared(const ConvertChoices& c)
{
    std::set<int> ids;
    // The cast is needed because Flag is called on a non-const object; the loop only reads through
    // the pointer it returns.
    for (int id : kBoxes)
        if (!*const_cast<ConvertChoices&>(c).Flag(id))
            ids.insert(id);
    return ids;
}

// Returns the first entry with this id, or null if the list has none. The pointer goes into the
// caller's vector and lasts no longer than that vector does.
const OptionControl* Find(const std::vector<OptionControl>& controls, int id)
{
    auto it = std::find_if(controls.begin(), controls.end(), [id](const OptionControl& c) { return c.id == id; });
    return it == controls.end() ? nullptr : &*it;
}

// One row of expectations. Disabled may also name hidden controls: the row of type 2 lists Q in
// both sets, and the test takes the hidden ones out before comparing.
struct Case {
    int type;
    bool wp;
    std::set<int> disabled; // the all-data edit aside, which is always disabled
    std::set<int> hidden;
    std::set<int> cleared;
};

const int A = IDC_CONVERT_AMPLITUDE, D = IDC_CONVERT_DIAGNOSTICS, R = IDC_CONVERT_RANGE, S = IDC_CONVERT_SENSORS;
const int W = IDC_CONVERT_WAVE, VT = IDC_CONVERT_VELOCITY_TIME, PI = IDC_CONVERT_INTERPOLATION;
const int Q = IDC_CONVERT_QHRM, WS = IDC_CONVERT_WAVE_SPECTRUM, P = IDC_CONVERT_PROFILE;
const int CSV = IDC_CONVERT_PROFILE_CSV, IG = IDC_CONVERT_IGNORE_DISCREPANCIES, N = IDC_CONVERT_NMEA;
const int FROM = IDC_CONVERT_FROM, TO = IDC_CONVERT_TO;

// Disabling and clearing are separate: type 0 disables P without clearing it, and clears IG
// without disabling it. Type 3 has two rows because wp decides whether Q and WS are hidden. The
// row of type 7 expects no change at all.
const Case kCases[] = {
    {0, false, {P, CSV, A, R, S, W, WS, Q, VT, PI, N}, {WS, Q}, {PI, WS, N, W, R, IG, VT}},
    {1, false, {P, CSV, N, A, D, R, W, WS, PI, IG, VT}, {WS, Q}, {P, CSV, D, R, W, N, WS, VT, PI, IG}},
    {2, false, {D, R, Q}, {Q}, {D, R, IG, VT}},
    {3, false, {D, R}, {Q, WS}, {D, R}},
    {3, true, {D, R}, {}, {D, R}},
    {4, false, {P, CSV, N, A, D, W, WS, Q, VT, PI}, {WS, Q}, {P, CSV, D, W, WS, N, PI, IG, VT}},
    {5, false, {R, W, WS, N, Q, VT, PI}, {WS, Q}, {D, PI, WS, N, W, R, IG, VT}},
    {6, false, {P, CSV, N, A, D, R, W, PI, IG, FROM, TO}, {WS, TO}, {P, CSV, D, R, W, N, WS, VT, PI, IG}},
    {7, false, {}, {}, {}},
};

TEST(ConvertOptions, EachInstrumentTypeDisablesHidesAndClearsItsRow)
{
    for (const Case& c : kCases) {
        ConvertChoices choices = AllOn();
        const auto controls = AdaptToInstrumentType(choices, c.type, c.wp);
        std::set<int> disabled = Where(controls, [](const OptionControl& o) { return !o.enabled && o.visible; });
        std::set<int> hidden = Where(controls, [](const OptionControl& o) { return !o.visible; });
        // The all-data edit is dropped from both sets because its visibility depends on the type;
        // the caption test covers it.
        hidden.erase(IDC_CONVERT_ALL_DATA);
        disabled.erase(IDC_CONVERT_ALL_DATA);
        std::set<int> expectedDisabled = c.disabled;
        for (int id : c.hidden)
            expectedDisabled.erase(id);
        EXPECT_EQ(disabled, expectedDisabled) << "type " << c.type;
        EXPECT_EQ(hidden, c.hidden) << "type " << c.type;
        EXPECT_EQ(Cleared(choices), c.cleared) << "type " << c.type;
    }
}

TEST(ConvertOptions, HiddenBoxesStayEnabledOnlyWhereTheRowSaysSo)
{
    struct Hidden {
        int type;
        int id;
        bool enabled;
    };
    // The table test skips the enabled state of hidden controls, so it is pinned here. For type 1,
    // Q is hidden yet enabled, while WS is hidden and disabled.
    const Hidden cases[] = {{0, Q, false}, {1, Q, true},  {1, WS, false}, {2, Q, false},
                            {3, Q, true},  {3, WS, true}, {6, TO, false}};
    for (const Hidden& h : cases) {
        ConvertChoices choices;
        const auto controls = AdaptToInstrumentType(choices, h.type, false);
        ASSERT_NE(Find(controls, h.id), nullptr) << h.type << " " << h.id;
        EXPECT_EQ(Find(controls, h.id)->enabled, h.enabled) << h.type << " " << h.id;
    }
}

TEST(ConvertOptions, CaptionsAndTheAllDataEdit)
{
    struct Caption {
        int type;
        int id;
        const char* text;
    };
    // One control can carry different captions: Q reads "QHRM" for type 3 and "QEL" for type 6.
    // The all-data edit gets its text for type 2 as well, although it is hidden there.
    const Caption cases[] = {{1, WS, "Wave spectrum"},
                             {3, Q, "QHRM"},
                             {6, Q, "QEL"},
                             {6, IDC_CONVERT_ALL_DATA, "N/A (all data)"},
                             {2, IDC_CONVERT_ALL_DATA, "N/A (all data)"}};
    for (const Caption& c : cases) {
        ConvertChoices choices;
        const auto controls = AdaptToInstrumentType(choices, c.type, false);
        ASSERT_NE(Find(controls, c.id), nullptr);
        EXPECT_EQ(Find(controls, c.id)->caption, c.text) << c.type;
    }
    ConvertChoices choices;
    const auto lab = AdaptToInstrumentType(choices, 6, false);
    EXPECT_TRUE(Find(lab, IDC_CONVERT_ALL_DATA)->visible);
    EXPECT_FALSE(Find(lab, IDC_CONVERT_ALL_DATA)->enabled);
    EXPECT_TRUE(Find(lab, Q)->visible && Find(lab, Q)->enabled);
    const auto profiler = AdaptToInstrumentType(choices, 2, false);
    EXPECT_FALSE(Find(profiler, IDC_CONVERT_ALL_DATA)->visible);
}

TEST(ConvertOptions, ZeroDatesSwitchTheTimeWindowOff)
{
    ConvertChoices choices;
    // An OLE date counts days, so 4e-6 is about 0.35 seconds, below the half second (about 5.8e-6
    // days) up to which a date counts as zero.
    choices.m_from = base::OleDateTime{4e-6, true}; // within half a second
    choices.m_to = base::OleDateTime{46000.0, true};
    const auto controls = AdaptToInstrumentType(choices, 2, false);
    EXPECT_FALSE(Find(controls, FROM)->enabled);
    EXPECT_FALSE(Find(controls, IDC_CONVERT_FROM_LABEL)->enabled);
    // No entry means the call has nothing to say about this control, since its own date is not
    // zero.
    EXPECT_EQ(Find(controls, TO), nullptr);
    // The small date is judged as zero but not rewritten, so the caller keeps the value it passed
    // in.
    EXPECT_EQ(choices.m_from.date, 4e-6);

    choices.m_to = base::OleDateTime{0.0, false}; // an invalid date is no zero date
    const auto invalidTo = AdaptToInstrumentType(choices, 2, false);
    EXPECT_EQ(Find(invalidTo, TO), nullptr);
}

} // namespace
