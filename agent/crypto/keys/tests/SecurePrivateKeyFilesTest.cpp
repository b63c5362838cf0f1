// Private keys written to owner-only files and read back.
#include "agent/crypto/keys/SecurePrivateKeyFiles.h"

#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

AutoEVP_PKEY OwnerKey() {
    const std::string pem = Testing::ReadTestCAFile("owner.key");
    AutoBIO bio = NewBIO(ConstData(pem.data(), pem.size()));
    return ReadPrivateKey(bio.Get(), U8(""));
}

std::string DER(EVP_PKEY* key) {
    const CryptoFunctions& crypto = Crypto();
    std::string der(static_cast<std::size_t>(crypto.i2d_PrivateKey(key, nullptr)), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    crypto.i2d_PrivateKey(key, &out);
    return der;
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

int EntriesIn(const std::string& folder) {
    int count = 0;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") ++count;
    ::closedir(dir);
    return count;
}

class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(SecurePrivateKeyFilesTest, AKeyWrittenIsOwnerOnlyAndReadsBack) {
    const AutoEVP_PKEY key = OwnerKey();
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        UmaskScope scope(mask);
        Testing::TemporaryFolder folder;
        // An existing, readable key file is replaced by the owner-only one.
        const std::string path = folder.WriteFile("client.key", "old");
        ::chmod(path.c_str(), 0644);
        WriteSecurePrivateKey(key.Get(), At(path), false);
        EXPECT_EQ(ModeOf(path), mode_t{0600}) << "umask " << mask;
        EXPECT_EQ(EntriesIn(folder.Path()), 1) << "umask " << mask;
        const AutoEVP_PKEY back = ReadSecurePrivateKey(At(path), false);
        EXPECT_EQ(DER(back.Get()), DER(key.Get())) << "umask " << mask;
    }
}

TEST(SecurePrivateKeyFilesTest, AMissingFileOrOneWithoutAKeyThrows) {
    Testing::TemporaryFolder folder;
    EXPECT_THROW(ReadSecurePrivateKey(At(folder.Child("absent")), false), FileIOError);
    EXPECT_THROW(ReadSecurePrivateKey(At(folder.WriteFile("plain", "no key here")), false),
                 ReadPrivateKeyFailed);
}

TEST(SecurePrivateKeyFilesTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    const AutoEVP_PKEY key = OwnerKey();
    Testing::TemporaryFolder folder;
    const std::string target = folder.Child("missing-folder") + "/client.key";
    EXPECT_ANY_THROW(WriteSecurePrivateKey(key.Get(), At(target), false));
    EXPECT_EQ(EntriesIn(folder.Path()), 0);
}

} // namespace
