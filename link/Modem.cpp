/*
 * Upper-cases a modem initialisation string before searching it, so that "at" is found and cut out
 * in either case.
 */
#include "link/Modem.h"

#include <algorithm>
#include <cctype>

namespace devlink {

void CModem::SetInitString(const std::string& text)
{
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (size_t at = upper.find("AT"); at != std::string::npos; at = upper.find("AT", at))
        upper.erase(at, 2);
    m_initString = upper;
}

} // namespace devlink
