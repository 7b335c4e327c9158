/*
 * Feeds small XML texts to CXMLFile and compares the resulting tree, flattened to one line by
 * Dump, with a literal. The expected trees record this reader's own rules, which are looser than
 * the XML standard in some places and stricter in others. Throughout, a failed parse must leave
 * the root without children, so callers never see half a tree.
 */
#include "base/XMLFile.h"
#include "base/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace base;

namespace {

// The tree as one line: element a(...), attribute @x=1, text "t".
std::string Dump(const CXMLElement& e)
{
    std::string s;
    switch (e.GetKind()) {
    case CXMLElement::kElement:
        s = e.GetData();
        break;
    case CXMLElement::kAttribute:
        s = "@" + e.GetData() + "=" + e.GetValue();
        break;
    case CXMLElement::kText:
        // Text returns at once, as it is a leaf.
        return "\"" + e.GetData() + "\"";
    }
    // Parentheses appear only around children, so a root that got none prints as plain XML:ROOT.
    if (e.GetChildCount()) {
        s += "(";
        for (size_t i = 0; i < e.GetChildCount(); ++i)
            s += (i ? " " : "") + Dump(*e.GetChildren()[i]);
        s += ")";
    }
    return s;
}

} // namespace

TEST(CXMLFile, ParsesTheReadersTreeShapes)
{
    struct Case {
        const char* text;
        bool ok;
        const char* tree;
    };
    // Entities stay undecoded and a bare ampersand is accepted. Blank text between elements is
    // dropped, but blanks around words are kept. Text beside a child element is lost: of t, b and
    // v only b remains. Whatever follows the first top-level element is ignored, and an element
    // without content can't be the root's only one.
    const Case cases[] = {
        {"<a x=\"1\"><b>t</b></a>", true, "XML:ROOT(a(@x=1 b(\"t\")))"},
        {"<a>t</a>", true, "XML:ROOT(a(\"t\"))"},
        {"<a> <b>t</b> </a>", true, "XML:ROOT(a(b(\"t\")))"},
        {"<a> two  words </a>", true, "XML:ROOT(a(\" two  words \"))"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>t</a>\n", true,
         "XML:ROOT(@version=1.0 @encoding=UTF-8 a(\"t\"))"},
        {"<a x='1' y=\"2\">t</a>", true, "XML:ROOT(a(@x=1 @y=2 \"t\"))"},
        {"<a>fish & chips</a>", true, "XML:ROOT(a(\"fish & chips\"))"},
        {"<a>&amp;</a>", true, "XML:ROOT(a(\"&amp;\"))"},
        {"<a><!-- note --><b>t</b></a>", true, "XML:ROOT(a(b(\"t\")))"},
        {"<a>t<b>u</b>v</a>", true, "XML:ROOT(a(b(\"u\")))"},
        {"<r><a>1</a><a>2</a></r>", true, "XML:ROOT(r(a(\"1\") a(\"2\")))"},
        {"<a>t</a><b/>", true, "XML:ROOT(a(\"t\"))"},
        {"<a x=\"v > w\">t</a>", true, "XML:ROOT(a(@x=v > w \"t\"))"},
        // an element closes at the first closing tag of its name, leaving the inner one open
        {"<a><a>t</a></a>", false, "XML:ROOT"},
        {"<a><!-- only a comment --></a>", false, "XML:ROOT"},
        {"<b/><c>t</c>", false, "XML:ROOT"},
        {"<a><b>t</a>", false, "XML:ROOT"},
        {"<a><b>t</b>", false, "XML:ROOT"},
        {"<a><b>t</b></a", false, "XML:ROOT"},
        {"", false, "XML:ROOT"},
    };
    for (const auto& c : cases) {
        CXMLFile file;
        EXPECT_EQ(file.Parse(c.text), c.ok) << c.text;
        EXPECT_EQ(Dump(file.GetRoot()), c.tree) << c.text;
    }
}

TEST(CXMLFile, RefusesOverlongTokensNamesValuesAndNesting)
{
    const std::string n255(255, 'n');
    const std::string n256(256, 'n');
    struct Case {
        std::string text;
        bool ok;
    };
    // The closing token counts its slash, so a name of 254 makes it 255 and fails while 253
    // passes. Attribute names and values may have 255 characters themselves.
    const Case cases[] = {
        {"<" + std::string(254, 'e') + ">t</" + std::string(254, 'e') + ">", false}, // closing token is 255
        {"<" + std::string(253, 'e') + ">t</" + std::string(253, 'e') + ">", true},
        {"<a " + n255 + "=\"1\">t</a>", true},
        {"<a " + n256 + "=\"1\">t</a>", false},
        {"<a x=\"" + n255 + "\">t</a>", true},
        {"<a x=\"" + n256 + "\">t</a>", false},
    };
    for (const auto& c : cases) {
        CXMLFile file;
        EXPECT_EQ(file.Parse(c.text), c.ok) << c.text.size();
    }

    // Two levels give <e0><e1>t</e1></e0>. Each closing tag is put in front of the earlier ones so
    // that the innermost closes first. The names differ because an element closes at the first
    // closing tag of its own name.
    auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<e" + std::to_string(i) + ">";
            close = "</e" + std::to_string(i) + ">" + close;
        }
        return open + "t" + close;
    };
    EXPECT_TRUE(CXMLFile().Parse(nested(CXMLFile::kMaxDepth)));
    CXMLFile file;
    EXPECT_FALSE(file.Parse(nested(CXMLFile::kMaxDepth + 2)));
    EXPECT_EQ(file.GetRoot().GetChildCount(), 0u);
}

TEST(CXMLFile, GarbageNeverCrashesAndAFailureBuildsNothing)
{
    // Texts of the reader's own special characters, mixed with names.
    const char alphabet[] = "<>/=!?'\" \tab\n";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 64, ' ');
        // The alphabet's size less one leaves out the terminating null character.
        for (char& ch : text)
            ch = alphabet[random() % (sizeof alphabet - 1)];
        CXMLFile file;
        // A random text may happen to parse, so success isn't judged; only a failure has a
        // required outcome.
        if (!file.Parse(text)) {
            EXPECT_EQ(file.GetRoot().GetChildCount(), 0u) << text;
        }
    }
}

TEST(CXMLFile, LoadDropsCarriageReturnsAndFailsOnMissingFiles)
{
    testkit::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    CXMLFile file;
    // The line break inside the text arrives as a bare newline, and the breaks between elements
    // leave no text nodes behind.
    EXPECT_TRUE(file.Load(dir.Write("f.xml", "<r>\r\n <a x=\"1\">v\r\nw</a>\r\n</r>\r\n")));
    EXPECT_EQ(Dump(file.GetRoot()), "XML:ROOT(r(a(@x=1 \"v\nw\")))");

    CXMLFile missing;
    EXPECT_FALSE(missing.Load(dir.Path("none.xml")));
    EXPECT_EQ(missing.GetRoot().GetChildCount(), 0u);
}
