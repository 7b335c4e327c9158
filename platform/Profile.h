#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The program's settings store: sections of named integers, texts and byte
// blocks. The program keeps it in the user's settings; tests in memory.
class Profile {
public:
    virtual ~Profile() = default;

    virtual int GetInt(const std::string& section, const std::string& key, int defaultValue) const = 0;
    virtual bool WriteInt(const std::string& section, const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const = 0;
    virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& key) const = 0;
    virtual bool WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value) = 0;
    // Removes a section with every value and every section below it
    // ("Settings/Devices/Aux3" takes "Settings/Devices/Aux3/SerialPort" along).
    virtual void DeleteSection(const std::string& section) = 0;
};

class MemoryProfile final : public Profile {
public:
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    bool WriteInt(const std::string& section, const std::string& key, int value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& key) const override;
    bool WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value) override;
    void DeleteSection(const std::string& section) override;
    // The sections that hold at least one value, in order.
    std::vector<std::string> Sections() const;

private:
    using Key = std::pair<std::string, std::string>;
    mutable std::mutex m_mutex;
    std::map<Key, int> m_ints;
    std::map<Key, std::string> m_strings;
    std::map<Key, std::vector<uint8_t>> m_binaries;
};

} // namespace platform
