/*
 * Closes NMEA sentences, searches and composes texts, fills fixed fields and sums bytes. The
 * functions keep no state between calls; apart from their arguments, only the string table is
 * read, by ComposeMessage. The paired overloads forward to one body, so the char and uint8_t forms
 * behave the same.
 */
#include "base/Codecs.h"

#include "resources/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace base {

std::string AppendNmeaChecksum(std::string_view sentence)
{
    std::string text(sentence);
    CloseNmeaSentence(text, 0);
    return text;
}

void CloseNmeaSentence(std::string& text, size_t start)
{
    uint8_t sum = 0;
    // The sum runs from after the first character to the end of the text, so the sentence must be
    // the last thing in it. "$AB" gives 0x41 ^ 0x42 = 0x03 and ends as "$AB*03".
    for (size_t i = start + 1; i < text.size(); ++i)
        sum ^= static_cast<uint8_t>(text[i]);
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char suffix[] = {'*', kHex[sum >> 4], kHex[sum & 15], '\n'};
    text.append(suffix, sizeof suffix);
}

const char* FindText(const char* buffer, std::string_view text, size_t length)
{
    if (buffer == nullptr || text.size() > length)
        return nullptr;
    // The view has an explicit length, so zero bytes in the buffer do not end the search.
    const std::string_view haystack(buffer, length);
    const size_t at = haystack.find(text);
    return at == std::string_view::npos ? nullptr : buffer + at;
}

const uint8_t* FindText(const uint8_t* buffer, std::string_view text, size_t length)
{
    return reinterpret_cast<const uint8_t*>(FindText(reinterpret_cast<const char*>(buffer), text, length));
}

std::string ByteToBinaryText(int value)
{
    std::string text(8, '0');
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1 << bit))
            text[7 - bit] = '1';
    return text;
}

std::string ComposeMessage(uint32_t id1, const char* text1, uint32_t id2, const char* text2, uint32_t id3)
{
    std::string message;
    const auto addId = [&](uint32_t id) {
        if (id != 0)
            message += resources::LoadString(id);
    };
    const auto addText = [&](const char* text) {
        if (text != nullptr)
            message += text;
    };
    addId(id1);
    addText(text1);
    addId(id2);
    addText(text2);
    addId(id3);
    return message;
}

std::string ComposeMessageFromResources(uint32_t id1, const char* text, uint32_t id2)
{
    return ComposeMessage(id1, text, id2);
}

void CopyTextToFixed(uint8_t* field, std::string_view text, size_t size)
{
    if (size == 0)
        return;
    std::memset(field, 0, size);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty())
        std::memcpy(field, text.data(), std::min(text.size(), size));
}

void CopyTextToFixed(char* field, std::string_view text, size_t size)
{
    CopyTextToFixed(reinterpret_cast<uint8_t*>(field), text, size);
}

uint16_t ByteSum16(const uint8_t* bytes, size_t count)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint16_t>(sum + bytes[i]);
    return sum;
}

} // namespace base
