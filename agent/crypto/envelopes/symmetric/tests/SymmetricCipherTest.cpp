// Tests of the cipher stage: a known answer, round trips with their padded sizes, a wrong key,
// short keys.
#include "agent/crypto/envelopes/symmetric/SymmetricCipher.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Hex(const std::string& text) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

const std::vector<unsigned char> key =
    Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<unsigned char> iv = Hex("000102030405060708090a0b0c0d0e0f");

std::string RunCipher(const std::string& input, const std::vector<unsigned char>& withKey,
                      SymmetricCipher::EncryptOrDecrypt direction, std::size_t pieceSize = 7) {
    std::string output;
    StringReceiver collector(output);
    SymmetricCipher cipher;
    DataReceiver& stage = cipher(collector, Crypto().EVP_aes_256_cbc(), withKey, iv, direction);
    stage.Start();
    for (std::size_t at = 0; at < input.size(); at += pieceSize)
        stage.Receive(ConstData(std::string_view(input).substr(at, pieceSize)));
    stage.ReceiveEnd();
    return output;
}

TEST(SymmetricCipherTest, AES256CBCKnownAnswer) {
    const std::vector<unsigned char> plain = Hex("6bc1bee22e409f96e93d7e117393172a");
    const std::string encrypted =
        RunCipher(std::string(plain.begin(), plain.end()), key, SymmetricCipher::Encrypt);
    ASSERT_EQ(encrypted.size(), 32u);
    const std::vector<unsigned char> expected = Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6");
    EXPECT_EQ(encrypted.substr(0, 16), std::string(expected.begin(), expected.end()));
}

TEST(SymmetricCipherTest, RoundTripsPadToTheNextWholeBlock) {
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 4096u, 5000u}) {
        std::string plain(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            plain[i] = static_cast<char>(i * 31);
        const std::string encrypted = RunCipher(plain, key, SymmetricCipher::Encrypt);
        EXPECT_EQ(encrypted.size(), (size / 16 + 1) * 16) << size;
        EXPECT_EQ(RunCipher(encrypted, key, SymmetricCipher::Decrypt, 1000), plain) << size;
    }
}

TEST(SymmetricCipherTest, AWrongKeyFailsAtTheEnd) {
    const std::string encrypted =
        RunCipher("the stored content of a site file", key, SymmetricCipher::Encrypt);
    std::vector<unsigned char> wrong = key;
    wrong[0] ^= 1;
    EXPECT_THROW(RunCipher(encrypted, wrong, SymmetricCipher::Decrypt), FlushBIOFailed);
    EXPECT_THROW(RunCipher(encrypted.substr(0, 20), key, SymmetricCipher::Decrypt), FlushBIOFailed);
}

TEST(SymmetricCipherTest, AShortKeyOrVectorIsRefusedBeforeAnyUse) {
    std::string output;
    StringReceiver collector(output);
    SymmetricCipher cipher;
    const std::vector<unsigned char> shortKey(31, 0);
    cipher(collector, Crypto().EVP_aes_256_cbc(), shortKey, iv, SymmetricCipher::Encrypt);
    EXPECT_THROW(cipher.Start(), SymmetricKeyTooShort);
    cipher(collector, Crypto().EVP_aes_256_cbc(), key, std::vector<unsigned char>(15),
           SymmetricCipher::Decrypt);
    EXPECT_THROW(cipher.Start(), SymmetricKeyTooShort);
    EXPECT_THROW(cipher.Receive(ConstData("x")), StreamTargetNotSet);
}

} // namespace
