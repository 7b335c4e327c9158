#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace base {

// One node of the tree the reader builds: an element (named), an attribute
// (named, with a value) or a text.
class CXMLElement {
public:
    enum Kind : int32_t { kElement = 1, kAttribute = 2, kText = 3 };

    CXMLElement(Kind kind, std::string data, std::string value = {});
    virtual ~CXMLElement() = default;

    Kind GetKind() const { return m_kind; }
    // The element's or attribute's name, or the text of a text node.
    const std::string& GetData() const { return m_data; }
    // The attribute's value; empty for other kinds.
    const std::string& GetValue() const { return m_value; }

    size_t GetChildCount() const { return m_children.size(); }
    // Children in document order.
    const std::vector<std::unique_ptr<CXMLElement>>& GetChildren() const { return m_children; }
    CXMLElement& AddChild(Kind kind, std::string data, std::string value = {});

private:
    Kind m_kind;
    std::string m_data;
    std::vector<std::unique_ptr<CXMLElement>> m_children;
    std::string m_value;
};

// A small, forgiving reader for the device-definition file: no declarations,
// entities, namespaces or encodings. The whole text stays in memory and each
// nesting level is scanned once by its own ParseElement call.
class CXMLFile {
public:
    static constexpr const char* kRootName = "XML:ROOT";
    // Longest token, and longest attribute name or value, a level keeps.
    static constexpr size_t kMaxToken = 254;
    static constexpr size_t kMaxAttribute = 255;
    // Deeper nesting is refused rather than risking the stack.
    static constexpr int kMaxDepth = 200;

    CXMLFile();
    virtual ~CXMLFile() = default;

    // Reads a whole file as text (carriage returns dropped, as in text mode)
    // and parses it under a fresh root. False when the file cannot be read, is
    // empty or fails to parse; the tree is then empty.
    bool Load(const std::string& path);
    // The same for a text already in memory.
    bool Parse(std::string text);

    // Parses text[start..end] (both inclusive) and appends the nodes of this
    // level to `parent`. 0 on failure.
    int ParseElement(CXMLElement* parent, int start, int end);

    CXMLElement& GetRoot() { return *m_root; }
    const CXMLElement& GetRoot() const { return *m_root; }
    const std::string& GetText() const { return m_text; }

private:
    int ParseLevel(CXMLElement* parent, int start, int end, int depth);

    std::string m_text;
    std::unique_ptr<CXMLElement> m_root;
};

} // namespace base
