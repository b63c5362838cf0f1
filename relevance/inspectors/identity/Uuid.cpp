// Parsing and printing uuids.
#include "relevance/inspectors/identity/Uuid.h"

#include "foundation/text/errors/ExceptionCopier.h"
#include "relevance/inspectors/system/InspectorText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Converts uuids between text, byte strings and a struct of numbers, with a 16-byte array in text
// order as the common middle form. Parsing finds where the digits begin, takes 32 of them with
// separators skipped, and assembles the fields with FromBytes; printing goes back through ToBytes.
// The comparisons rest on uuid::compare, and those with a string operand parse it first, so they
// can throw as parsing does. Input that is rejected here ends in InvalidUUID, never in a partly
// filled uuid.
const ExceptionCopierRegistration<InvalidUUID> copier;

using Bytes = std::array<std::uint8_t, 16>;

// The ranges are spelled out, so the result does not depend on the locale. 'b' and 'B' both give
// 11; -1 marks a character that is no digit, a space or brace included.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The next character that is not a space or a hyphen, from `at` on; `at` moves to it.
bool SkipSeparators(std::string_view text, std::size_t& at) {
    // The bound is tested before the character is read. When only separators remain, `at` stops at
    // text.size() and the result is false, so callers must not index the text then.
    while (at < text.size() && (text[at] == ' ' || text[at] == '-'))
        ++at;
    return at < text.size();
}

// Running out of text and meeting a foreign character both throw. `at` ends up behind the digit,
// so repeated calls walk the text, and separators may even split a byte: "0-1" yields 0 and then
// 1.
int NextDigit(std::string_view text, std::size_t& at) {
    if (!SkipSeparators(text, at)) throw InvalidUUID();
    const int value = HexValue(text[at++]);
    if (value < 0) throw InvalidUUID();
    return value;
}

// Where the digits begin: the start, or behind the one opening brace of a braced form.
std::size_t DigitsStart(std::string_view text) {
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}');
    if (open == std::string_view::npos && close == std::string_view::npos) return 0;
    // A lone brace or a closing brace ahead of the opening one is refused before any digit is
    // read.
    if (open == std::string_view::npos || close == std::string_view::npos || open > close)
        throw InvalidUUID();
    // Both finds returned the first brace of their kind, so looking behind those positions is
    // enough to catch a second one.
    if (text.find('{', open + 1) != std::string_view::npos ||
        text.find('}', close + 1) != std::string_view::npos)
        throw InvalidUUID();
    // For "word {0123..." the opening brace is at 5 and the digits start at 6. The closing
    // position need not be passed on: '}' is neither separator nor digit, so NextDigit throws if
    // it comes too early.
    return open + 1;
}

uuid FromBytes(const Bytes& b) {
    uuid u;
    // The bytes are widened to unsigned 32 bits before shifting, because a byte of 0x80 or more
    // shifted by 24 would not fit a signed int. Bytes 01 23 45 67 become 0x01234567 on any host.
    u.time_low =
        std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    u.time_mid = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    u.time_hi_and_version = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
    std::copy(b.begin() + 8, b.end(), u.clock_seq_and_node);
    return u;
}

// Exact inverse of FromBytes: shifts pick out the high bytes first and the casts keep the low 8
// bits. The two must change together, or a uuid would no longer survive being printed and parsed
// again.
Bytes ToBytes(const uuid& u) {
    return Bytes{static_cast<std::uint8_t>(u.time_low >> 24),
                 static_cast<std::uint8_t>(u.time_low >> 16),
                 static_cast<std::uint8_t>(u.time_low >> 8),
                 static_cast<std::uint8_t>(u.time_low),
                 static_cast<std::uint8_t>(u.time_mid >> 8),
                 static_cast<std::uint8_t>(u.time_mid),
                 static_cast<std::uint8_t>(u.time_hi_and_version >> 8),
                 static_cast<std::uint8_t>(u.time_hi_and_version),
                 u.clock_seq_and_node[0],
                 u.clock_seq_and_node[1],
                 u.clock_seq_and_node[2],
                 u.clock_seq_and_node[3],
                 u.clock_seq_and_node[4],
                 u.clock_seq_and_node[5],
                 u.clock_seq_and_node[6],
                 u.clock_seq_and_node[7]};
}

// Uses comparisons instead of a subtraction, which would wrap for unsigned numbers: 0 - 0xffffffff
// is 1 and would put the smaller value last.
template <class A, class B>
int Compare(A a, B b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// UuidTest.cpp compares this text in full, so a change of wording has to be made there too.
ConstData InvalidUUID::Message() const {
    return ConstData(
        "Invalid UUID string specified. Expected format: "
        "\"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx\", \"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\", "
        "or \"xx xx xx xx xx xx xx xx-xx xx xx xx xx xx xx xx\", where 'x' represents a "
        "hexadecimal digit.");
}

// The first differing field decides. As each number was built most significant byte first, this
// gives the same order as comparing the 16 bytes from the left.
int uuid::compare(const uuid& other) const {
    if (const int c = Compare(time_low, other.time_low)) return c;
    if (const int c = Compare(time_mid, other.time_mid)) return c;
    if (const int c = Compare(time_hi_and_version, other.time_hi_and_version)) return c;
    // memcmp compares the bytes as unsigned but promises no more than the sign of its result;
    // Compare with 0 reduces that to -1, 0 or 1.
    const int c = std::memcmp(clock_seq_and_node, other.clock_seq_and_node, 8);
    return Compare(c, 0);
}

bool operator==(const uuid& a, const uuid& b) {
    return a.compare(b) == 0;
}
bool operator!=(const uuid& a, const uuid& b) {
    return a.compare(b) != 0;
}
bool operator<(const uuid& a, const uuid& b) {
    return a.compare(b) < 0;
}
bool operator<=(const uuid& a, const uuid& b) {
    return a.compare(b) <= 0;
}
// Values are compared, not spellings, so upper case, braces or other separators in the string make
// no difference.
bool operator==(const uuid& a, const inspector_string& b) {
    return a == StringAsUuid(b);
}
bool operator<(const uuid& a, const inspector_string& b) {
    return a < StringAsUuid(b);
}
bool operator<=(const uuid& a, const inspector_string& b) {
    return a <= StringAsUuid(b);
}
bool operator==(const inspector_string& a, const uuid& b) {
    return StringAsUuid(a) == b;
}
bool operator<(const inspector_string& a, const uuid& b) {
    return StringAsUuid(a) < b;
}
bool operator<=(const inspector_string& a, const uuid& b) {
    return StringAsUuid(a) <= b;
}

uuid StringAsUuid(const inspector_string& text, bool) {
    // The view below points into this string, so it has to stay a named local until parsing is
    // done.
    const std::string bytes = UTF8Bytes(text);
    const std::string_view view(bytes);
    std::size_t at = DigitsStart(view);
    Bytes parsed{};
    for (std::uint8_t& byte : parsed) {
        // The high digit is read in a statement of its own. Both calls advance `at`, and the
        // operands of | have no fixed evaluation order, so one combined expression could swap the
        // two digits.
        const int high = NextDigit(view, at);
        byte = static_cast<std::uint8_t>(high << 4 | NextDigit(view, at));
    }
    // After 32 digits, "... a" is rejected because 'a' would be a 33rd digit, while "... word" and
    // a closing brace are accepted.
    if (SkipSeparators(view, at) && HexValue(view[at]) >= 0) throw InvalidUUID();
    return FromBytes(parsed);
}

uuid StringAsUuid(const inspector_string& text) {
    return StringAsUuid(text, false);
}

uuid BinaryStringAsUuid(const binary_string& bytes) {
    const UStringRef<Binary8Bit> view = bytes.Bytes();
    // The length has to be checked before the copy, which always reads 16 bytes.
    if (view.end() - view.begin() != 16) throw InvalidUUID();
    Bytes parsed{};
    std::memcpy(parsed.data(), view.begin(), parsed.size());
    return FromBytes(parsed);
}

inspector_string uuidToString(const uuid& u, const UStringRef<UTF8>& separator, bool) {
    static constexpr char digits[] = "0123456789abcdef";
    const std::string between(reinterpret_cast<const char*>(separator.begin()),
                              reinterpret_cast<const char*>(separator.end()));
    const Bytes bytes = ToBytes(u);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Breaks before bytes 4, 6, 8 and 10 give groups of 4, 2, 2, 2 and 6 bytes, which is
        // 8-4-4-4-12 digits. The high half of a byte is written first, so 0xab becomes "ab".
        if (i == 4 || i == 6 || i == 8 || i == 10) text += between;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return UTF8String(text);
}

inspector_string UuidAsString(const uuid& u) {
    return UuidAsString(u, true);
}

inspector_string UuidAsString(const uuid& u, bool) {
    return uuidToString(u, U8("-"), false);
}

inspector_string UuidAsHexadecimal(const uuid& u) {
    return uuidToString(u, UStringRef<UTF8>(), false);
}

binary_string UuidAsBinaryString(const uuid& u) {
    const Bytes bytes = ToBytes(u);
    return binary_string(UStringRef<Binary8Bit>(bytes.data(), bytes.data() + bytes.size()));
}
