// The value coding of the INI configuration and password files. A value is written with the
// bytes that would break a line apart or confuse the reader (control bytes, the space, the double
// quote, the percent sign and every byte from 0x80 up) as a percent sign and two upper-case
// hexadecimal digits; an empty value is written as two double quotes. Reading turns every
// percent escape back into its byte and refuses a broken escape.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The size of the buffers in which values are coded and decoded: a coded value holds at most
// cFileFormatBufferSize - 4 bytes, a decoded one at most cFileFormatBufferSize - 1.
inline constexpr std::size_t cFileFormatBufferSize = 3073;

// The value 0..15 of one hexadecimal digit (0-9, A-F, a-f), or -1 for any other byte.
int IsHexDigit(unsigned char byte);

// Codes `text` into `buffer` and ends it with a NUL. Returns 1, or 0 when `size` is below 4 or
// the coded text would not leave 4 bytes of the buffer free; `buffer` is then unspecified.
// The NUL byte is coded as well (as %00), so a value holding one survives the file.
int EncodeToFileFormat(std::string_view text, char* buffer, std::size_t size);

// Decodes `text` into `buffer`, ends it with a NUL and stores the decoded length (which may
// include NUL bytes) in `length` when given. Returns 1, or 0 for a percent sign that is not
// followed by two hexadecimal digits, for a result longer than size - 1 bytes, and for a null
// text or buffer or a zero size.
int DecodeFromFileFormat(std::string_view text, char* buffer, std::size_t size,
                         std::size_t* length = nullptr);

// The same two codings with buffers of cFileFormatBufferSize bytes; nothing when they fail.
std::optional<std::string> EncodeValueForFile(std::string_view text);
std::optional<std::string> DecodeValueFromFile(std::string_view text);
