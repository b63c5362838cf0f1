// The ASCII sets and case tables, computed at compile time, and the case mapping, comparison and
// digit functions over them.
#include "foundation/core/bytes/Ascii.h"

#include "foundation/core/exceptions/DebuggableException.h"

#include <algorithm>
#include <array>

namespace {

constexpr ByteSet lowercaseAlphabet = ByteSet::Range('a', 'z');
constexpr ByteSet uppercaseAlphabet = ByteSet::Range('A', 'Z');
constexpr ByteSet alphabetic = lowercaseAlphabet | uppercaseAlphabet;
constexpr ByteSet numeric = ByteSet::Range('0', '9');
constexpr ByteSet alphanumeric = alphabetic | numeric;
// Excludes the space, which plainText adds.
constexpr ByteSet printable = ByteSet::Range(0x21, 0x7E);
constexpr ByteSet plainText = ByteSet::Range(0x20, 0x7E);
constexpr ByteSet control = ByteSet::Range(0x00, 0x1F) | ByteSet::Of("\x7F");
constexpr ByteSet high = ByteSet::Range(0x80, 0xFF);
// Everything outside 0x21 to 0x7E, so it holds the space as well as the control and high bytes.
constexpr ByteSet unprintable = ~printable;
constexpr ByteSet low = ~high;
// Vertical tab and form feed are not members.
constexpr ByteSet whiteSpace = ByteSet::Of("\t\n\r ");
constexpr ByteSet linearWhiteSpace = ByteSet::Of("\t ");
// The 94 printable characters less 62 letters and digits leave 32.
constexpr ByteSet punctuation = printable - alphanumeric;
constexpr ByteSet hexDigits = numeric | ByteSet::Range('A', 'F') | ByteSet::Range('a', 'f');
constexpr ByteSet alphabetic_ = alphabetic | ByteSet::Of("_");
constexpr ByteSet alphanumeric_ = alphanumeric | ByteSet::Of("_");
constexpr ByteSet newline = ByteSet::Of("\r\n");

// The identity with the letters of `from` moved by `shift`.
constexpr Ascii::CaseTable MakeCaseTable(const ByteSet& from, int shift) {
    Ascii::CaseTable table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const bool moves = from.Contains(static_cast<std::uint8_t>(byte));
        // Bytes outside `from` map to themselves, which lets callers look up any byte without
        // testing it first.
        table[byte] = static_cast<std::uint8_t>(moves ? static_cast<int>(byte) + shift : byte);
    }
    return table;
}

// One filter of each kind serves the whole process; LowerCase() and RaiseCase() hand out
// references to them.
constinit Ascii::CaseLoweringFilter loweringFilter;
constinit Ascii::CaseRaisingFilter raisingFilter;

void MapInto(const Ascii::CaseTable& table, ConstData in, Data out) {
    // Limits the work to what `out` can hold, so the transform never writes past its end.
    const ConstData fitting(in.Start(), in.Start() + std::min(in.Size(), out.Size()));
    std::transform(fitting.begin(), fitting.end(), out.begin(),
                   [&table](std::uint8_t byte) { return table[byte]; });
    // Thrown after the fitting part is written: "ABC" into two bytes leaves "ab" there and then
    // raises DataOverflow.
    if (fitting.Size() < in.Size()) throw DataOverflow();
}

void MapAcross(const Ascii::CaseTable& table, ConstBuffer& in, Buffer& out) {
    // Taking the smaller size means MapInto cannot overflow here. Input that does not fit stays
    // unread for a later call with fresh room.
    const std::uint32_t count = std::min(in.Size(), out.RoomSize());
    MapInto(table, ConstData(in.Cursor(), in.Cursor() + count), out.Room());
    in.Skip(count);
    out.Advance(count);
}

std::string MappedCopy(const Ascii::CaseTable& table, ConstData in) {
    // The copy has the size of the input, so MapInto never throws for it.
    std::string copy(in.Size(), '\0');
    MapInto(table, in, Data(copy.data(), copy.size()));
    return copy;
}

// True for empty data, and bytes that are not letters never make it false.
bool Unchanged(const Ascii::CaseTable& table, ConstData data) {
    return std::all_of(data.begin(), data.end(),
                       [&table](std::uint8_t byte) { return table[byte] == byte; });
}

// Finds the first position where the mapped bytes differ and returns their difference. The sign
// gives the order; the size of the result has no further meaning.
long CompareMapped(const Ascii::CaseTable& table, ConstData a, ConstData b) {
    auto [left, right] =
        std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                      [&table](std::uint8_t x, std::uint8_t y) { return table[x] == table[y]; });
    if (left != a.end() && right != b.end()) return long{table[*left]} - long{table[*right]};
    // No difference within the common length: equal sizes are a match, otherwise the shorter range
    // sorts first, so "ab" comes before "ABC".
    if (a.Size() == b.Size()) return 0;
    return a.Size() < b.Size() ? -1 : 1;
}

} // namespace

// Constant initialisation makes both tables ready before any constructor of a static object runs.
constinit const Ascii::CaseTable Ascii::lowercaseTable =
    MakeCaseTable(uppercaseAlphabet, 'a' - 'A');
constinit const Ascii::CaseTable Ascii::uppercaseTable =
    MakeCaseTable(lowercaseAlphabet, 'A' - 'a');

const ByteSet& Ascii::Printable() {
    return printable;
}
const ByteSet& Ascii::Unprintable() {
    return unprintable;
}
const ByteSet& Ascii::PlainText() {
    return plainText;
}
const ByteSet& Ascii::Control() {
    return control;
}
const ByteSet& Ascii::High() {
    return high;
}
const ByteSet& Ascii::Low() {
    return low;
}
const ByteSet& Ascii::WhiteSpace() {
    return whiteSpace;
}
const ByteSet& Ascii::LinearWhiteSpace() {
    return linearWhiteSpace;
}
const ByteSet& Ascii::Alphabetic() {
    return alphabetic;
}
const ByteSet& Ascii::Numeric() {
    return numeric;
}
const ByteSet& Ascii::Alphanumeric() {
    return alphanumeric;
}
const ByteSet& Ascii::Punctuation() {
    return punctuation;
}
const ByteSet& Ascii::HexDigits() {
    return hexDigits;
}
const ByteSet& Ascii::Alphabetic_() {
    return alphabetic_;
}
const ByteSet& Ascii::Alphanumeric_() {
    return alphanumeric_;
}
const ByteSet& Ascii::LowercaseAlphabet() {
    return lowercaseAlphabet;
}
const ByteSet& Ascii::UppercaseAlphabet() {
    return uppercaseAlphabet;
}
const ByteSet& Ascii::Newline() {
    return newline;
}

void Ascii::LowerCase(ConstData in, Data out) {
    MapInto(lowercaseTable, in, out);
}
void Ascii::RaiseCase(ConstData in, Data out) {
    MapInto(uppercaseTable, in, out);
}
void Ascii::LowerCase(ConstBuffer& in, Buffer& out) {
    MapAcross(lowercaseTable, in, out);
}
void Ascii::RaiseCase(ConstBuffer& in, Buffer& out) {
    MapAcross(uppercaseTable, in, out);
}
std::string Ascii::LowerCase(ConstData in) {
    return MappedCopy(lowercaseTable, in);
}
std::string Ascii::RaiseCase(ConstData in) {
    return MappedCopy(uppercaseTable, in);
}
Ascii::CaseLoweringFilter& Ascii::LowerCase() {
    return loweringFilter;
}
Ascii::CaseRaisingFilter& Ascii::RaiseCase() {
    return raisingFilter;
}

// Means that lowering would change nothing: "a1-" passes, "aB" does not, and empty data counts as
// lowercase and uppercase alike.
bool Ascii::IsLowercase(ConstData data) {
    return Unchanged(lowercaseTable, data);
}
bool Ascii::IsUppercase(ConstData data) {
    return Unchanged(uppercaseTable, data);
}

bool Ascii::EqualIgnoringCase(ConstData a, ConstData b) {
    // Different sizes can never match, so the bytes need not be read.
    if (a.Size() != b.Size()) return false;
    // With equal sizes, the same start means the same bytes, and the scan is skipped.
    return a.Start() == b.Start() || CompareMapped(lowercaseTable, a, b) == 0;
}

// Differs from CompareUppercase for characters between 'Z' and 'a'. '_' is 0x5F: against 'a' it
// gives 0x5F - 0x61 = -2 here, but 0x5F - 0x41 = 30 there.
long Ascii::CompareLowercase(ConstData a, ConstData b) {
    return CompareMapped(lowercaseTable, a, b);
}
long Ascii::CompareUppercase(ConstData a, ConstData b) {
    return CompareMapped(uppercaseTable, a, b);
}

long Ascii::CompareLowercase(const char* a, const char* b) {
    return CompareLowercase(ConstData(ConstCString(a)), ConstData(ConstCString(b)));
}

// The caller must pass a hex digit, as other bytes are not detected. '7' is 0x37 - 0x30 = 7; for
// letters, setting bit 0x20 folds the case first, so 'A' (0x41) becomes 0x61 and 0x61 - 0x57 = 10.
std::uint32_t Ascii::HexDigitValue(std::uint8_t byte) {
    return byte < 0x3A ? byte - 0x30U : (byte | 0x20U) - 0x57U;
}

// Expects 0 to 15 and gives lowercase letters: 11 becomes 'a' + 1, which is 'b'.
std::uint8_t Ascii::HexDigit(std::uint32_t value) {
    return static_cast<std::uint8_t>(value < 10 ? '0' + value : 'a' + value - 10);
}

// Checks all 256 entries against plain range tests, independent of ByteSet and MakeCaseTable that
// built them. For 'A', 0x41 must map to 0x61 in the lowercase table and to itself in the other.
bool Ascii::CaseTablesAreCorrect() {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const bool upper = byte >= 'A' && byte <= 'Z';
        const bool lower = byte >= 'a' && byte <= 'z';
        if (lowercaseTable[byte] != (upper ? byte + 0x20 : byte)) return false;
        if (uppercaseTable[byte] != (lower ? byte - 0x20 : byte)) return false;
    }
    return true;
}
