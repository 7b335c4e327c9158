/*
 * Keeps settings in memory, in one map for each kind of value, keyed by section and key. The same
 * name can therefore hold an integer, a text and a byte block side by side, and reading one kind
 * never converts another. Public methods take the mutex and the helpers rely on that, because it
 * is not recursive.
 */
#include "platform/Profile.h"

#include <set>

namespace platform {

namespace {

template <typename Map, typename Value>
Value Find(const Map& map, const std::string& section, const std::string& key, const Value& fallback)
{
    // A lookup that fails leaves the map unchanged, whereas operator[] would add an entry and make
    // the section appear in Sections.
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
    // Overwrites an earlier value or adds a new one; a write to memory has no failure to report,
    // hence the fixed true.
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
    // An absent block gives nullopt, so callers can tell it from a stored block of zero bytes.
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

namespace {

// The section itself or one below it.
bool IsWithin(const std::string& candidate, const std::string& section)
{
    // Requiring '/' right after the prefix keeps siblings apart: "Devices/Aux3" covers
    // "Devices/Aux3/SerialPort" but not "Devices/Aux30".
    return candidate == section ||
           (candidate.size() > section.size() && candidate.compare(0, section.size(), section) == 0 &&
            candidate[section.size()] == '/');
}

template <typename Map> void EraseWithin(Map& map, const std::string& section)
{
    std::erase_if(map, [&](const auto& entry) { return IsWithin(entry.first.first, section); });
}

} // namespace

void MemoryProfile::DeleteSection(const std::string& section)
{
    // One lock spans the three maps, so no reader sees a section half deleted.
    std::lock_guard lock(m_mutex);
    EraseWithin(m_ints, section);
    EraseWithin(m_strings, section);
    EraseWithin(m_binaries, section);
}

std::vector<std::string> MemoryProfile::Sections() const
{
    std::lock_guard lock(m_mutex);
    // The set merges sections found under several keys or in several maps and yields them sorted.
    std::set<std::string> sections;
    for (const auto& entry : m_ints)
        sections.insert(entry.first.first);
    for (const auto& entry : m_strings)
        sections.insert(entry.first.first);
    for (const auto& entry : m_binaries)
        sections.insert(entry.first.first);
    return {sections.begin(), sections.end()};
}

} // namespace platform
