/*
 * Builds a tree of elements, attributes and texts from a text held in m_text. Loading reads the
 * file and hands it to the parse, which starts a fresh root and scans the whole text as level 0.
 * The scan works on inclusive index ranges: at the tag that closes an open element it calls itself
 * on the range between the two tags, with a new child as parent. A failure at one depth ends the
 * levels above it too, and the parse then drops the half-built tree.
 */
#include "base/XMLFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace base {

CXMLElement::CXMLElement(Kind kind, std::string data, std::string value)
    : m_kind(kind), m_data(std::move(data)), m_value(std::move(value))
{
}

CXMLElement& CXMLElement::AddChild(Kind kind, std::string data, std::string value)
{
    // Children are held by pointer, so the returned reference stays valid while more children are
    // added.
    m_children.push_back(std::make_unique<CXMLElement>(kind, std::move(data), std::move(value)));
    return *m_children.back();
}

CXMLFile::CXMLFile() : m_root(std::make_unique<CXMLElement>(CXMLElement::kElement, kRootName))
{
}

bool CXMLFile::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Parse({});
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Files written on Windows end their lines with CR LF; text mode there
    // delivers bare line feeds, and names must not keep a trailing CR.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return Parse(std::move(text));
}

bool CXMLFile::Parse(std::string text)
{
    m_text = std::move(text);
    m_root = std::make_unique<CXMLElement>(CXMLElement::kElement, kRootName);
    // ParseLevel accepts an empty range, as in <a></a>, so an empty text has to be refused here.
    if (m_text.empty())
        return false;
    if (ParseElement(m_root.get(), 0, static_cast<int>(m_text.size()) - 1))
        return true;
    // A failed parse builds nothing.
    m_root = std::make_unique<CXMLElement>(CXMLElement::kElement, kRootName);
    return false;
}

// Works on the text of the last parse. Nodes added before a failure stay under the parent; only
// Parse throws them away.
int CXMLFile::ParseElement(CXMLElement* parent, int start, int end)
{
    return ParseLevel(parent, start, end, 0);
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}
bool EndsAttributeName(char c)
{
    return IsBlank(c) || c == '<' || c == '>' || c == '?' || c == '!';
}

} // namespace

int CXMLFile::ParseLevel(CXMLElement* parent, int start, int end, int depth)
{
    if (depth > kMaxDepth)
        return 0;
    start = std::max(start, 0);
    const int last = std::min(end, static_cast<int>(m_text.size()) - 1);

    std::string token;
    std::string openName; // empty: no element open at this level
    std::string closing;
    std::string attrName;
    std::string attrValue;
    bool collecting = false;
    bool sawTag = false;
    bool expectValue = false; // after '=', before the value's opening quote
    char valueQuote = 0;      // non-zero while inside a quoted value
    int tagStart = 0;
    int contentStart = 0;
    int lastGt = -1;
    int result = 0;

    for (int i = start; i <= last; ++i) {
        const char c = m_text[i];
        // Quoted characters are handled first, so that '<', '>' and '=' inside a value are not
        // taken for markup.
        if (valueQuote) {
            if (c != valueQuote) {
                if (attrValue.size() >= kMaxAttribute)
                    return 0;
                attrValue += c;
                continue;
            }
            valueQuote = 0;
            // While an element is open, the pair belongs to it or to one inside it, whose own
            // level scans the range again.
            if (openName.empty())
                parent->AddChild(CXMLElement::kAttribute, attrName, attrValue);
            continue;
        }
        if (c == '<') {
            sawTag = true;
            collecting = true;
            token.clear();
            tagStart = i;
            continue;
        }
        if (collecting) {
            if (c == '!' || c == '?') {
                // declarations, processing instructions and comments open nothing
                collecting = false;
                continue;
            }
            if (!IsBlank(c) && c != '>') {
                if (token.size() >= kMaxToken)
                    return 0;
                token += c;
                continue;
            }
            collecting = false;
            if (c == '>')
                lastGt = i;
            if (openName.empty()) {
                openName = token;
                closing = "/" + token;
                // In <a x="1">hi</a> the name ends at index 2 and the closing tag starts at 11, so
                // the child gets 3 to 10: x="1">hi.
                contentStart = i + 1; // the start tag's attributes lie in the content
            } else if (token == closing) {
                CXMLElement& child = parent->AddChild(CXMLElement::kElement, openName);
                if (!ParseLevel(&child, contentStart, tagStart - 1, depth + 1))
                    return 0;
                openName.clear();
                result = 1;
            } else {
                result = 0; // nested tags are left to the element's own level
            }
            continue;
        }
        if (c == '>') {
            lastGt = i;
        } else if (c == '=') {
            // The name is found backwards from '=', never past the start of the range. A blank
            // right before '=' leaves it empty.
            int from = i;
            while (from > start && !EndsAttributeName(m_text[from - 1]))
                --from;
            attrName.clear();
            for (int k = from; k < i; ++k) {
                if (IsQuote(m_text[k]))
                    continue;
                if (attrName.size() >= kMaxAttribute)
                    return 0;
                attrName += m_text[k];
            }
            expectValue = true;
        } else if (expectValue && IsQuote(c)) {
            expectValue = false;
            valueQuote = c;
            attrValue.clear();
        }
    }

    if (!sawTag) {
        // With no tag in the range, the last '>' ends the element's own start tag: x="1">hi gives
        // the text hi. For <a>hi</a> the range already begins after it.
        const int from = lastGt >= start ? lastGt + 1 : start;
        if (from <= last)
            parent->AddChild(CXMLElement::kText, m_text.substr(from, last - from + 1));
        return 1;
    }
    return result;
}

} // namespace base
