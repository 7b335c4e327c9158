/*
 * Joins received bytes until a carriage return is stored, then cuts out the data line around the
 * first comma and reads two numbers from it. Whatever follows the line's end stays in m_area for
 * the next Take, so one collector must see a single stream in order.
 */
#include "link/CtLineCollector.h"

#include <algorithm>
#include <cstdio>

namespace devlink {

namespace {

constexpr uint8_t kCr = 0x0D;

} // namespace

void CCtLineCollector::Clear()
{
    m_area.clear();
}

std::optional<CCtLineCollector::Line> CCtLineCollector::Take(const uint8_t* bytes, size_t count)
{
    if (m_area.size() + count >= kAreaSize) {
        // an area filled without a line end holds no line: it is dropped, and
        // the next carriage return sets the collection right again
        m_area.clear();
        // Only the newest bytes of an oversized block are kept: of 1500, the first 477 are skipped
        // and 1023 stored.
        if (count >= kAreaSize) {
            bytes += count - (kAreaSize - 1);
            count = kAreaSize - 1;
        }
    }
    m_area.insert(m_area.end(), bytes, bytes + count);

    const auto lastCr = std::find(m_area.rbegin(), m_area.rend(), kCr);
    if (lastCr == m_area.rend())
        return std::nullopt;
    // A reverse iterator's distance from rend is one more than the forward index.
    const size_t cr = static_cast<size_t>(m_area.rend() - lastCr) - 1;
    const auto comma = std::find(m_area.begin(), m_area.end(), ',');
    const size_t commaAt = static_cast<size_t>(comma - m_area.begin());

    std::optional<Line> line;
    if (comma != m_area.end() && commaAt < cr) {
        // A comma at index 10 starts the line at 2; one at index 5 starts it at 0, where the
        // unsigned subtraction would wrap.
        const size_t start = commaAt < kLeadBeforeComma ? 0 : commaAt - kLeadBeforeComma;
        const size_t stop = std::min(cr + 2, m_area.size());
        Line found;
        found.bytes.assign(m_area.begin() + static_cast<std::ptrdiff_t>(start),
                           m_area.begin() + static_cast<std::ptrdiff_t>(stop));
        if (std::sscanf(found.bytes.c_str(), "%lf ,%lf", &found.temperature, &found.conductivity) == 2)
            line = std::move(found);
    }
    m_area.erase(m_area.begin(), m_area.begin() + static_cast<std::ptrdiff_t>(std::min(cr + 2, m_area.size())));
    return line;
}

} // namespace devlink
