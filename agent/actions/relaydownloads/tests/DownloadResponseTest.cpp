// The relay's answer lines: files named by action and ordinal, by digest or both; the status
// texts; the lines that are no answer; and the order answers sort in.
#include "agent/actions/relaydownloads/DownloadResponse.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/HashValueMakers.h"
#include "foundation/formats/url/HexDecoder.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string sha1Hex = "0123456789abcdef0123456789abcdef01234567";

OpenSSLHashValue Sha1(const std::string& hex) {
    return MakeOpenSSLHashValueFromHex(StdToUTF8Ref(hex), nidSHA1);
}

} // namespace

TEST(DownloadResponseTest, LinesNameTheirFileAndStatus) {
    struct Case {
        std::string line;
        NullOr<ActionID> actionId;
        NullOr<std::uint32_t> ordinal;
        NullOr<OpenSSLHashValue> hash;
        DownloadResponse::Status status;
    } cases[] = {
        {"aid=12,index=3,sha1=null,state=Available", 12u, 3u, {}, DownloadResponse::Available},
        {"a=12,b=3,sha1=null,c=Available", 12u, 3u, {}, DownloadResponse::Available},
        {"aid=null,index=null,hash=" + sha1Hex + ",state=InProcess",
         {},
         {},
         Sha1(sha1Hex),
         DownloadResponse::NotAvailable},
        {"aid=3,index=null,hash=" + sha1Hex + ",status=InProcess",
         3u,
         {},
         Sha1(sha1Hex),
         DownloadResponse::NotAvailable},
        {"aid=3,index=1,sha1=null,status=NotAvailable", 3u, 1u, {}, DownloadResponse::NotAvailable},
        {"aid=007,index=0,sha1=null,state=ActiveDownloadsNoSpace",
         7u,
         0u,
         {},
         DownloadResponse::ActiveDownloadsNoSpace},
        {"aid=4294967295,index=1,sha1=null,state=Available",
         4294967295u,
         1u,
         {},
         DownloadResponse::Available},
        // Anything after the fourth field is not looked at.
        {"aid=1,index=2,sha1=null,state=Available,more=1", 1u, 2u, {}, DownloadResponse::Available},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const DownloadResponse response = TextToDownloadResponse(c.line);
        EXPECT_EQ(response, DownloadResponse(c.actionId, c.ordinal, c.hash, c.status));
        EXPECT_EQ(response.actionId, c.actionId);
        EXPECT_EQ(response.ordinal, c.ordinal);
        EXPECT_EQ(response.hash.IsNull(), c.hash.IsNull());
    }
    const DownloadResponse sha256 = TextToDownloadResponse(
        "aid=null,index=null,sha256=" + std::string(64, 'a') + ",state=Available");
    EXPECT_EQ(sha256.hash->GetAlgorithm(), nidSHA256);
    EXPECT_EQ(sha256.hash->AsHexString(), std::string(64, 'a'));
}

TEST(DownloadResponseTest, BadLinesRaiseTheirError) {
    const auto raises = [](const std::string& line, auto kind) {
        SCOPED_TRACE(line);
        EXPECT_THROW(TextToDownloadResponse(line), decltype(kind));
    };
    raises("aid=12,index=3,sha1=null", NextKeyOrValueException());
    raises("", NextKeyOrValueException());
    raises("aid=12", NextKeyOrValueException());
    raises("aid=12,index=3,sha1null,Available", NextKeyOrValueException());
    raises("aid=null,index=3,sha256=null,state=Available", NotADownloadResponse(""));
    raises("aid=3,index=null,sha1=null,state=Available", NotADownloadResponse(""));
    raises("aid=null,index=null,sha1=null,state=NotAvailable", NotADownloadResponse(""));
    raises("aid=12,index=3,sha1=null,state=available", NotADownloadResponse(""));
    raises("aid=12,index=3,sha1=null,state=Available ", NotADownloadResponse(""));
    raises("aid=NULL,index=3,sha1=null,state=Available", NotANumeral());
    raises("aid=-1,index=3,sha1=null,state=Available", NotANumeral());
    raises("aid=,index=3,sha1=null,state=Available", NotANumeral());
    raises("aid=4294967296,index=3,sha1=null,state=Available", NumeralTooLarge());
    raises("aid=1,index=3,sha1=xyz,state=Available", InvalidHexDigit());
    try {
        TextToDownloadResponse("aid=12,index=3,sha1=null,state=available");
    } catch (const NotADownloadResponse& error) {
        EXPECT_EQ(UTF8ToStd(error.uwhat()), "aid=12,index=3,sha1=null,state=available");
    }
    EXPECT_ANY_THROW(TextToDownloadResponse("aid=1,index=3,md4=00ff,state=Available"));
}

TEST(DownloadResponseTest, ResponsesWithADigestSortFirstByItsBytes) {
    const std::string low = "00" + std::string(38, 'f'), high = "80" + std::string(38, '0');
    std::vector<DownloadResponse> responses = {
        TextToDownloadResponse("aid=9,index=1,sha1=null,state=Available"),
        TextToDownloadResponse("aid=2,index=5,sha1=null,state=NotAvailable"),
        TextToDownloadResponse("aid=null,index=null,sha1=" + high + ",state=Available"),
        TextToDownloadResponse("aid=2,index=4,sha1=null,state=Available"),
        TextToDownloadResponse("aid=null,index=null,sha1=" + low + ",state=Available"),
        TextToDownloadResponse("aid=2,index=4,sha1=null,state=NotAvailable"),
    };
    std::sort(responses.begin(), responses.end());
    EXPECT_EQ(responses[0].hash->AsHexString(), low);
    EXPECT_EQ(responses[1].hash->AsHexString(), high);
    const auto key = [](const DownloadResponse& r) {
        return std::to_string(*r.actionId) + "/" + std::to_string(*r.ordinal) + "/" +
               std::to_string(r.status);
    };
    EXPECT_EQ(key(responses[2]), "2/4/0");
    EXPECT_EQ(key(responses[3]), "2/4/1");
    EXPECT_EQ(key(responses[4]), "2/5/1");
    EXPECT_EQ(key(responses[5]), "9/1/0");
    // Equal responses are not less than each other.
    EXPECT_FALSE(responses[2] < responses[2]);
    EXPECT_FALSE(responses[0] == responses[1]);
}

TEST(DownloadResponseTest, AResponseForATargetTakesItsFirstDigest) {
    const OpenSSLHashValue first = Sha1(sha1Hex);
    const DownloadRequestTarget target = DownloadRequestTarget::Indexed(
        17, 2, URL(U8("http://example/a")), first, NullOr<std::uint64_t>(1024));
    const DownloadResponse response(target, DownloadResponse::Available);
    EXPECT_EQ(response, DownloadResponse(17u, 2u, first, DownloadResponse::Available));
    const DownloadResponse bare(DownloadRequestTarget::URLRequest(5),
                                DownloadResponse::NotAvailable);
    EXPECT_TRUE(bare.hash.IsNull());
    EXPECT_TRUE(bare.ordinal.IsNull());
    EXPECT_EQ(*bare.actionId, 5u);
}

TEST(DownloadResponseTest, TheScannersStopAtTheNextSeparator) {
    const std::string text = "k1=v1,k2=v2";
    const char* end = text.data() + text.size();
    const std::string_view first = DownloadMirrorUtils::NextValue(text.data(), end);
    EXPECT_EQ(first, "v1");
    const char* after = first.data() + first.size();
    EXPECT_EQ(DownloadMirrorUtils::NextKey(after, end), "k2");
    const std::string_view second = DownloadMirrorUtils::NextValue(after, end);
    EXPECT_EQ(second, "v2");
    EXPECT_THROW(DownloadMirrorUtils::NextValue(second.data() + second.size(), end),
                 NextKeyOrValueException);
    EXPECT_THROW(DownloadMirrorUtils::NextKey(second.data() + second.size(), end),
                 NextKeyOrValueException);
}
