// Unicode encoding names by host byte order, and byte-order marks recognised in the right order.
#include "foundation/io/encodings/EncodingNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Name(const IANANamedTextEncoding& encoding) {
    return std::string(encoding.CString());
}

TEST(IANAEncodingName, NamesTheHostOrderForms) {
    EXPECT_EQ(Name(IANAEncodingName<UTF8>()), "UTF-8");
    const std::string order = HostIsLittleEndian() ? "LE" : "BE";
    EXPECT_EQ(Name(IANAEncodingName<UTF16>()), "UTF-16" + order);
    EXPECT_EQ(Name(IANAEncodingName<UTF32>()), "UTF-32" + order);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    EXPECT_TRUE(HostIsLittleEndian());
#else
    EXPECT_FALSE(HostIsLittleEndian());
#endif
}

TEST(BomEater, RecognisesEachMarkAndDropsIt) {
    struct Case {
        std::string bytes;
        std::string encoding;
        std::string rest;
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF"
         "abc",
         "UTF-8", "abc"},
        {"\xFF\xFE\x00\x00"
         "A\x00\x00\x00"s,
         "UTF-32LE", "A\x00\x00\x00"s},
        {"\x00\x00\xFE\xFF"
         "\x00\x00\x00"
         "A"s,
         "UTF-32BE",
         "\x00\x00\x00"
         "A"s},
        {"\xFF\xFE"
         "A\x00"s,
         "UTF-16LE", "A\x00"s},
        {"\xFE\xFF"
         "\x00"
         "A"s,
         "UTF-16BE",
         "\x00"
         "A"s},
        {"\xFF\xFE"s, "UTF-16LE", ""},
        {"plain", "ISO-8859-1", "plain"},
        {"\xEF\xBB", "ISO-8859-1", "\xEF\xBB"},
        {"", "ISO-8859-1", ""},
    };
    const IANANamedTextEncoding declared("ISO-8859-1");
    for (const Case& c : cases) {
        const UStringRef<IANANamedTextEncoding> text = BomEater(ConstData(c.bytes), declared);
        EXPECT_EQ(Name(text.Encoding()), c.encoding) << c.bytes;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits()),
                  c.rest);
    }
}

TEST(IANANamedTextEncoding, HoldsNamesUpTo48Bytes) {
    EXPECT_EQ(IANANamedTextEncoding(std::string(48, 'x')).Length(), 48u);
    EXPECT_THROW(IANANamedTextEncoding(std::string(49, 'x')), ConstDataCapacityExceeded);
}

} // namespace
