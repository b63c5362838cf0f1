// The computer-bound key: the sizes of encrypted texts, random parts that make two encryptions
// differ, plain blocks too short for their marker, keys of other inputs refused, and values of
// an earlier computer name read through the history.
#include "agent/secrets/SystemDerivedKeyEncryptor.h"

#include "foundation/formats/base64/Base64.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

using UnixPlatform::SystemKeyMaterial;

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

std::string EncryptRaw(const std::string& plain, const SymmetricKeyAndIV& keyAndIV) {
    const std::vector<unsigned char> encrypted = Encrypt(Bytes(plain), keyAndIV);
    return Base64Encode(ConstData(encrypted.data(), encrypted.size()));
}

class SystemDerivedKeyEncryptorTest : public testing::Test {
protected:
    Testing::TemporaryFolder root;
    SystemKeyMaterial material{root.Path() + "/ZELCommon"};
};

TEST_F(SystemDerivedKeyEncryptorTest, EncryptedTextsHaveTheirSizeAndDiffer) {
    const SystemDerivedKeyEncryptor encryptor(material);
    const std::string empty = encryptor.EncryptUString("");
    EXPECT_EQ(empty.size(), 44u);
    EXPECT_EQ(encryptor.DecryptUString(empty), "");
    EXPECT_EQ(encryptor.EncryptUString(std::string(16, 'v')).size(), 64u);
    const std::string value = "p\xC3\xA4ss word";
    const std::string first = encryptor.EncryptUString(value);
    const std::string second = encryptor.EncryptUString(value);
    EXPECT_NE(first, second);
    EXPECT_EQ(encryptor.DecryptUString(first), value);
    EXPECT_EQ(encryptor.DecryptUString(second), value);
    // A second instance of the same inputs reads the first one's texts.
    EXPECT_EQ(SystemDerivedKeyEncryptor(material).DecryptUString(first), value);
}

TEST_F(SystemDerivedKeyEncryptorTest, ShortPlainBlocksAreRefused) {
    const SystemDerivedKeyEncryptor encryptor("1", "k", "host-a");
    EXPECT_THROW(encryptor.DecryptUString(EncryptRaw("ZkE1abcdef", encryptor.KeyAndIV())),
                 DecryptedStringHasNoSaltAndPrefix);
    EXPECT_THROW(encryptor.DecryptUString(EncryptRaw("Zk1", encryptor.KeyAndIV())),
                 NoPrefixInDecryptedString);
    EXPECT_THROW(encryptor.DecryptUString(EncryptRaw("abcdefghijklmnopqrst", encryptor.KeyAndIV())),
                 PlainTextPrefixDoesNotMatch);
}

TEST_F(SystemDerivedKeyEncryptorTest, AnotherInputGivesAnotherKey) {
    const SystemDerivedKeyEncryptor base("123", std::string(36, 'k'), "host-a");
    const std::string text = base.EncryptUString("secret");
    for (const SystemDerivedKeyEncryptor& other :
         {SystemDerivedKeyEncryptor("124", std::string(36, 'k'), "host-a"),
          SystemDerivedKeyEncryptor("123", std::string(35, 'k') + "j", "host-a"),
          SystemDerivedKeyEncryptor("123", std::string(36, 'k'), "host-b")}) {
        try {
            EXPECT_NE(other.DecryptUString(text), "secret");
        } catch (const PlainTextPrefixDoesNotMatch&) {
        } catch (const FlushBIOFailed&) {
        }
    }
    EXPECT_EQ(SystemDerivedKeyEncryptor("123", std::string(36, 'k'), "host-a").DecryptUString(text),
              "secret");
}

TEST_F(SystemDerivedKeyEncryptorTest, AMarkerMovedByOneSecondChangesTheKey) {
    const SystemDerivedKeyEncryptor before(material);
    const std::string text = before.EncryptUString("secret");
    const std::string marker = material.SaltFiles()[3];
    struct stat status {};
    ASSERT_EQ(::stat(marker.c_str(), &status), 0);
    const struct timespec times[2] = {{status.st_mtim.tv_sec + 1, 0},
                                      {status.st_mtim.tv_sec + 1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, marker.c_str(), times, 0), 0);
    const SystemDerivedKeyEncryptor after(material);
    EXPECT_NE(after.KeyAndIV().key, before.KeyAndIV().key);
    EXPECT_ANY_THROW(after.DecryptUString(text));
}

TEST_F(SystemDerivedKeyEncryptorTest, AnEarlierNameDecryptsOnceItIsInTheHistory) {
    const SystemDerivedKeyEncryptor earlier(material, "host-earlier");
    const std::string text = earlier.EncryptUString("secret");
    const SystemDerivedKeyEncryptor present(material);
    try {
        present.DecryptUString(text);
        FAIL() << "decrypted with the present name";
    } catch (const PlainTextPrefixDoesNotMatch&) {
    } catch (const FlushBIOFailed&) {
    }
    material.AddIVToFile("host-earlier", "Other");
    EXPECT_EQ(present.DecryptUString(text), "secret");
    // The present name was recorded by the encryptors themselves.
    EXPECT_EQ(material.GetIVHistory().front().name, UnixPlatform::PresentComputerName());
}

} // namespace
