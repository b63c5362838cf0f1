// Private key files: written under a pass phrase and read back, wrong pass phrases refused, and
// re-protection under a new pass phrase, which a wrong old one leaves undone and which a reader
// in a second process never sees half written.
#include "agent/crypto/envelopes/utility/KeyFiles.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace OpenSSLUtility;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KeyFilesTest : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        WritePrivateKey(key.Get(), file, U8("first phrase"));
    }

    Testing::TemporaryFolder folder;
    std::string path = folder.Path() + "/client.key";
    FileLocation file = StoreTesting::At(path);
    AutoEVP_PKEY key = StoreTesting::CAKey("owner");
};

TEST_F(KeyFilesTest, AKeyFileOpensWithItsPassPhraseOnly) {
    const std::string pem = ReadAll(path);
    EXPECT_EQ(pem.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----\n", 0), 0u);
    const AutoEVP_PKEY read = ReadEVP_PKEY(file, U8("first phrase"));
    EXPECT_EQ(WritePrivateKeyString(read.Get()), WritePrivateKeyString(key.Get()));
    EXPECT_TRUE(IsValidPrivateKeyPassword(file, U8("first phrase")));
    EXPECT_THROW(IsValidPrivateKeyPassword(file, U8("First phrase")), ReadPrivateKeyFailed);
    EXPECT_FALSE(TryIsValidPrivateKeyPassword(file, U8("First phrase")));
    EXPECT_FALSE(TryIsValidPrivateKeyPassword(StoreTesting::At(path + ".missing"), U8("x")));
}

TEST_F(KeyFilesTest, ChangingThePassPhraseReprotectsTheKey) {
    ChangePrivateKeyPassword(file, U8("first phrase"), U8("second phrase"));
    EXPECT_FALSE(TryIsValidPrivateKeyPassword(file, U8("first phrase")));
    EXPECT_TRUE(IsValidPrivateKeyPassword(file, U8("second phrase")));
    const std::string before = ReadAll(path);
    EXPECT_THROW(ChangePrivateKeyPassword(file, U8("first phrase"), U8("third")),
                 ReadPrivateKeyFailed);
    EXPECT_EQ(ReadAll(path), before);
    // Nothing is left beside the key.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"client.key"});
}

// A reader in a second process, reading the key file over and over while it is re-protected
// again and again, always finds a whole key under one of the two pass phrases.
TEST_F(KeyFilesTest, AReaderNeverSeesAPartialKey) {
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        for (int i = 0; i < 400; ++i) {
            const std::string pem = ReadAll(path);
            const bool whole = pem.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----\n", 0) == 0 &&
                               pem.ends_with("\n-----END ENCRYPTED PRIVATE KEY-----\n");
            if (!whole) _exit(1);
        }
        _exit(0);
    }
    const char* phrases[] = {"first phrase", "second phrase"};
    for (int i = 0; i < 60; ++i)
        ChangePrivateKeyPassword(file, EncodingCast<UStringRef<UTF8>>(phrases[i % 2]),
                                 EncodingCast<UStringRef<UTF8>>(phrases[(i + 1) % 2]));
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
