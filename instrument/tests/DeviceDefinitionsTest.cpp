/*
 * Checks how CDeviceDefinitions turns an XML file of manufacturers and products into a flat list,
 * and how that list is copied and searched. Loaded writes a text to a temporary file, loads it
 * into a new object and hands back the entries, which are compared with ones that Make builds from
 * literal rows. Products come out last first, and some values carry over from one element to the
 * next, so the order inside the file affects both the content and what a search finds.
 */
#include "instrument/DeviceDefinitions.h"
#include "base/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace instrument;

namespace {

// A row of literals in the order of the expected tables; Make turns it into the real type so that
// whole entries can be compared with ==.
struct Def {
    int pid;
    const char* product;
    int mid;
    const char* manufacturer;
    const char* description;
    const char* icon;
    const char* decoder;
};

CDeviceDefinition Make(const Def& d)
{
    CDeviceDefinition r;
    r.m_productId = d.pid;
    r.m_productName = d.product;
    r.m_manufacturerId = d.mid;
    r.m_manufacturerName = d.manufacturer;
    r.m_description = d.description;
    r.m_iconFile = d.icon;
    r.m_decoder = d.decoder;
    return r;
}

// The entries are copied out because defs ends with this function. The result of Load goes to ok
// when the caller passes one; otherwise just the entries matter.
std::vector<CDeviceDefinition> Loaded(const std::string& xml, bool* ok = nullptr)
{
    testkit::TempDir dir;
    CDeviceDefinitions defs;
    const bool loaded = defs.Load(dir.Write(CDeviceDefinitions::kFileName, xml));
    if (ok)
        *ok = loaded;
    return {defs.GetList().begin(), defs.GetList().end()};
}

// The second product has a blank in its pid, which still reads as 2, and no icon_file, so it
// inherits a.bmp from the product before it.
const char* const kOneMaker = "<?xml version=\"1.0\"?>\r\n"
                              "<devices>\r\n"
                              " <manufacturer mid=\"7\" name=\"M\">\r\n"
                              "  <description>D</description>\r\n"
                              "  <product pid=\"1\" name=\"A\">\r\n"
                              "   <icon_file>a.bmp</icon_file>\r\n"
                              "   <decoder>X</decoder>\r\n"
                              "  </product>\r\n"
                              "  <product pid=\" 2\" name=\"B\">\r\n"
                              "   <decoder>Y</decoder>\r\n"
                              "  </product>\r\n"
                              " </manufacturer>\r\n"
                              "</devices>\r\n";

} // namespace

TEST(CDeviceDefinitions, ReadsManufacturersAndProductsInReverseFileOrder)
{
    // The first manufacturer has no products and adds no entry, but its description none is still
    // in force for both later products. The mid x9 does not start with a digit and reads as 0.
    const char* twoMakers = "<devices>"
                            "<manufacturer mid='3' name='Empty'><description>none</description></manufacturer>"
                            "<manufacturer mid='7' name='M'><product pid='1' name='A'><decoder>X</decoder></product>"
                            "</manufacturer>"
                            "<manufacturer mid='x9' name='N'><product pid='5' name='C'><decoder>Z</decoder></product>"
                            "</manufacturer>"
                            "</devices>";
    struct Case {
        const char* xml;
        std::vector<Def> expected;
    };
    const Case cases[] = {
        {kOneMaker, {{2, "B", 7, "M", "D", "a.bmp", "Y"}, {1, "A", 7, "M", "D", "a.bmp", "X"}}},
        // products carry their own manufacturer; the description of an earlier one stays
        {twoMakers, {{5, "C", 0, "N", "none", "", "Z"}, {1, "A", 7, "M", "none", "", "X"}}},
        {"<devices><manufacturer mid='3' name='Lonely'></manufacturer></devices>", {}},
    };
    for (const auto& c : cases) {
        std::vector<CDeviceDefinition> expected;
        for (const auto& d : c.expected)
            expected.push_back(Make(d));
        EXPECT_EQ(Loaded(c.xml), expected) << c.xml;
    }
}

TEST(CDeviceDefinitions, MissingOrBrokenFilesLeaveTheListAsItWas)
{
    testkit::TempDir dir;
    CDeviceDefinitions defs;
    EXPECT_FALSE(defs.Load(dir.Path("absent.xml")));
    EXPECT_TRUE(defs.GetList().empty());

    // An empty file, elements that are not closed, a cut inside a tag, and bytes that are not XML.
    const char* broken[] = {"", "<devices><manufacturer mid='1' name='M'><product pid='1' name='A'>",
                            "<devices><manufacturer mid='1'", "\x01\x02<<<>>>='\"\"'"};
    for (const char* xml : broken) {
        // Starts as true, so the false expected below must come from Load.
        bool ok = true;
        EXPECT_TRUE(Loaded(xml, &ok).empty()) << xml;
        EXPECT_FALSE(ok) << xml;
    }
    // A file cut anywhere before its root closes loads nothing.
    const std::string whole = kOneMaker;
    // The position just behind the closing root tag. The longest prefix tried therefore lacks its
    // last >, and cuts in the line break after the root are left out, because the document is
    // complete there.
    const size_t rootClosed = whole.find("</devices>") + std::strlen("</devices>");
    for (size_t n = 0; n < rootClosed; ++n) {
        bool ok = true;
        EXPECT_TRUE(Loaded(whole.substr(0, n), &ok).empty()) << n;
        EXPECT_FALSE(ok) << n;
    }
}

TEST(CDeviceDefinitions, CopyKeepsTheOrderAndFindTakesTheFirstMatch)
{
    testkit::TempDir dir;
    CDeviceDefinitions defs;
    ASSERT_TRUE(defs.Load(dir.Write("d.xml", "<d><manufacturer mid='1' name='M'>"
                                             "<product pid='4' name='A'></product>"
                                             "<product pid='4' name='B'></product>"
                                             "<product pid='6' name='C'></product></manufacturer></d>")));
    CDeviceDefinitions copy;
    copy.Copy(defs);
    // The second Copy must replace the entries; if it appended them, the lists would differ in
    // length.
    copy.Copy(defs);
    EXPECT_EQ(copy.GetList(), defs.GetList());
    ASSERT_NE(copy.FindByProductId(4), nullptr);
    // The list runs C, B, A, so the first entry with pid 4 is B, the later one in the file.
    EXPECT_EQ(copy.FindByProductId(4)->m_productName, "B");
    EXPECT_EQ(copy.FindByProductId(9), nullptr);
}
