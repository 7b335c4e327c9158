/*
 * Flattens a device XML tree into one record per product, visiting nodes depth first and carrying
 * what was seen so far in a shared state. A product is complete only when the next product or
 * manufacturer begins, so Walk stores it at that point and Load stores the last one after the
 * walk. New records go to the front of the list, which leaves the latest one read ahead of those
 * before it.
 */
#include "instrument/DeviceDefinitions.h"

#include "base/TextNumber.h"
#include "base/XMLFile.h"

namespace instrument {

// Passed by reference through the recursion and not restored on return, so a value read at one
// node stays in force until a later node overwrites it.
struct CDeviceDefinitions::WalkState {
    std::string element;
    std::string attribute;
    std::string text;
    bool inManufacturer = false;
    bool productPending = false;
    CDeviceDefinition working;
};

bool CDeviceDefinitions::Load(const std::string& path)
{
    base::CXMLFile file;
    if (!file.Load(path))
        return false;
    WalkState state;
    Walk(file.GetRoot(), state);
    if (state.productPending)
        m_list.push_front(state.working);
    return true;
}

void CDeviceDefinitions::Walk(const base::CXMLElement& node, WalkState& s)
{
    switch (node.GetKind()) {
    case base::CXMLElement::kElement:
        s.element = node.GetData();
        s.attribute.clear();
        s.text.clear();
        break;
    case base::CXMLElement::kAttribute:
        s.attribute = node.GetData();
        s.text = node.GetValue();
        break;
    case base::CXMLElement::kText:
        // Without this clear, text following a name attribute would still match the name branches
        // below and replace the value.
        s.attribute.clear();
        s.text = node.GetData();
        break;
    }
    const bool isElement = node.GetKind() == base::CXMLElement::kElement;
    const bool isText = node.GetKind() == base::CXMLElement::kText && !s.text.empty();

    // The working definition is never cleared: a product without an icon or
    // decoder keeps the previous product's, and products share their
    // manufacturer's fields.
    if (isElement && s.element == "manufacturer") {
        if (s.productPending)
            m_list.push_front(s.working);
        s.productPending = false;
        s.inManufacturer = true;
        s.element.clear();
    } else if (isElement && s.element == "product") {
        if (s.productPending)
            m_list.push_front(s.working);
        s.productPending = true;
        s.element.clear();
    } else if (s.attribute == "mid" && s.inManufacturer) {
        s.working.m_manufacturerId = base::NumberFromText<int32_t>(s.text);
    } else if (s.attribute == "name" && s.inManufacturer && !s.productPending) {
        // With a manufacturer named A holding a product named B, A arrives while no product is
        // pending and B once one is.
        s.working.m_manufacturerName = s.text;
    } else if (isText && s.element == "description" && s.inManufacturer) {
        s.working.m_description = s.text;
    } else if (s.attribute == "pid" && s.productPending) {
        s.working.m_productId = base::NumberFromText<int32_t>(s.text);
    } else if (s.attribute == "name" && s.productPending) {
        s.working.m_productName = s.text;
    } else if (isText && s.element == "icon_file" && s.inManufacturer) {
        s.working.m_iconFile = s.text;
    } else if (isText && s.element == "decoder" && s.productPending) {
        s.working.m_decoder = s.text;
    }

    for (const auto& child : node.GetChildren())
        Walk(*child, s);
}

void CDeviceDefinitions::Copy(const CDeviceDefinitions& other)
{
    if (this != &other)
        m_list = other.m_list;
}

const CDeviceDefinition* CDeviceDefinitions::FindByProductId(int32_t productId) const
{
    // With duplicate ids the one loaded last wins. The pointer survives a later Load, but a Copy
    // into this list can invalidate it.
    for (const auto& d : m_list)
        if (d.m_productId == productId)
            return &d;
    return nullptr;
}

} // namespace instrument
