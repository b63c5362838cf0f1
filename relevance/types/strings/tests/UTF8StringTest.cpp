// The "utf8 string" type: registered with its fingerprint, which is that of the bytes wherever
// they live; an empty value fingerprints as an empty byte range.
#include "relevance/types/strings/UTF8String.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fingerprints values through the function that the type information supplies and compares sum and
// bits with those of bytes accumulated directly.
Fingerprinter Fingerprinted(const inspector_utf8_string& value) {
    Fingerprinter fingerprinter;
    InspectorTypeInfo<inspector_utf8_string>::Fingerprint(fingerprinter, &value);
    return fingerprinter;
}

// Hands over a pointer into the text, so the string should outlive the use of the value.
inspector_utf8_string Over(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(UTF8StringTest, CopiesOfTheSameBytesFingerprintAlike) {
    const std::string first = "caf\xc3\xa9 text";
    const std::string second = first;
    // With equal addresses, a fingerprint taken from the pointer would pass unnoticed.
    ASSERT_NE(first.data(), second.data());
    const Fingerprinter a = Fingerprinted(Over(first));
    const Fingerprinter b = Fingerprinted(Over(second));
    EXPECT_EQ(a.Sum(), b.Sum());
    EXPECT_EQ(a.Bits(), b.Bits());
    // Exactly the bytes' range, without the length.
    Fingerprinter bytes;
    bytes.Accumulate(ConstData(first.data(), first.size()));
    EXPECT_EQ(a.Sum(), bytes.Sum());
    // The length is the same and only the last letter differs, so the content alone must change
    // the sum.
    EXPECT_NE(Fingerprinted(Over("caf\xc3\xa9 texT")).Sum(), a.Sum());
}

TEST(UTF8StringTest, AnEmptyValueFingerprintsAsAnEmptyRange) {
    const Fingerprinter empty = Fingerprinted(inspector_utf8_string{});
    Fingerprinter range;
    range.Accumulate(ConstData());
    EXPECT_EQ(empty.Sum(), range.Sum());
    // Even an empty range sets the content bit, and no other.
    EXPECT_EQ(empty.Bits(), Fingerprinter::contentBit);
}

TEST(UTF8StringTest, IsRegisteredWithItsFingerprint) {
    const GuardType* type = nullptr;
    // The assertion ends the test when the lookup throws, before the null pointer could be used
    // below.
    ASSERT_NO_THROW(type = &corevocabulary::TypeNamed("utf8 string"));
    EXPECT_EQ(type->Fingerprint(), &InspectorTypeInfo<inspector_utf8_string>::Fingerprint);
    EXPECT_EQ(type->ValueSize(), sizeof(inspector_utf8_string));
}

} // namespace
