/*
 * Checks how a configuration error code and a hint become the text shown. The low 16 bits of the
 * code, read as a signed number, select a message that is prefixed with that number in brackets,
 * and zero gives an empty text. The hint's text is added only when the code has no message of its
 * own.
 */
#include "instrument/ConfigErrorText.h"

#include "resources/StringTable.h"

#include <gtest/gtest.h>

using namespace instrument;

TEST(ConfigErrorText, PrefixesTheCodeAndFallsBackToTheHint)
{
    const std::string invalid = "\r\rThe configuration may be invalid.\rPlease check your configuration parameters.";
    struct Case {
        ConfigErrorCode code;
        uint32_t hint;
        std::string text;
    };
    // Worked through the low 16 bits: 0x10009 is code 9, 0xFFFF is -1 and 0x8000 is -32768.
    const Case cases[] = {
        {0, 0, ""},
        {0, kHintInvalidConfiguration, ""},
        {0x10000, kHintInvalidConfiguration, ""}, // the low 16 bits are zero
        {9, kHintInvalidConfiguration, "\r[9] Invalid cell size."},
        {1, 0, "\r[1] Invalid frequency in head file."},
        {31, 0, "\r[31] Inductive modem is not supported\rtogether with raw magnetometer data."},
        {138, 0,
         "\r[138] Tavrin communication problem when reading production configuration.\n"
         "Press Connect to restore communication."},
        {402, 0, "\r[402] Invalid IMU data format.Only dAng dVel Orient is supported."},
        {0x10009, 0, "\r[9] Invalid cell size."},
        {25, kHintInvalidConfiguration, "\r[25] Unkown error." + invalid},
        {25, kHintAcknowledgeNotReceived, "\r[25] Unkown error.\rAcknowledge not received."},
        {25, 0, "\r[25] Unkown error."},
        {25, 1, "\r[25] Unkown error."}, // a hint the table lacks adds nothing
        {0xFFFF, 0, "\r[-1] Unkown error."},
        {0x8000, 0, "\r[-32768] Unkown error."},
        {-200, 0, "\r[-200] Unkown error."}, // looked up by the signed value, so not code 200
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetConfigErrorText(c.code, c.hint), c.text) << c.code;
    // Ties the literal used in the expectations above to the string table, so a changed resource
    // shows up here by itself.
    EXPECT_EQ(resources::LoadString(kHintInvalidConfiguration), invalid);
}

TEST(ConfigErrorText, EveryCodeOfEachRangeHasItsText)
{
    // The first and last code of each run of the table.
    const ConfigErrorCode known[] = {1, 24, 31, 32, 40, 41, 100, 104, 110, 111, 120, 147, 200, 204, 400, 402};
    // Finding nothing is the pass here, so the search word must match the fallback text letter for
    // letter.
    for (const auto code : known)
        EXPECT_EQ(GetConfigErrorText(code).find("Unkown"), std::string::npos) << code;
    // The codes just outside each run, so a run that grows or shrinks by one fails here or above.
    const ConfigErrorCode unknown[] = {25, 30, 33, 39, 42, 99, 105, 109, 112, 119, 148, 199, 205, 399, 403};
    for (const auto code : unknown)
        EXPECT_NE(GetConfigErrorText(code).find("Unkown error."), std::string::npos) << code;
}
