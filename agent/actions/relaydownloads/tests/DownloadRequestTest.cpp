// Download request targets and bodies, and reading the relay's answer bodies: the three kinds of
// target, their text form with the SHA-1 digest first, the order of targets, and answers with
// blank lines, an unended last line or a bad version line.
#include "agent/actions/relaydownloads/DownloadBodies.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/HashValueMakers.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string emptySha1Hex = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
const std::string emptySha256Hex =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

OpenSSLHashValue Hash(const std::string& hex, std::int32_t nid) {
    return MakeOpenSSLHashValueFromHex(StdToUTF8Ref(hex), nid);
}

URL Url(const char* text) {
    return URL(StdToUTF8Ref(text));
}

std::vector<DownloadResponse> Read(const std::string& body) {
    ConstDataReader reader{ConstData(body)};
    return ReadDownloadResponse(reader);
}

} // namespace

TEST(DownloadRequestTest, OnlyTheThreeKindsOfTargetAreMade) {
    const OpenSSLHashValue sha1 = Hash(emptySha1Hex, nidSHA1);
    const DownloadRequestTarget whole = DownloadRequestTarget::URLRequest(5);
    EXPECT_TRUE(whole.IsURLRequest());
    EXPECT_FALSE(whole.IsIndexed() || whole.IsDynamic());
    const DownloadRequestTarget indexed =
        DownloadRequestTarget::Indexed(5, 1, Url("http://example/a"), {}, {});
    EXPECT_TRUE(indexed.IsIndexed());
    EXPECT_FALSE(indexed.IsURLRequest() || indexed.IsDynamic());
    const DownloadRequestTarget dynamic =
        DownloadRequestTarget::Dynamic(5, sha1, 10, Url("http://example/a"));
    EXPECT_TRUE(dynamic.IsDynamic());
    EXPECT_FALSE(dynamic.IsURLRequest() || dynamic.IsIndexed());

    struct Refused {
        const char* what;
        NullOr<ActionID> actionId;
        NullOr<std::uint32_t> index;
        std::vector<OpenSSLHashValue> hashes;
        NullOr<std::uint64_t> size;
        NullOr<URL> url;
    } refused[] = {
        {"no action", {}, 1u, {}, {}, Url("http://example/a")},
        {"index without URL", 5u, 1u, {}, {}, {}},
        {"dynamic without digest", 5u, {}, {}, 10u, Url("http://example/a")},
        {"dynamic without size", 5u, {}, {sha1}, {}, Url("http://example/a")},
        {"URL request with a size", 5u, {}, {}, 10u, {}},
        {"URL request with a digest", 5u, {}, {sha1}, {}, {}},
    };
    for (const Refused& r : refused)
        EXPECT_THROW(DownloadRequestTarget(r.actionId, r.index, r.hashes, r.size, r.url),
                     NotADownloadRequestTarget)
            << r.what;
    EXPECT_THROW(DownloadRequestTarget::Dynamic(5, std::vector<OpenSSLHashValue>{}, 1,
                                                Url("http://example/a")),
                 NotADownloadRequestTarget);
}

TEST(DownloadRequestTest, TheTextFormPutsTheFirstSha1DigestAfterTheIndex) {
    const OpenSSLHashValue sha1 = Hash(emptySha1Hex, nidSHA1);
    const OpenSSLHashValue sha256 = Hash(emptySha256Hex, nidSHA256);
    const OpenSSLHashValue otherSha1 = Hash(std::string(40, '1'), nidSHA1);
    const OpenSSLHashValue emptySha1(nidSHA1);
    const std::string url = "url=http%3a%2f%2fexample%2fa%20b%3fc%3d1";
    const struct {
        const char* what;
        DownloadRequestTarget target;
        std::string text;
    } cases[] = {
        {"whole action", DownloadRequestTarget::URLRequest(5),
         "aid=5,index=null,sha1=null,size=null,url=null"},
        {"indexed with SHA-256",
         DownloadRequestTarget::Indexed(17, 2, Url("http://example/a b?c=1"), sha256,
                                        NullOr<std::uint64_t>(1024)),
         "aid=17,index=2,sha1=null,size=1024," + url + ",sha256=" + emptySha256Hex},
        {"SHA-256 listed before SHA-1",
         DownloadRequestTarget::Dynamic(3, {sha256, sha1}, 7, Url("http://example/a b?c=1")),
         "aid=3,index=null,sha1=" + emptySha1Hex + ",size=7," + url + ",sha256=" + emptySha256Hex},
        {"two SHA-1 digests",
         DownloadRequestTarget::Dynamic(3, {sha1, otherSha1}, 7, Url("http://example/a b?c=1")),
         "aid=3,index=null,sha1=" + emptySha1Hex + ",size=7," + url +
             ",sha1=" + std::string(40, '1')},
        {"an empty first SHA-1 digest",
         DownloadRequestTarget::Dynamic(3, {emptySha1, sha256}, 7, Url("http://example/a b?c=1")),
         "aid=3,index=null,sha1=null,size=7," + url + ",sha256=" + emptySha256Hex},
        {"an empty later digest",
         DownloadRequestTarget::Dynamic(3, {sha1, OpenSSLHashValue(nidSHA256)}, 7,
                                        Url("http://example/a b?c=1")),
         "aid=3,index=null,sha1=" + emptySha1Hex + ",size=7," + url},
        {"indexed without size or digest",
         DownloadRequestTarget::Indexed(4294967295u, 0, Url("http://example/~x-y_z."), {}, {}),
         "aid=4294967295,index=0,sha1=null,size=null,url=http%3a%2f%2fexample%2f~x-y_z."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadRequestTargetToText(c.target), c.text) << c.what;
}

TEST(DownloadRequestTest, TheBodyIsTheVersionLineAndALinePerTarget) {
    std::string body;
    StringReceiver sink(body);
    WriteDownloadRequest({}, sink);
    EXPECT_EQ(body, "0\n");
    WriteDownloadRequest({DownloadRequestTarget::URLRequest(5),
                          DownloadRequestTarget::Indexed(5, 1, Url("http://example/a"), {}, {})},
                         sink);
    EXPECT_EQ(body, "0\naid=5,index=null,sha1=null,size=null,url=null\n"
                    "aid=5,index=1,sha1=null,size=null,url=http%3a%2f%2fexample%2fa\n");
}

TEST(DownloadRequestTest, TargetsSortByActionThenByDigests) {
    const OpenSSLHashValue low = Hash(std::string(40, '0'), nidSHA1);
    const OpenSSLHashValue high = Hash(std::string(40, 'f'), nidSHA1);
    const URL a = Url("http://example/a"), b = Url("http://example/b");
    std::vector<DownloadRequestTarget> targets = {
        DownloadRequestTarget::Dynamic(2, high, 1, a),
        DownloadRequestTarget::Dynamic(2, low, 9, a),
        DownloadRequestTarget::Indexed(1, 2, b, {}, NullOr<std::uint64_t>(5)),
        DownloadRequestTarget::Indexed(1, 1, b, {}, NullOr<std::uint64_t>(5)),
        DownloadRequestTarget::Indexed(1, 1, a, {}, NullOr<std::uint64_t>(5)),
        DownloadRequestTarget::Indexed(1, 1, a, {}, NullOr<std::uint64_t>(3)),
        DownloadRequestTarget::Indexed(1, 1, a, {}, {}),
    };
    std::sort(targets.begin(), targets.end());
    std::vector<std::string> texts;
    for (const auto& target : targets)
        texts.push_back(DownloadRequestTargetToText(target));
    const std::string ua = "url=http%3a%2f%2fexample%2fa", ub = "url=http%3a%2f%2fexample%2fb";
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "aid=1,index=1,sha1=null,size=3," + ua,
                         "aid=1,index=1,sha1=null,size=5," + ua,
                         "aid=1,index=1,sha1=null,size=5," + ub,
                         "aid=1,index=2,sha1=null,size=5," + ub,
                         "aid=1,index=1,sha1=null,size=null," + ua,
                         "aid=2,index=null,sha1=" + std::string(40, '0') + ",size=9," + ua,
                         "aid=2,index=null,sha1=" + std::string(40, 'f') + ",size=1," + ua,
                     }));
    EXPECT_TRUE(targets[0] ==
                DownloadRequestTarget::Indexed(1, 1, a, {}, NullOr<std::uint64_t>(3)));
    EXPECT_FALSE(targets[0] == targets[1]);
}

TEST(DownloadRequestTest, AnswerBodiesGiveTheirResponsesInOrder) {
    const std::string one = "aid=3,index=1,sha1=null,status=NotAvailable";
    const std::string two = "aid=3,index=null,hash=" + emptySha1Hex + ",status=InProcess";
    EXPECT_TRUE(Read("0\n").empty());
    EXPECT_TRUE(Read("0").empty());
    EXPECT_TRUE(Read(" 1 \r\n\r\n").empty());
    const std::vector<DownloadResponse> plain = Read("0\n" + one + "\n" + two + "\n");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0], TextToDownloadResponse(one));
    EXPECT_EQ(plain[1], TextToDownloadResponse(two));
    EXPECT_EQ(Read("0\r\n\r\n" + one + "\r\n\n\n" + two), plain);
    EXPECT_EQ(Read("7\n" + one + "\r" + two + "\r"), plain);
}

TEST(DownloadRequestTest, BadAnswerBodiesRaise) {
    EXPECT_THROW(Read(""), NotADownloadResponse);
    EXPECT_THROW(Read("x\naid=3,index=1,sha1=null,status=NotAvailable\n"), NotADownloadResponse);
    EXPECT_THROW(Read("99999999999\n"), NotADownloadResponse);
    EXPECT_THROW(Read("0\naid=3,index=1,sha1=null,status=NotAvailable\naid=3\n"),
                 NextKeyOrValueException);
    EXPECT_THROW(Read("0\naid=null,index=null,sha1=null,status=Available\n"), NotADownloadResponse);
}
