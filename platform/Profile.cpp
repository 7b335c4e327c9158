#include "platform/Profile.h"

namespace platform {

namespace {

template <typename Map, typename Value>
Value Find(const Map& map, const std::string& section, const std::string& key, const Value& fallback)
{
    const auto it = map.find({section, key});
    return it == map.end() ? fallback : it->second;
}

} // namespace

int MemoryProfile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return Find(m_ints, section, key, defaultValue);
}

bool MemoryProfile::WriteInt(const std::string& section, const std::string& key, int value)
{
    std::lock_guard lock(m_mutex);
    m_ints[{section, key}] = value;
    return true;
}

std::string MemoryProfile::GetString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return Find(m_strings, section, key, defaultValue);
}

bool MemoryProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_strings[{section, key}] = value;
    return true;
}

std::optional<std::vector<uint8_t>> MemoryProfile::GetBinary(const std::string& section, const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_binaries.find({section, key});
    if (it == m_binaries.end())
        return std::nullopt;
    return it->second;
}

bool MemoryProfile::WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value)
{
    std::lock_guard lock(m_mutex);
    m_binaries[{section, key}] = value;
    return true;
}

} // namespace platform
