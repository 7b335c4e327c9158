#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// What the toolkit's own command-line handling keeps: the document to open
// and whether a splash screen is wanted.
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;
    // Once per parameter, in order; `isFlag` when it was written after '/' or
    // '-' (the text then has that prefix removed).
    virtual void ParseParam(std::string_view text, bool isFlag, bool isLast);

    std::string m_strFileName;
    bool m_bShowSplash = false;
};

// The program's options: switches that open hidden features and a few values.
class CCmdLineInfo : public CCommandLineInfo {
public:
    CCmdLineInfo() { m_bShowSplash = true; }
    void ParseParam(std::string_view text, bool isFlag, bool isLast) override;

    bool m_bX = false, m_bTest = false, m_bAw = false, m_bA = false, m_bAm = false;
    bool m_bImu = false, m_bProd = false, m_bKrx = false, m_bDiag = false, m_bBrenk = false;
    bool m_bBeta = false, m_bDvl = false, m_bQw208 = false, m_bDist = false, m_bBl = false;
    bool m_bRs = false, m_bFs = false, m_bSo = false, m_bDa = false, m_bDo = false;
    bool m_bDh = false, m_bB4 = false, m_bWl = false, m_bTm = false, m_bH = false;
    bool m_bL = false, m_bS = false, m_bR = false, m_bT = false, m_bD = false;
    bool m_bF = false, m_bP = false, m_bMag = false, m_bWp = false, m_bEb = false;
    bool m_bWs = false;

    int m_nStartMinutes = 1;
    int m_nTest[3] = {1000, 1, 1000};
    int m_nAm = 30;
    int m_nBufferSize = 8192;  // bytes
    int m_nSideFileBlocks = 0; // 1 hardware, 2 head, 4 user
    int m_nPc = 0;
    int m_nWs = 0;
    std::string m_strP;
};

// Feeds the parameters behind the program name to `info`, each flag ('/' or
// '-' first) without its prefix.
void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args);

} // namespace app
