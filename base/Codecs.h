#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Small text and byte codecs that the link, the records and the plan share.
namespace base {

// The sentence ("$..." without "*") with "*", the two hex digits of the XOR of
// every character after the first, and a line feed.
std::string AppendNmeaChecksum(std::string_view sentence);
// The same in place: closes the sentence that starts at `start` in `text`.
void CloseNmeaSentence(std::string& text, size_t start);

// The first occurrence of `text` within the first `length` bytes of `buffer`,
// or null; a text longer than the buffer is never found.
const uint8_t* FindText(const uint8_t* buffer, std::string_view text, size_t length);
const char* FindText(const char* buffer, std::string_view text, size_t length);

// Bits 7 down to 0 of `value` as '0' and '1'.
std::string ByteToBinaryText(int value);

// The string-table texts of the non-zero ids and the non-null texts, in
// argument order; an id the table lacks adds nothing.
std::string ComposeMessage(uint32_t id1, const char* text1 = nullptr, uint32_t id2 = 0, const char* text2 = nullptr,
                           uint32_t id3 = 0);
std::string ComposeMessageFromResources(uint32_t id1, const char* text, uint32_t id2);

// Zero-fills the `size` bytes of a fixed text field and copies as much of the
// text as fits; a text that fills the field has no terminator.
void CopyTextToFixed(uint8_t* field, std::string_view text, size_t size);
void CopyTextToFixed(char* field, std::string_view text, size_t size);

// The sum of the bytes, modulo 65536.
uint16_t ByteSum16(const uint8_t* bytes, size_t count);

} // namespace base
