// ASN.1 values: time values made from moments read back to the second across 1950, 2038 and 2050
// (UTCTime and GeneralizedTime), the length alone deciding how a time value is read, integers and
// octet strings, and the DER of the attributes made of them.
#include "agent/crypto/asn1/ASN1Values.h"

#include "foundation/formats/hashing/ASN1Time.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

TimeObject At(long long secondsSince1970) {
    return TimeObject(Instant(secondsSince1970 * 1000000), TimeZone());
}

TEST(ASN1TimeTest, AMomentReadsBackToTheSecondInEitherForm) {
    struct Case {
        long long seconds;
        int type; // 23 UTCTime, 24 GeneralizedTime
    };
    const Case cases[] = {
        {0, 23},            // 1970-01-01
        {-631152000, 23},   // 1950-01-01
        {-631152001, 24},   // 1949-12-31 23:59:59
        {951782400, 23},    // 2000-02-29
        {2147483647, 23},   // 2038-01-19 03:14:07
        {2147483648LL, 23}, // one second after
        {2524607999LL, 23}, // 2049-12-31 23:59:59
        {2524608000LL, 24}, // 2050-01-01
        {4102444800LL, 24}, // 2100-01-01
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        AutoASN1UTCTime value = NewASN1UTCTime(At(c.seconds));
        EXPECT_EQ(Crypto().ASN1_STRING_type(value.Get()), c.type);
        EXPECT_EQ(ReadASN1_TIME(value.Get()), At(c.seconds));
    }
    for (long long seconds = 0; seconds < 2145916800LL; seconds += 86399LL * 97 + 13) {
        AutoASN1UTCTime value = NewASN1UTCTime(At(seconds));
        ASSERT_EQ(ReadASN1_TIME(value.Get()), At(seconds)) << seconds;
    }
}

TEST(ASN1TimeTest, MicrosecondsAreDroppedAndNowIsNow) {
    const TimeObject moment(Instant(1700000000LL * 1000000 + 999999), TimeZone());
    EXPECT_EQ(ReadASN1_TIME(NewASN1UTCTime(moment).Get()), At(1700000000LL));
    const TimeObject before = TimeObject::NowGMT();
    const TimeObject now = ReadASN1_TIME(NewASN1UTCTimeNow().Get());
    const TimeObject inAnHour = ReadASN1_TIME(NewASN1UTCTime(3600L).Get());
    EXPECT_LE(before - now, 0);
    EXPECT_LE(now - before, 5);
    EXPECT_GE(inAnHour - now, 3600);
    EXPECT_LE(inAnHour - now, 3605);
}

// A time value of the given ASN.1 type holding the text as it stands.
AutoASN1UTCTime Holding(int type, const std::string& text) {
    const CryptoFunctions& crypto = Crypto();
    AutoASN1UTCTime value(crypto.ASN1_STRING_type_new(type));
    crypto.ASN1_STRING_set(value.Get(), text.data(), static_cast<int>(text.size()));
    return value;
}

TEST(ASN1TimeTest, TheLengthAloneDecidesTheForm) {
    struct Case {
        int type;
        const char* text;
        long long seconds; // LLONG_MIN when refused
    };
    const Case cases[] = {
        {23, "491231235959Z", 2524607999LL},
        {23, "500101000000Z", -631152000LL},
        {24, "20491231235959Z", 2524607999LL},
        {24, "19991231235959Z", 946684799LL},
        {23, "20491231235959Z", 2524607999LL},
        {24, "491231235959Z", 2524607999LL},
        {23, "4912312359Z", LLONG_MIN},
        {23, "491231235959+0100", LLONG_MIN},
        {24, "20491231235959.5Z", LLONG_MIN},
        {23, "Z491231235959", LLONG_MIN},
        {23, "491331235959Z", LLONG_MIN},
        {23, "490230235959Z", LLONG_MIN},
        {23, "", LLONG_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AutoASN1UTCTime value = Holding(c.type, c.text);
        ASSERT_EQ(Crypto().ASN1_STRING_type(value.Get()), c.type);
        ASSERT_EQ(AsConstData(value.Get()), Bytes(c.text));
        if (c.seconds == LLONG_MIN) {
            EXPECT_THROW(ReadASN1_TIME(value.Get()), InvalidASN1_TIME);
        } else {
            EXPECT_EQ(ReadASN1_TIME(value.Get()), At(c.seconds));
        }
    }
}

TEST(ASN1IntegerTest, ValuesRoundTrip) {
    for (long value : {0L, 1L, -1L, 255L, 256L, 2147483647L, -2147483648L, 4294967296L}) {
        EXPECT_EQ(AsLong(NewASN1Integer(value).Get()), value);
    }
    AutoASN1Integer integer = NewASN1Integer();
    Set(integer.Get(), 42);
    EXPECT_EQ(AsLong(integer.Get()), 42);
}

TEST(ASN1OctetStringTest, BytesAreCopiedAndEmptyIsAllowed) {
    std::string text = "digest bytes";
    AutoASN1OctetString string = NewASN1OctetString(Bytes(text));
    text[0] = 'X';
    EXPECT_EQ(AsConstData(string.Get()), Bytes("digest bytes"));
    AutoASN1OctetString copy = DuplicateASN1OctetString(string.Get());
    EXPECT_NE(copy.Get(), string.Get());
    EXPECT_EQ(AsConstData(copy.Get()), Bytes("digest bytes"));
    SetOctetString(string.Get(), ConstData());
    EXPECT_EQ(AsConstData(string.Get()).Size(), 0u);
    EXPECT_EQ(Crypto().ASN1_STRING_length(string.Get()), 0);
}

std::string DER(X509_ATTRIBUTE* attribute) {
    const CryptoFunctions& crypto = Crypto();
    std::string der(static_cast<std::size_t>(crypto.i2d_X509_ATTRIBUTE(attribute, nullptr)), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    crypto.i2d_X509_ATTRIBUTE(attribute, &out);
    return der;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

TEST(X509AttributeTest, AttributesEncodeTheirValues) {
    // SEQUENCE { OID, SET { value } }; the OIDs are pkcs-9 contentType, messageDigest and
    // signingTime (1.2.840.113549.1.9.3, .4, .5), the data content type 1.2.840.113549.1.7.1.
    EXPECT_EQ(Hex(DER(NewBooleanX509Attribute(52, true).Get())), "3010"
                                                                 "06092a864886f70d010905"
                                                                 "3103"
                                                                 "0101ff");
    EXPECT_EQ(Hex(DER(NewBooleanX509Attribute(52, false).Get())), "3010"
                                                                  "06092a864886f70d010905"
                                                                  "3103"
                                                                  "010100");
    EXPECT_EQ(Hex(DER(ContentTypeAttribute(21).Get())), "3018"
                                                        "06092a864886f70d010903"
                                                        "310b"
                                                        "06092a864886f70d010701");
    const std::uint8_t digest[] = {0xDE, 0xAD};
    EXPECT_EQ(Hex(DER(MessageDigestAttribute(OpenSSLHashValue(ConstData(digest, 2), 64)).Get())),
              "3011"
              "06092a864886f70d010904"
              "3104"
              "0402dead");
    AutoX509Attribute signingTime = SigningTimeAttribute(NewASN1UTCTime(At(0)));
    EXPECT_EQ(Hex(DER(signingTime.Get())), "301c"
                                           "06092a864886f70d010905"
                                           "310f"
                                           "170d" +
                                               Hex("700101000000Z"));
    AutoX509Attribute copy = DuplicateX509Attribute(signingTime.Get());
    EXPECT_EQ(DER(copy.Get()), DER(signingTime.Get()));
    EXPECT_NE(NewX509Attribute().Get(), nullptr);
}

TEST(X509AttributeTest, AValueStaysWithTheCallerWhenNoAttributeIsMade) {
    CryptoFunctions failing = Crypto();
    failing.X509_ATTRIBUTE_create = [](int, int, void*) -> X509_ATTRIBUTE* { return nullptr; };
    ScopedCryptoBinding binding(failing);
    AutoASN1OctetString bytes = NewASN1OctetString(Bytes("x"));
    EXPECT_THROW(NewX509Attribute(51, std::move(bytes)), NewX509AttributeFailed);
    EXPECT_THROW(NewOctetStringX509Attribute(51, Bytes("y")), NewX509AttributeFailed);
}

} // namespace
