// Signed digests with a test CA key: a signature checks, a changed byte of data or signature does
// not, and too little room writes nothing.
#include "foundation/formats/hashing/SignedHash.h"

#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Releases the key through the crypto table in force at that moment. unique_ptr does not call the
// deleter for a null key.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { Crypto().EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// A key that cannot be read comes back as an empty Key, not as an exception, so a test has to
// check for null itself.
Key OwnerKey() {
    const std::string pem = Testing::ReadTestCAFile("owner.key");
    AutoBIO bio = NewBIO(ConstData(pem.data(), pem.size()));
    return Key(Crypto().PEM_read_bio_PrivateKey(bio.Get(), nullptr, nullptr, nullptr));
}

class SignedHashTest : public testing::Test {
protected:
    // The fixture is built anew for each test, so no test shares a key object with another.
    Key key_ = OwnerKey();
    const std::string data_ = "the content that is signed";
    ConstData Data_() const { return ConstData(data_.data(), data_.size()); }
};

TEST_F(SignedHashTest, ASignatureChecksAndAnyFlippedByteFails) {
    ASSERT_NE(key_.get(), nullptr);
    EXPECT_EQ(MaximumSignedHashSize(key_.get()), 256u);
    for (std::int32_t nid : {64, 672, 674}) {
        SCOPED_TRACE(nid);
        // The signature takes 256 of the 300 bytes. The filler in the remaining 44 reveals a write
        // past its end, checked at the first of them.
        std::vector<std::uint8_t> storage(300, 0xEE);
        Buffer out(Data(storage.data(), storage.data() + storage.size()));
        MakeSignedHash(out, Data_(), GetEVP_MD(nid), key_.get());
        // The cursor's advance is the only report of how many bytes were written.
        ASSERT_EQ(out.Cursor() - storage.data(), 256);
        EXPECT_EQ(storage[256], 0xEE);
        const ConstData signature(storage.data(), storage.data() + 256);
        EXPECT_NO_THROW(VerifySignedHash(Data_(), signature, GetEVP_MD(nid), key_.get()));

        // The change is made in a copy because signature is a view of storage and is needed intact
        // for the next check.
        std::vector<std::uint8_t> flipped(storage.begin(), storage.begin() + 256);
        flipped[100] ^= 0x01;
        EXPECT_THROW(VerifySignedHash(Data_(), ConstData(flipped.data(), flipped.size()),
                                      GetEVP_MD(nid), key_.get()),
                     VerifySignedHashFailed);
        std::string changed = data_;
        // Flipping this bit turns the first 't' into 'T', so the data keeps its length.
        changed[0] ^= 0x20;
        EXPECT_THROW(VerifySignedHash(ConstData(changed.data(), changed.size()), signature,
                                      GetEVP_MD(nid), key_.get()),
                     VerifySignedHashFailed);
        // An empty signature fails with the same exception as a wrong one.
        EXPECT_THROW(VerifySignedHash(Data_(), ConstData(), GetEVP_MD(nid), key_.get()),
                     VerifySignedHashFailed);
    }
}

TEST_F(SignedHashTest, TooLittleRoomWritesNothing) {
    // One byte less than the 256 the key needs, the closest size that must fail.
    std::vector<std::uint8_t> storage(255, 0xEE);
    Buffer out(Data(storage.data(), storage.data() + storage.size()));
    EXPECT_THROW(MakeSignedHash(out, Data_(), GetEVP_MD(672), key_.get()), MakeSignedHashFailed);
    // Both the cursor and the bytes are checked: a partial write could leave the cursor in place
    // and still spoil the buffer.
    EXPECT_EQ(out.Cursor(), storage.data());
    EXPECT_EQ(std::count(storage.begin(), storage.end(), 0xEE), 255);
}

TEST_F(SignedHashTest, ADigestTheLibraryRefusesFailsBothWays) {
    // There is room for a whole signature, so the null digest is what makes signing fail;
    // verification below likewise gets a signature of the full size.
    std::vector<std::uint8_t> storage(256);
    Buffer out(Data(storage.data(), storage.data() + storage.size()));
    EXPECT_THROW(MakeSignedHash(out, Data_(), nullptr, key_.get()), MakeSignedHashFailed);
    EXPECT_EQ(out.Cursor(), storage.data());
    EXPECT_THROW(
        VerifySignedHash(Data_(), ConstData(storage.data(), storage.size()), nullptr, key_.get()),
        VerifySignedHashFailed);
}

} // namespace
