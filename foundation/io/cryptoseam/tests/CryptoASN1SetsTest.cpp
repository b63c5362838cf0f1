// SET OF and SEQUENCE OF coding through the bound d2i_ASN1_SET and i2d_ASN1_SET, with INTEGER
// elements so that every byte is visible: a SET is written in DER order, a SEQUENCE in stack
// order; reading gives the elements back; malformed input is refused with a queued reason,
// leaving the input position and the caller's stack untouched or emptied, never half-filled.
#include "foundation/io/cryptoseam/CryptoASN1Sets.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void FreeInteger(void* integer) {
    Crypto().ASN1_INTEGER_free(static_cast<ASN1_INTEGER*>(integer));
}

d2i_of_void* ReadInteger() {
    return reinterpret_cast<d2i_of_void*>(Crypto().d2i_ASN1_INTEGER);
}

i2d_of_void* WriteInteger() {
    return reinterpret_cast<i2d_of_void*>(Crypto().i2d_ASN1_INTEGER);
}

// A stack of INTEGERs, freed with its elements.
class IntegerStack {
public:
    explicit IntegerStack(const std::vector<long>& values) : stack_(Crypto().sk_new_null()) {
        for (long value : values) {
            ASN1_INTEGER* integer = Crypto().ASN1_INTEGER_new();
            Crypto().ASN1_INTEGER_set(integer, value);
            Crypto().sk_push(stack_, integer);
        }
    }
    explicit IntegerStack(OPENSSL_STACK* stack) : stack_(stack) {}
    ~IntegerStack() { Crypto().sk_pop_free(stack_, FreeInteger); }
    IntegerStack(const IntegerStack&) = delete;
    IntegerStack& operator=(const IntegerStack&) = delete;

    OPENSSL_STACK* Get() const { return stack_; }
    std::vector<long> Values() const {
        std::vector<long> values;
        for (int i = 0; i < Crypto().sk_num(stack_); ++i)
            values.push_back(Crypto().ASN1_INTEGER_get(
                static_cast<const ASN1_INTEGER*>(Crypto().sk_value(stack_, i))));
        return values;
    }

private:
    OPENSSL_STACK* stack_;
};

Bytes Write(const IntegerStack& stack, int tag, int isSet) {
    const int size = Crypto().i2d_ASN1_SET(stack.Get(), nullptr, WriteInteger(), tag,
                                           cryptoASN1ClassUniversal, isSet);
    Bytes bytes(static_cast<std::size_t>(size));
    unsigned char* cursor = bytes.data();
    EXPECT_EQ(Crypto().i2d_ASN1_SET(stack.Get(), &cursor, WriteInteger(), tag,
                                    cryptoASN1ClassUniversal, isSet),
              size);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    return bytes;
}

OPENSSL_STACK* Read(const Bytes& bytes, const unsigned char** cursor, OPENSSL_STACK** into,
                    int tag = cryptoASN1TagSet) {
    *cursor = bytes.data();
    return Crypto().d2i_ASN1_SET(into, cursor, static_cast<long>(bytes.size()), ReadInteger(),
                                 FreeInteger, tag, cryptoASN1ClassUniversal);
}

TEST(CryptoASN1SetsTest, SetIsWrittenInDEROrderSequenceInStackOrder) {
    const IntegerStack stack({5, 300, 1});
    EXPECT_EQ(Write(stack, cryptoASN1TagSet, cryptoASN1IsSet),
              (Bytes{0x31, 0x0a, 0x02, 0x01, 0x01, 0x02, 0x01, 0x05, 0x02, 0x02, 0x01, 0x2c}));
    EXPECT_EQ(Write(stack, 16, cryptoASN1IsSequence),
              (Bytes{0x30, 0x0a, 0x02, 0x01, 0x05, 0x02, 0x02, 0x01, 0x2c, 0x02, 0x01, 0x01}));
    const IntegerStack empty(std::vector<long>{});
    EXPECT_EQ(Write(empty, cryptoASN1TagSet, cryptoASN1IsSet), (Bytes{0x31, 0x00}));
    // No stack, nothing written; a null output buffer is refused rather than written through.
    EXPECT_EQ(Crypto().i2d_ASN1_SET(nullptr, nullptr, WriteInteger(), cryptoASN1TagSet, 0, 1), 0);
    unsigned char* nowhere = nullptr;
    EXPECT_EQ(Crypto().i2d_ASN1_SET(stack.Get(), &nowhere, WriteInteger(), cryptoASN1TagSet, 0, 1),
              -1);
}

TEST(CryptoASN1SetsTest, ReadingGivesTheElementsBackAndAdvancesPastTheSet) {
    const IntegerStack written({5, 300, 1});
    Bytes bytes = Write(written, cryptoASN1TagSet, cryptoASN1IsSet);
    bytes.push_back(0xff); // whatever follows the set is left for the caller
    const unsigned char* cursor = nullptr;
    OPENSSL_STACK* out = nullptr;
    const IntegerStack read(Read(bytes, &cursor, &out));
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_EQ(out, read.Get());
    EXPECT_EQ(read.Values(), (std::vector<long>{1, 5, 300}));
    EXPECT_EQ(cursor, bytes.data() + bytes.size() - 1);

    // A stack given by the caller is emptied and reused.
    const Bytes other{0x31, 0x03, 0x02, 0x01, 0x07};
    OPENSSL_STACK* reused = read.Get();
    EXPECT_EQ(Read(other, &cursor, &reused), read.Get());
    EXPECT_EQ(read.Values(), (std::vector<long>{7}));
}

TEST(CryptoASN1SetsTest, MalformedInputIsRefusedWithAReason) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty input", {}},
        {"a SEQUENCE where a SET is expected", {0x30, 0x03, 0x02, 0x01, 0x05}},
        {"a primitive element with the SET tag", {0x11, 0x03, 0x02, 0x01, 0x05}},
        {"length beyond the input", {0x31, 0x0a, 0x02, 0x01, 0x05}},
        {"indefinite length", {0x31, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00}},
        {"an element of another type", {0x31, 0x03, 0x04, 0x01, 0x05}},
        {"a truncated last element", {0x31, 0x05, 0x02, 0x01, 0x05, 0x02, 0x02}},
        {"an element running past the set", {0x31, 0x04, 0x02, 0x01, 0x05, 0x02, 0x01, 0x06}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Crypto().ERR_clear_error();
        const unsigned char* cursor = nullptr;
        OPENSSL_STACK* out = nullptr;
        EXPECT_EQ(Read(c.bytes, &cursor, &out), nullptr);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(cursor, c.bytes.data());
        EXPECT_NE(Crypto().ERR_peek_error(), 0u);
        Crypto().ERR_clear_error();
    }
}

TEST(CryptoASN1SetsTest, RefusedInputLeavesTheCallersStackEmpty) {
    IntegerStack stack({1, 2});
    OPENSSL_STACK* reused = stack.Get();
    const Bytes bad{0x31, 0x06, 0x02, 0x01, 0x05, 0x04, 0x01, 0x00};
    const unsigned char* cursor = nullptr;
    EXPECT_EQ(Read(bad, &cursor, &reused), nullptr);
    EXPECT_EQ(reused, stack.Get());
    EXPECT_TRUE(stack.Values().empty());
    Crypto().ERR_clear_error();
}

} // namespace
