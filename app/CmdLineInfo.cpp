/*
 * Turns the program's arguments into option members. ParseCommandLine decides whether an argument
 * is a flag, strips its prefix and calls the virtual ParseParam; the base class keeps the first
 * non-flag as the file name, the derived class interprets the flags. The flag tests run in a fixed
 * order and the first match wins, so their order is part of the syntax. Prefix tests are
 * case-sensitive, whole-word tests are not, and an unknown flag is ignored silently.
 */
#include "app/CmdLineInfo.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace app {
namespace {

// Only `text` is lowered, so `word` must be given in lower case. The size test comes first because
// std::equal would otherwise read past a shorter `word`.
bool IsWord(std::string_view text, std::string_view word)
{
    return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Reads leading digits after blanks and an optional sign from `pos`, clamped
// instead of overflowing; false, with `pos` left alone, when there are none.
bool ReadDecimal(std::string_view text, size_t& pos, int& result)
{
    size_t i = pos;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t digits = i;
    long long value = 0;
    // Clamping at each digit keeps the product small enough for long long: 99999999999 ends as
    // 2147483647, and its negative still fits an int.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    if (i == digits)
        return false;
    pos = i;
    result = static_cast<int>(negative ? -value : value);
    return true;
}

// Leading digits after an optional sign, 0 when there are none.
int DecimalValue(std::string_view text)
{
    size_t pos = 0;
    int value = 0;
    ReadDecimal(text, pos, value);
    return value;
}

// Reads "<a>,<b>,<c>" as far as it matches, as scanning "%d,%d,%d" does but
// without overflowing; fields that are not read keep their values.
void ReadCommaList(std::string_view text, int* values, int count)
{
    // With the defaults 1000, 1, 1000 the text "200,2" gives 200, 2, 1000, while ",2" changes
    // nothing because the first field has no digits.
    size_t pos = 0;
    for (int n = 0; n < count; ++n) {
        if (n > 0) {
            if (pos >= text.size() || text[pos] != ',')
                return;
            ++pos;
        }
        if (!ReadDecimal(text, pos, values[n]))
            return;
    }
}

// Keeps the result within 1 to 59: 0 and negative numbers give 1, 75 gives 59.
int StartMinutes(int n)
{
    return n <= 1 ? 1 : std::min(n, 59);
}

} // namespace

void CCommandLineInfo::ParseParam(std::string_view text, bool isFlag, bool /*isLast*/)
{
    if (!isFlag && m_strFileName.empty())
        m_strFileName = std::string(text);
}

void CCmdLineInfo::ParseParam(std::string_view text, bool isFlag, bool isLast)
{
    CCommandLineInfo::ParseParam(text, isFlag, isLast);
    // A lone '-' or '/' arrives as an empty flag and must stop here, since substr(1) throws on an
    // empty view.
    if (!isFlag || text.empty())
        return;

    const std::string_view rest = text.substr(1);
    const auto beginsWith = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };

    if (beginsWith("x")) {
        m_bX = true;
        return;
    }
    // The colon form is for the three values; a bare "test" is found in the word table below and
    // leaves m_nTest as it is.
    if (beginsWith("test:")) {
        ReadCommaList(text.substr(5), m_nTest, 3);
        m_bTest = true;
        return;
    }
    // Has to come before the "a" prefix, which would otherwise take "aw" and set m_bA.
    if (IsWord(text, "aw")) {
        m_bAw = true;
        return;
    }
    if (beginsWith("a")) {
        if (beginsWith("am")) {
            m_bAm = true;
            // "am5" gives 5, "am" keeps the current value, and "am0" or "amx" gives 1. The "tm"
            // flag below writes the same member, so the later of the two wins.
            if (text.size() > 2)
                m_nAm = std::max(1, DecimalValue(text.substr(2)));
        } else {
            m_bA = true;
        }
        return;
    }
    if (beginsWith("z"))
        return;

    struct Word {
        std::string_view word;
        bool CCmdLineInfo::*flag;
    };
    // Member pointers let one loop set whichever flag matches. The table must be searched before
    // the one-letter prefixes below: "diag" would otherwise count as "d", "rs" as "r" and "beta"
    // as "b".
    static constexpr Word words[] = {
        {"imu", &CCmdLineInfo::m_bImu},   {"test", &CCmdLineInfo::m_bTest}, {"prod", &CCmdLineInfo::m_bProd},
        {"krx", &CCmdLineInfo::m_bKrx},   {"diag", &CCmdLineInfo::m_bDiag}, {"brenk", &CCmdLineInfo::m_bBrenk},
        {"beta", &CCmdLineInfo::m_bBeta}, {"dvl", &CCmdLineInfo::m_bDvl},   {"qw208", &CCmdLineInfo::m_bQw208},
        {"dist", &CCmdLineInfo::m_bDist}, {"bl", &CCmdLineInfo::m_bBl},     {"rs", &CCmdLineInfo::m_bRs},
        {"fs", &CCmdLineInfo::m_bFs},     {"so", &CCmdLineInfo::m_bSo},     {"da", &CCmdLineInfo::m_bDa},
        {"do", &CCmdLineInfo::m_bDo},     {"dh", &CCmdLineInfo::m_bDh},     {"b4", &CCmdLineInfo::m_bB4},
        {"wl", &CCmdLineInfo::m_bWl},
    };
    for (const Word& w : words) {
        if (IsWord(text, w.word)) {
            this->*w.flag = true;
            return;
        }
    }

    if (beginsWith("tm")) {
        m_bTm = true;
        if (text.size() > 2)
            m_nAm = std::max(1, DecimalValue(text.substr(2)));
        return;
    }
    if (beginsWith("h")) {
        m_bH = true;
        return;
    }
    if (beginsWith("l")) {
        m_bL = true;
        return;
    }
    if (beginsWith("c")) {
        // Starting from 0 lets a later "c" flag replace an earlier one. Letters in either case add
        // bits: "cph" gives 3, "cU" gives 4, and "c" with none of the three letters gives 7.
        m_nSideFileBlocks = 0;
        const auto has = [&](char lower) {
            return rest.find(lower) != std::string_view::npos ||
                   rest.find(static_cast<char>(std::toupper(static_cast<unsigned char>(lower)))) !=
                       std::string_view::npos;
        };
        if (has('p'))
            m_nSideFileBlocks |= 1;
        if (has('h'))
            m_nSideFileBlocks |= 2;
        if (has('u'))
            m_nSideFileBlocks |= 4;
        if (m_nSideFileBlocks == 0)
            m_nSideFileBlocks = 7;
        return;
    }
    // Both letters share m_nStartMinutes. "s15" sets 15, "r90" sets 59, and a bare "s" keeps the
    // value already there.
    if (beginsWith("s") || beginsWith("r")) {
        if (!rest.empty())
            m_nStartMinutes = StartMinutes(DecimalValue(rest));
        (text[0] == 's' ? m_bS : m_bR) = true;
        return;
    }
    if (beginsWith("t")) {
        m_bT = true;
        return;
    }
    if (beginsWith("d")) {
        m_bD = true;
        return;
    }
    if (beginsWith("f")) {
        m_bF = true;
        return;
    }
    if (beginsWith("p")) {
        if (beginsWith("pc")) {
            if (text.size() > 2)
                m_nPc = std::max(0, DecimalValue(text.substr(2)));
        } else {
            m_bP = true;
            // Takes the text up to the first dot: "pabc.txt" gives "abc". Without a dot, find
            // returns npos and substr takes everything.
            m_strP = std::string(rest.substr(0, rest.find('.')));
        }
        return;
    }
    if (IsWord(text, "mag")) {
        m_bMag = true;
        return;
    }
    if (IsWord(text, "wp")) {
        m_bWp = true;
        return;
    }
    if (beginsWith("b")) {
        // The number counts units of 1024 bytes, at least 64: "b16" gives 65536 and "b128" gives
        // 131072. The upper limit of INT_MAX / 1024 keeps the product within an int.
        if (!rest.empty())
            m_nBufferSize = std::min(std::max(64, DecimalValue(rest)), INT_MAX / 1024) * 1024;
        return;
    }
    if (IsWord(text, "eb")) {
        m_bEb = true;
        return;
    }
    // The two forms set different members: "ws" sets just the flag, while "ws100" sets m_nWs to
    // 100 and leaves the flag alone; "ws10" is raised to 64.
    if (beginsWith("ws")) {
        if (text.size() > 2)
            m_nWs = std::max(64, DecimalValue(text.substr(2)));
        else
            m_bWs = true;
    }
}

void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // '/' also starts absolute paths here, so it marks a flag only when no
        // further '/' follows.
        const bool isFlag = !a.empty() && (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == std::string_view::npos));
        info.ParseParam(isFlag ? a.substr(1) : a, isFlag, i + 1 == args.size());
    }
}

} // namespace app
