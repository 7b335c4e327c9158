#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace base {
class CXMLElement;
}

namespace instrument {

// One auxiliary device type of the device-definition file.
class CDeviceDefinition {
public:
    virtual ~CDeviceDefinition() = default;

    int32_t m_productId = 0;
    std::string m_productName;
    int32_t m_manufacturerId = 0;
    std::string m_manufacturerName;
    std::string m_description;
    // Not set by the loader; carried along with the record.
    int32_t m_extra[4] = {0, 0, 0, 0};
    std::string m_iconFile;
    std::string m_decoder;

    bool operator==(const CDeviceDefinition&) const = default;
};

// The auxiliary device types the program knows, read from
// "device_definitions.xml" beside the program.
class CDeviceDefinitions {
public:
    static constexpr const char* kFileName = "device_definitions.xml";

    virtual ~CDeviceDefinitions() = default;

    // Appends the file's definitions, the file's last product first. A file
    // that is missing, empty or does not parse adds nothing; false then.
    bool Load(const std::string& path);
    // Replaces this list by a copy of the other's, in the same order.
    void Copy(const CDeviceDefinitions& other);

    const std::list<CDeviceDefinition>& GetList() const { return m_list; }
    // The first definition with that product id, or null.
    const CDeviceDefinition* FindByProductId(int32_t productId) const;

private:
    struct WalkState;
    void Walk(const base::CXMLElement& node, WalkState& state);

    std::list<CDeviceDefinition> m_list;
};

} // namespace instrument
