// The RFC 7919 groups: sizes, the shape the RFC gives their primes (64 one bits at both ends, the
// binary digits of e after the leading ones), the generator 2 and no subgroup order; a failing
// library call throws and frees what was made (AddressSanitizer reports a leak).
#include "agent/webserver/tls/DiffieHellman.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string Hex(const BIGNUM* number) {
    char* text = Crypto().BN_bn2hex(number);
    std::string hex = text;
    Crypto().CRYPTO_free(text, __FILE__, __LINE__);
    return hex;
}

// The first `digits` hexadecimal digits of the fraction e / 4 (0.ADF8...).
std::string HexDigitsOfEOverFour(int digits) {
    double fraction = std::exp(1.0) / 4;
    std::string hex;
    for (int i = 0; i < digits; ++i) {
        fraction *= 16;
        const int digit = static_cast<int>(fraction);
        fraction -= digit;
        hex += "0123456789ABCDEF"[digit];
    }
    return hex;
}

// (n - 1) / 2 of an odd number n written in upper-case hexadecimal, without leading zeros.
std::string HalfOfOdd(const std::string& hex) {
    std::string half;
    int carry = 0;
    for (char c : hex) {
        const int digit = std::stoi(std::string(1, c), nullptr, 16) + carry * 16;
        half += "0123456789ABCDEF"[digit / 2];
        carry = digit % 2;
    }
    return half.substr(half.find_first_not_of('0'));
}

TEST(DiffieHellmanTest, TheFiveGroupsHaveTheirPrimesAndGeneratorTwo) {
    struct Case {
        DiffieHellman::AutoDH (*make)();
        int bits;
    };
    const Case cases[] = {
        {DiffieHellman::RFC7919_ffdhe2048, 2048}, {DiffieHellman::RFC7919_ffdhe3072, 3072},
        {DiffieHellman::RFC7919_ffdhe4096, 4096}, {DiffieHellman::RFC7919_ffdhe6144, 6144},
        {DiffieHellman::RFC7919_ffdhe8192, 8192},
    };
    const std::string ones(16, 'F');
    const std::string e = HexDigitsOfEOverFour(12);
    for (const Case& c : cases) {
        DiffieHellman::AutoDH group = c.make();
        ASSERT_TRUE(group) << c.bits;
        const BIGNUM* prime = Crypto().DH_get0_p(group.Get());
        ASSERT_NE(prime, nullptr);
        EXPECT_EQ(Crypto().BN_num_bits(prime), c.bits);
        const std::string hex = Hex(prime);
        ASSERT_EQ(hex.size(), static_cast<std::size_t>(c.bits / 4));
        EXPECT_EQ(hex.substr(0, 16), ones) << c.bits;
        EXPECT_EQ(hex.substr(16, 12), e) << c.bits;
        EXPECT_EQ(hex.substr(hex.size() - 16), ones) << c.bits;
        EXPECT_EQ(Hex(Crypto().DH_get0_g(group.Get())), "02");
        // The library recognises a published group and supplies its subgroup order itself; when
        // it does, that order is (p - 1) / 2.
        if (const BIGNUM* order = Crypto().DH_get0_q(group.Get())) {
            EXPECT_EQ(Hex(order), HalfOfOdd(hex)) << c.bits;
        }
    }
    // Each call makes an object of its own.
    DiffieHellman::AutoDH first = DiffieHellman::RFC7919_ffdhe3072();
    DiffieHellman::AutoDH second = DiffieHellman::RFC7919_ffdhe3072();
    EXPECT_NE(first.Get(), second.Get());
}

TEST(DiffieHellmanTest, AFailingCallThrowsAndLeaksNothing) {
    using Break = void (*)(CryptoFunctions&);
    const Break breaks[] = {
        [](CryptoFunctions& f) { f.DH_new_by_nid = [](int) -> DH* { return nullptr; }; },
        [](CryptoFunctions& f) { f.BN_dup = [](const BIGNUM*) -> BIGNUM* { return nullptr; }; },
        [](CryptoFunctions& f) { f.BN_set_word = [](BIGNUM*, unsigned long) { return 0; }; },
        [](CryptoFunctions& f) { f.DH_new = []() -> DH* { return nullptr; }; },
        [](CryptoFunctions& f) {
            f.DH_set0_pqg = [](DH*, BIGNUM*, BIGNUM*, BIGNUM*) { return 0; };
        },
    };
    for (Break brk : breaks) {
        CryptoFunctions functions = Crypto();
        brk(functions);
        ScopedCryptoBinding binding(functions);
        EXPECT_THROW(DiffieHellman::RFC7919_ffdhe3072(), OpenSSLError);
    }
}

} // namespace
