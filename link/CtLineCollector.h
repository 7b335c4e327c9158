#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devlink {

// The collection area of the CT sensor's poller: received bytes are joined
// until a carriage return ends a data line, whose first two comma-separated
// fields are the temperature and the conductivity.
class CCtLineCollector {
public:
    static constexpr size_t kAreaSize = 1024;
    // A line starts this many bytes before its first comma.
    static constexpr size_t kLeadBeforeComma = 8;

    struct Line {
        std::string bytes; // from the line start through the byte after its carriage return
        double temperature = 0.0;
        double conductivity = 0.0;
    };

    // Takes received bytes; the data line they complete, if any.
    std::optional<Line> Take(const uint8_t* bytes, size_t count);
    void Clear();
    size_t Stored() const { return m_area.size(); }

private:
    std::vector<uint8_t> m_area;
};

} // namespace devlink
