// Peer file requests: the weighted choice among the first fifteen peers, busy peers set aside
// and given up, repeated and removed peers, and whether a file fits the peer cache's limits.
#include "agent/net/peers/VornhiveTargetRequest.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint64_t MB = 1048576;

std::string Chosen(const VornhiveTargetRequest& request, std::uint32_t drawn) {
    std::uint32_t total = 0;
    const NullOr<VornhiveAddress> peer = request.GetPeerAddress([&](std::uint32_t t) {
        total = t;
        return drawn;
    });
    return peer.IsNull() ? ""
                         : MakeString(IPAddressToText(peer->address, false,
                                                      enumIPAddressToTextFormat::Compressed));
}

// The number the draw of a pick is asked to stay below: the sum of the candidates' weights.
std::uint32_t DrawTotal(const VornhiveTargetRequest& request) {
    std::uint32_t total = 0;
    request.GetPeerAddress([&](std::uint32_t t) {
        total = t;
        return 0u;
    });
    return total;
}

VornhiveTargetRequest Request() {
    return VornhiveTargetRequest("00ff", 10, 7, Instant(5));
}

} // namespace

TEST(VornhiveTargetRequestTest, ANewRequestWaitsForPeers) {
    const VornhiveTargetRequest request = Request();
    EXPECT_EQ(request.state, 1);
    EXPECT_EQ(request.actions, std::set<std::uint64_t>{7});
    EXPECT_TRUE(request.peers.empty());
    EXPECT_EQ(request.time.Microseconds(), 5);
    EXPECT_TRUE(request.GetPeerAddress().IsNull());
}

TEST(VornhiveTargetRequestTest, PeersAreDrawnByTheirWeights) {
    VornhiveTargetRequest request = Request();
    request.AddPeerAddress(U8("10.0.0.2"), 1);
    request.AddPeerAddress(U8("10.0.0.1"), 3);
    for (std::uint32_t drawn : {0u, 1u, 2u})
        EXPECT_EQ(Chosen(request, drawn), "10.0.0.1");
    EXPECT_EQ(Chosen(request, 3), "10.0.0.2");
    EXPECT_EQ(DrawTotal(request), 4u);

    VornhiveTargetRequest zero = Request();
    zero.AddPeerAddress(U8("10.0.0.9"), 0);
    zero.AddPeerAddress(U8("10.0.0.8"), 0);
    EXPECT_EQ(Chosen(zero, 0), "10.0.0.8");
    // One peer needs no draw.
    VornhiveTargetRequest one = Request();
    one.AddPeerAddress(U8("fe80::1"), 5);
    EXPECT_EQ(Chosen(one, 99), "fe80::1");
}

TEST(VornhiveTargetRequestTest, OnlyTheFifteenLowestAddressesAreChosen) {
    VornhiveTargetRequest request = Request();
    for (int k = 20; k >= 1; --k)
        request.AddPeerAddress(StdToUTF8Ref("10.0.0." + std::to_string(k)), 1);
    EXPECT_EQ(DrawTotal(request), 15u);
    EXPECT_EQ(Chosen(request, 14), "10.0.0.15");
    // A draw beyond the fifteen falls back to the first peer.
    EXPECT_EQ(Chosen(request, 15), "10.0.0.1");
}

TEST(VornhiveTargetRequestTest, ARepeatedPeerKeepsItsFirstWeightAndTheLastPeerStays) {
    VornhiveTargetRequest request = Request();
    request.AddPeerAddress(U8("10.0.0.1"), 3);
    request.AddPeerAddress(U8("10.0.0.1"), 9);
    ASSERT_EQ(request.peers.size(), 1u);
    EXPECT_EQ(request.peers.begin()->weight, 3u);
    request.RemovePeerAddress(U8("10.0.0.1"));
    EXPECT_EQ(request.peers.size(), 1u);
    request.AddPeerAddress(U8("10.0.0.2"), 1);
    request.RemovePeerAddress(U8("10.0.0.1"));
    ASSERT_EQ(request.peers.size(), 1u);
    EXPECT_EQ(Chosen(request, 0), "10.0.0.2");
    EXPECT_THROW(request.AddPeerAddress(U8("not an address"), 1), NotAnIPAddress);
    request.AddAction(8);
    request.RemoveAction(7);
    EXPECT_TRUE(request.HasActions());
    request.RemoveAction(8);
    EXPECT_FALSE(request.HasActions());
}

TEST(VornhiveTargetRequestTest, FilesFitTheCacheLimits) {
    const auto freeSpace = [](std::uint64_t bytes) {
        return [bytes] { return NullOr<std::uint64_t>(bytes); };
    };
    const struct {
        const char* what;
        VornhiveSpaceLimits limits;
        std::uint64_t size;
        bool fits;
    } cases[] = {
        {"no limits, no room", {0, 0, freeSpace(0)}, 50 * MB, true},
        {"exactly the limit", {100, 0, freeSpace(10240 * MB)}, 100 * MB, true},
        {"a byte beyond the limit", {100, 0, freeSpace(10240 * MB)}, 100 * MB + 1, false},
        {"less free than the minimum", {100, 1024, freeSpace(1000 * MB)}, 0, false},
        {"a minimum without a limit", {0, 10, freeSpace(10240 * MB)}, 1, false},
        {"a minimum without a limit, empty file", {0, 10, freeSpace(10240 * MB)}, 0, true},
        {"larger than the free space", {100000, 0, freeSpace(10 * MB)}, 11 * MB, false},
        {"free space unknown", {100, 1024, [] { return NullOr<std::uint64_t>(); }}, MB, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnoughSpace(c.size, c.limits), c.fits) << c.what;
    SetVornhiveSpaceLimits({100, 0, freeSpace(10240 * MB)});
    EXPECT_TRUE(VornhiveTargetRequest("00", 100 * MB, 1).enoughSpace);
    EXPECT_FALSE(VornhiveTargetRequest("00", 100 * MB + 1, 1).enoughSpace);
    SetVornhiveSpaceLimits({});
}

// A peer that answered busy is set aside while another peer offers the file: the draw runs over
// the others (the fifteen lowest of them), and over every peer once all are set aside.
TEST(VornhiveTargetRequestTest, ABusyPeerIsSetAsideWhileAnotherOffersTheFile) {
    VornhiveTargetRequest request = Request();
    for (int k = 1; k <= 17; ++k)
        request.AddPeerAddress(StdToUTF8Ref("10.0.0." + std::to_string(k)), 1);
    const TimeInterval limit = TimeInterval::Second() * 300;
    EXPECT_FALSE(request.PeerAnsweredBusy(UTextToIPAddress(U8("10.0.0.1")), Instant(0), limit));
    EXPECT_EQ(Chosen(request, 0), "10.0.0.2");
    EXPECT_EQ(DrawTotal(request), 15u);
    EXPECT_EQ(Chosen(request, 14), "10.0.0.16");
    for (int k = 2; k <= 16; ++k)
        request.PeerAnsweredBusy(UTextToIPAddress(StdToUTF8Ref("10.0.0." + std::to_string(k))),
                                 Instant(0), limit);
    // One peer is left free: it needs no draw.
    EXPECT_EQ(Chosen(request, 0), "10.0.0.17");
    request.PeerAnsweredBusy(UTextToIPAddress(U8("10.0.0.17")), Instant(0), limit);
    EXPECT_EQ(Chosen(request, 14), "10.0.0.15");
    // A peer given up takes its mark with it.
    request.RemovePeerAddress(U8("10.0.0.3"));
    EXPECT_EQ(request.busySince.size(), 16u);
}

// A peer is given up once its busy answers span more than the limit, counted from its first; a
// peer that offers nothing is never given up for being busy.
TEST(VornhiveTargetRequestTest, BusyAnswersCountFromTheFirstAgainstTheLimit) {
    struct Case {
        std::vector<std::int64_t> answers; // seconds
        bool givenUp;
    };
    const TimeInterval limit = TimeInterval::Second() * 300;
    for (const Case& c : {Case{{0}, false}, Case{{0, 300}, false}, Case{{0, 301}, true},
                          Case{{10, 60, 120, 311}, true}, Case{{400, 650}, false}}) {
        VornhiveTargetRequest request = Request();
        request.AddPeerAddress(U8("10.0.0.1"), 1);
        bool last = false;
        for (const std::int64_t at : c.answers)
            last = request.PeerAnsweredBusy(UTextToIPAddress(U8("10.0.0.1")),
                                            Instant(at * 1'000'000), limit);
        EXPECT_EQ(last, c.givenUp) << c.answers.back();
    }
    VornhiveTargetRequest request = Request();
    request.AddPeerAddress(U8("10.0.0.1"), 1);
    EXPECT_FALSE(request.PeerAnsweredBusy(UTextToIPAddress(U8("10.0.0.9")), Instant(0), limit));
    EXPECT_FALSE(
        request.PeerAnsweredBusy(UTextToIPAddress(U8("10.0.0.9")), Instant(999'000'000), limit));
    EXPECT_TRUE(request.busySince.empty());
}

// Senders of offers are kept up to a bound well above the fifteen the pick looks at: spoofed or
// many addresses do not grow a request without end. A sender beyond it is not kept, yet its offer
// counts as one from a known peer; a peer given up makes room again.
TEST(VornhiveTargetRequestTest, TheOfferingPeersOfAFileAreBounded) {
    VornhiveTargetRequest request = Request();
    for (int k = 0; k < 200; ++k) {
        const std::string address =
            k % 2 == 0 ? "10.0." + std::to_string(k / 250) + "." + std::to_string(k % 250)
                       : "fe80::" + std::to_string(k);
        EXPECT_TRUE(request.AddPeerAddress(StdToUTF8Ref(address), 1)) << address;
    }
    EXPECT_EQ(request.peers.size(), VornhiveTargetRequest::cMostPeers);
    EXPECT_GT(VornhiveTargetRequest::cMostPeers, 15u);
    EXPECT_EQ(DrawTotal(request), 15u);
    const VornhiveAddress first = *request.peers.begin();
    request.RemovePeerAddress(StdToUTF8Ref(
        MakeString(IPAddressToText(first.address, false, enumIPAddressToTextFormat::Compressed))));
    request.AddPeerAddress(U8("10.1.0.1"), 1);
    EXPECT_EQ(request.peers.size(), VornhiveTargetRequest::cMostPeers);
    EXPECT_EQ(request.peers.count(VornhiveAddress{UTextToIPAddress(U8("10.1.0.1")), 0}), 1u);
}

// A peer that answered busy is passed over only until the aside time after its last busy answer;
// its first busy answer still times the giving up.
TEST(VornhiveTargetRequestTest, ABusyPeerIsPassedOverUntilAWhileAfterItsLastBusyAnswer) {
    VornhiveTargetRequest request = Request();
    request.AddPeerAddress(U8("10.0.0.1"), 1);
    request.AddPeerAddress(U8("10.0.0.2"), 1);
    const IPAddressUnified busy = UTextToIPAddress(U8("10.0.0.1"));
    const TimeInterval limit = TimeInterval::Second() * 300, aside = TimeInterval::Second() * 60;
    const auto chosenAt = [&](std::int64_t seconds) {
        const NullOr<VornhiveAddress> peer = request.GetPeerAddress(
            [](std::uint32_t) { return 0u; }, Instant(seconds * 1'000'000), aside);
        return MakeString(
            IPAddressToText(peer->address, false, enumIPAddressToTextFormat::Compressed));
    };
    EXPECT_FALSE(request.PeerAnsweredBusy(busy, Instant(0), limit));
    EXPECT_EQ(chosenAt(30), "10.0.0.2");
    EXPECT_EQ(chosenAt(60), "10.0.0.2");
    EXPECT_EQ(chosenAt(61), "10.0.0.1");
    EXPECT_FALSE(request.PeerAnsweredBusy(busy, Instant(200'000'000), limit));
    EXPECT_EQ(chosenAt(259), "10.0.0.2");
    EXPECT_EQ(chosenAt(261), "10.0.0.1");
    EXPECT_TRUE(request.PeerAnsweredBusy(busy, Instant(301'000'000), limit));
}
