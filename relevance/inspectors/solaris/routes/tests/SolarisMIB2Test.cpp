// The MIB2 reader over recorded replies: sections, route entries and flags, short and malformed
// replies, and calls that fail or are interrupted.
#include "relevance/inspectors/solaris/routes/SolarisMIB2.h"

#include "relevance/inspectors/solaris/routes/tests/RecordedReplies.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>

namespace {

using namespace mibtests;

// Installs a fresh Recorded transport for each test, so queued replies and the count of closes
// start from nothing, and restores the earlier transport afterwards.
class MIB2 : public testing::Test {
protected:
    void SetUp() override {
        recorded = std::make_shared<Recorded>();
        previous = UnixPlatform::SetMIB2Transport(recorded);
    }
    void TearDown() override { UnixPlatform::SetMIB2Transport(previous); }
    std::shared_ptr<Recorded> recorded;
    std::shared_ptr<UnixPlatform::MIB2Transport> previous;
};

// 330 bytes hold two 160-byte entries and 10 bytes left over; the remainder must be ignored, not
// read as a third route or refused.
TEST_F(MIB2, TwoRoutesOfA330ByteSection) {
    std::vector<std::uint8_t> routes(330);
    Put(routes, 0,
        {{10, 0, 0, 0},
         "e1000g0",
         {10, 0, 0, 1},
         {255, 0, 0, 0},
         3,
         0x10,
         0xFFFFFFFFu,
         2,
         0x1 | 0x2 | 0x800});
    Put(routes, 160,
        {{127, 0, 0, 1},
         std::string(40, 'n'),
         {0, 0, 0, 0},
         {255, 255, 255, 255},
         1,
         0x3,
         5,
         6,
         0x1});
    // The reader has to repeat an interrupted Putmsg: two calls fail with EINTR and the third
    // delivers the request checked below.
    recorded->putmsgInterruptions = 2;
    // Dropping this section still means reading its data part, or those three bytes would be taken
    // for the next control part.
    Section(*recorded, 1, 0, {1, 2, 3}); // another group: dropped
    Section(*recorded, 260, 0, IpGroup(160));
    // An interruption between two sections: the reader must ask again and keep the entry size it
    // has already read.
    recorded->replies.push_back({0, {}, EINTR});
    Section(*recorded, 260, 21, routes);
    End(*recorded);
    SolarisIPV4RoutingTable table;
    table.populate();
    EXPECT_EQ(recorded->request, (std::vector<std::uint32_t>{9, 12, 16, 0x80, 260, 0, 1}));
    ASSERT_EQ(table.routes.size(), 2u);
    const SolarisIPV4Route& first = table.routes[0];
    EXPECT_EQ(first.destination, 0x0A000000u);
    EXPECT_EQ(first.gateway, 0x0A000001u);
    EXPECT_EQ(first.mask, 0xFF000000u);
    EXPECT_EQ(first.interfaceName, "e1000g0");
    EXPECT_EQ(first.referenceCount, 3u);
    // The sum of both packet counters wraps at 32 bits: 0xFFFFFFFF + 2 gives 1.
    EXPECT_EQ(first.useCount, 1u);
    // The flags are translated, not copied: the recorded word 0x803 becomes bits 0, 1, 13 and 15.
    EXPECT_EQ(first.flags, (1u << 0) | (1u << 1) | (1u << 13) | (1u << 15));
    // The entry announces a 40-character name but has room for 32, so the reader must cap the
    // length. Its type, 3, combines the values that stand for broadcast (1) and default (2) in the
    // inspector test.
    const SolarisIPV4Route& second = table.routes[1];
    EXPECT_EQ(second.interfaceName, std::string(32, 'n'));
    // Host, default, not broadcast.
    EXPECT_EQ(second.flags, (1u << 0) | (1u << 2) | (1u << 11));
    // One reading opens the stream once and closes it once, whatever calls were interrupted in
    // between.
    EXPECT_EQ(recorded->closes, 1);
}

TEST_F(MIB2, EntrySizeAndSectionChecks) {
    struct Case {
        std::vector<std::uint8_t> group;
        bool withGroup;
        std::size_t sectionSize; // 0: no route section; 1: an empty one
        const char* outcome;
    };
    // Entry sizes 156 and 160 are accepted, 154 and 158 refused. A group of 167 bytes is refused
    // although its size field is intact. A reply without a route section is no error, while a
    // route section that is empty or shorter than one entry is.
    const Case cases[] = {
        {IpGroup(156), true, 0, "ok"},
        {IpGroup(160), true, 0, "ok"},
        {IpGroup(160, 167), true, 0, "bad size"},
        {IpGroup(154), true, 0, "bad size"},
        {IpGroup(158), true, 0, "bad size"},
        {{}, false, 160, "no size"},
        {IpGroup(160), true, 1, "bad data"},
        {IpGroup(160), true, 100, "bad data"},
    };
    for (const Case& c : cases) {
        // A case that throws may leave replies unread, and they must not leak into the next one.
        recorded->replies.clear();
        // The route section is queued before the group, so the two "bad data" cases also show that
        // the entry size is applied to a section that arrived before it.
        if (c.sectionSize != 0)
            Section(*recorded, 260, 21,
                    std::vector<std::uint8_t>(c.sectionSize == 1 ? 0 : c.sectionSize));
        if (c.withGroup) Section(*recorded, 260, 0, c.group);
        End(*recorded);
        SolarisIPV4RoutingTable table;
        // Stays "ok" unless one of the three expected exceptions arrives; an exception of another
        // type leaves the loop and fails the test.
        std::string outcome = "ok";
        try {
            table.populate();
        } catch (const SolarisMIB2_IPV4RouteIterator::BadIPRouteEntrySizeInfo&) {
            outcome = "bad size";
        } catch (const SolarisMIB2_IPV4RouteIterator::NoIPRouteEntrySizeInfo&) {
            outcome = "no size";
        } catch (const SolarisMIB2_IPV4RouteIterator::BadMIBRouteDataSize&) {
            outcome = "bad data";
        }
        EXPECT_EQ(outcome, c.outcome) << c.group.size() << " " << c.sectionSize;
        // Both "ok" cases come without a route section, so the table must be empty.
        if (outcome == "ok") {
            EXPECT_TRUE(table.routes.empty());
        }
    }
}

TEST_F(MIB2, FailedCallsAndBadAnswers) {
    recorded->openError = ENOENT;
    try {
        // The constructor itself opens the stream and reads the reply, so failures are expected
        // from it and FAIL() is reached only if it returns.
        SolarisMIB2Iterator reply(260, 0, 1);
        FAIL();
    } catch (const SolarisMIB2Iterator::MIB_FDOpenFailed& failure) {
        EXPECT_EQ(failure.errnoValue(), ENOENT);
    }
    recorded->openError = 0;
    // The position of the failing call decides the exception: here the control part fails, while
    // below a good control part is followed by a failing data part.
    recorded->replies = {{0, {}, EACCES}};
    EXPECT_THROW(SolarisMIB2Iterator(260, 0, 1), SolarisMIB2Iterator::FirstGetmsgReturnedError);
    recorded->replies = {{2, Words({22, 12, 16, 0x20, 260, 0, 168})}, {0, {}, EIO}};
    EXPECT_THROW(SolarisMIB2Iterator(260, 0, 1), SolarisMIB2Iterator::SecondGetmsgReturnedError);
    // The first word decides here: 18 is reported as an error acknowledgement, while the same
    // short reply starting with 22 is a bad response.
    recorded->replies = {{0, Words({18, 0, 0, 0})}};
    EXPECT_THROW(SolarisMIB2Iterator(260, 0, 1), SolarisMIB2Iterator::GetmsgSentErrorAck);
    recorded->replies = {{0, Words({22, 0, 0, 0})}};
    try {
        SolarisMIB2Iterator reply(260, 0, 1);
        FAIL();
    } catch (const SolarisMIB2Iterator::GetmsgErrorResponse& response) {
        EXPECT_EQ(response.getRet(), 0);
        EXPECT_EQ(response.getStrbufLen(), 16);
        // The type and flags are the first and fourth words of the control part, and the length is
        // its 16 bytes.
        EXPECT_EQ(response.getPrimType(), 22u);
        EXPECT_EQ(response.getMgmtFlags(), 0u);
    }
    // The four attempts that opened the stream closed it even though the constructor threw; the
    // ENOENT attempt had nothing to close.
    EXPECT_EQ(recorded->closes, 4);
}

TEST_F(MIB2, ShortDataPartIsAnErrorNotRoutes) {
    // The section announces 330 bytes; the data part brings 16.
    recorded->replies = {{2, Words({22, 12, 16, 0x20, 260, 0, 168})},
                         {0, IpGroup(160)},
                         {2, Words({22, 12, 16, 0x20, 260, 21, 330})},
                         {0, std::vector<std::uint8_t>(16)}};
    End(*recorded);
    try {
        SolarisIPV4RoutingTable().populate();
        FAIL() << "a short data part was read as routes";
    } catch (const SolarisMIB2Iterator::GetmsgErrorResponse& response) {
        // Result and length describe the data part (0 and 16 bytes), while type and flags still
        // come from the control part, whose own result was 2.
        EXPECT_EQ(response.getRet(), 0);
        EXPECT_EQ(response.getStrbufLen(), 16);
        EXPECT_EQ(response.getPrimType(), 22u);
        EXPECT_EQ(response.getMgmtFlags(), 0x20u);
    }
    // A data part with more to come is no section either.
    recorded->replies = {{2, Words({22, 12, 16, 0x20, 260, 0, 168})}, {1, IpGroup(160)}};
    EXPECT_THROW(SolarisMIB2Iterator(260, 0, 1), SolarisMIB2Iterator::GetmsgErrorResponse);
}

TEST_F(MIB2, SectionHeaderMustBeWholeAndItsLengthReadable) {
    // A control part that stops inside the section header, and one announcing more bytes than a
    // data buffer can hold: neither is a section, and no data part is read for them.
    struct Case {
        std::vector<std::uint8_t> control;
        // The length the exception must report: four bytes for each word of the control part, so
        // five words give 20.
        int strbufLen;
    };
    // The first three rows stop before the length word. The last two have a whole 28-byte header,
    // but their lengths start at 0x80000000, one more than a signed 32-bit length can hold.
    const Case cases[] = {
        {Words({22, 12, 16, 0x20}), 16},
        {Words({22, 12, 16, 0x20, 260}), 20},
        {Words({22, 12, 16, 0x20, 260, 0}), 24},
        {Words({22, 12, 16, 0x20, 260, 21, 0x80000000u}), 28},
        {Words({22, 12, 16, 0x20, 260, 21, 0xFFFFFFFFu}), 28},
    };
    for (const Case& c : cases) {
        // A one-byte data part and an end marker wait behind the control part, so a reader that
        // went on would find something to read.
        recorded->replies = {{2, c.control}, {0, std::vector<std::uint8_t>(1)}};
        End(*recorded);
        try {
            SolarisMIB2Iterator reply(260, 0, 1);
            ADD_FAILURE() << c.strbufLen << ": taken for a section";
        } catch (const SolarisMIB2Iterator::GetmsgErrorResponse& response) {
            EXPECT_EQ(response.getRet(), 2) << c.strbufLen;
            EXPECT_EQ(response.getStrbufLen(), c.strbufLen);
            EXPECT_EQ(response.getPrimType(), 22u);
            EXPECT_EQ(response.getMgmtFlags(), 0x20u);
        }
        // Only the control part was taken; the data part and the end marker are still queued.
        EXPECT_EQ(recorded->replies.size(), 2u) << c.strbufLen << ": a data part was read";
    }
    // Nor is a short control part the end of the reply.
    recorded->replies = {{0, Words({22, 12, 16, 0x20, 0})}};
    EXPECT_THROW(SolarisMIB2Iterator(260, 0, 0), SolarisMIB2Iterator::GetmsgErrorResponse);
}

} // namespace
