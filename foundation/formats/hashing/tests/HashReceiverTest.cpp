// The digest receiver: known digests of every algorithm, a stream in pieces, a restarted stream,
// the digest finished once, and the failures of a receiver used out of order or of a digest that
// the library refuses.
#include "foundation/formats/hashing/HashValueMakers.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/formats/hashing/tests/HashingTestSupport.h"
#include "foundation/io/cryptoseam/CryptoDigests.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace HashingTest;

std::string Digest(OpenSSLHashReceiver& receiver, const std::string& bytes) {
    StartReceiveAndEnd(receiver, ConstData(bytes));
    return receiver.Value().AsHexString();
}

TEST(OpenSSLHashReceiverTest, KnownDigestsOfEveryAlgorithm) {
    for (const KnownDigest& known : knownDigests) {
        OpenSSLHashReceiver receiver;
        receiver(HashAlgorithmDigest(known.type));
        EXPECT_EQ(Digest(receiver, "abc"), known.abc) << known.type;
        EXPECT_EQ(receiver.Value().GetAlgorithm(), known.nid) << known.type;
        EXPECT_EQ(Digest(receiver, ""), known.empty) << known.type;
    }
}

TEST(OpenSSLHashReceiverTest, PiecesGiveTheDigestOfTheWhole) {
    std::string bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += static_cast<char>(i * 13 + i / 256);
    OpenSSLHashReceiver whole;
    whole(SHA256());
    const std::string expected = Digest(whole, bytes);

    OpenSSLHashReceiver pieces;
    pieces(SHA256());
    pieces.Start();
    for (std::size_t at = 0, size = 1; at < bytes.size(); at += size, size = size * 3 + 1)
        pieces.Receive(ConstData(bytes.data() + at, std::min(size, bytes.size() - at)));
    pieces.Receive(ConstData());
    pieces.ReceiveEnd();
    EXPECT_EQ(pieces.Value().AsHexString(), expected);
}

TEST(OpenSSLHashReceiverTest, StartBeginsAFreshDigest) {
    OpenSSLHashReceiver receiver;
    receiver(SHA1());
    receiver.Start();
    receiver.Receive(ConstData("some earlier bytes"));
    EXPECT_EQ(Digest(receiver, "abc"), knownDigests[1].abc);
}

TEST(OpenSSLHashReceiverTest, ValueIsFinishedOnceAndThenKept) {
    OpenSSLHashReceiver receiver;
    receiver(SHA512());
    StartReceiveAndEnd(receiver, ConstData("abc"));
    const OpenSSLHashValue first = receiver.Value();
    EXPECT_TRUE(receiver.Value() == first);
    EXPECT_EQ(receiver.Value().AsHexString(), knownDigests[5].abc);
}

TEST(OpenSSLHashReceiverTest, MakerWithABadAlgorithmLeavesTheDigestUnfinished) {
    OpenSSLHashReceiver receiver;
    receiver(SHA256());
    StartReceiveAndEnd(receiver, ConstData("abc"));
    EXPECT_THROW(MakeOpenSSLHashValue(receiver.Bio(), U8("sha3")), OpenSSLBadHashValueAlgorithm);
    EXPECT_EQ(MakeOpenSSLHashValue(receiver.Bio(), U8("sha256")).AsHexString(),
              knownDigests[3].abc);
}

TEST(OpenSSLHashReceiverTest, UseBeforeStartIsRefused) {
    OpenSSLHashReceiver receiver;
    receiver(SHA256());
    EXPECT_EQ(receiver.Bio(), nullptr);
    EXPECT_THROW(receiver.Receive(ConstData("abc")), StreamTargetNotSet);
    EXPECT_THROW(receiver.ReceiveEnd(), StreamTargetNotSet);
    EXPECT_THROW(receiver.Value(), StreamTargetNotSet);
}

TEST(OpenSSLHashReceiverTest, MissingOrRefusedDigestFailsAtStart) {
    OpenSSLHashReceiver unbound;
    EXPECT_THROW(unbound.Start(), NewDigestBIOFailed);

    ScopedCryptoBinding binding(WithFailingDigestSetUp(Crypto()));
    OpenSSLHashReceiver refused;
    refused(MD5());
    EXPECT_THROW(refused.Start(), NewDigestBIOFailed);
}

TEST(OpenSSLHashReceiverTest, FailingWriteIsReported) {
    ScopedCryptoBinding binding(WithFailingDigestWrites(Crypto()));
    OpenSSLHashReceiver receiver;
    receiver(SHA256());
    receiver.Start();
    EXPECT_THROW(receiver.Receive(ConstData("abc")), BIOWriteFailed);
    // An empty range writes nothing and so cannot fail.
    EXPECT_NO_THROW(receiver.Receive(ConstData()));
}

TEST(OpenSSLHashReceiverTest, DigestTheLibraryCannotFinishIsAFailureNotAnEmptyValue) {
    for (int answer : {0, -1}) {
        CryptoFunctions functions = Crypto();
        functions.BIO_gets =
            answer == 0 ? [](BIO*, char*, int) { return 0; } : [](BIO*, char*, int) { return -1; };
        ScopedCryptoBinding binding(functions);
        OpenSSLHashReceiver receiver;
        receiver(SHA256());
        StartReceiveAndEnd(receiver, ConstData("abc"));
        EXPECT_THROW(receiver.Value(), BIOReadFailed) << answer;
    }
}

} // namespace
