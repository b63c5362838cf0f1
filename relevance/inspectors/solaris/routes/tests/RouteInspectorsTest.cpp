// The routing table vocabulary end to end over recorded replies: which routes "routes" hides,
// addresses, counters and flags, and the messages of a failed reading.
#include "relevance/inspectors/solaris/routes/RouteInspectors.h"

#include "relevance/inspectors/solaris/routes/tests/RecordedReplies.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>

namespace {

using namespace mibtests;

// The text is copied by its size, so it needs no terminating zero.
std::string MessageOf(const InspectorDefinedError& error) {
    const ConstData message = error.Message();
    return std::string(reinterpret_cast<const char*>(message.begin()), message.Size());
}

// The parameter is a locale name. Reply() prepares one recorded answer, and Answer() loads it into
// the installed transport before each evaluation.
class Routes : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        recorded = std::make_shared<Recorded>();
        // The earlier transport is kept so TearDown can put it back; otherwise later tests, such
        // as the one over this machine's routes, would read recorded replies.
        previous = UnixPlatform::SetMIB2Transport(recorded);
    }
    void TearDown() override { UnixPlatform::SetMIB2Transport(previous); }
    // Every evaluation reads the table afresh: the same reply for each.
    void Reply(const std::vector<Entry>& entries) {
        // The 160-byte stride must equal the entry size announced by IpGroup(160) below, or the
        // reader would cut the entries at the wrong places.
        std::vector<std::uint8_t> section(entries.size() * 160);
        for (std::size_t i = 0; i < entries.size(); ++i)
            Put(section, i * 160, entries[i]);
        reply.replies.clear();
        Section(reply, 260, 0, IpGroup(160));
        Section(reply, 260, 21, section);
        End(reply);
    }
    std::string Answer(const std::string& text) {
        // The locale object lives until the function returns, so the whole evaluation runs under
        // it.
        Testing::ScopedLocale locale(GetParam());
        EXPECT_TRUE(locale.Active());
        // Copied, not moved: Getmsg empties the transport's queue, and the next question needs the
        // full reply again.
        recorded->replies = reply.replies;
        return RelevanceAnswer(text);
    }
    std::shared_ptr<Recorded> recorded;
    std::shared_ptr<UnixPlatform::MIB2Transport> previous;
    // Serves only as a holder for the prepared queue; it is not installed as a transport.
    Recorded reply;
};

TEST_P(Routes, HiddenRoutesAndValues) {
    // Of these four entries only the first is listed by "routes". The others, expected to be a
    // broadcast, a local and a cache route in that order, appear only in "all routes".
    Reply({
        {{0, 0, 0, 0}, "net0", {192, 168, 1, 1}, {0, 0, 0, 0}, 2, 0x2, 10, 5, 0x1 | 0x2 | 0x800},
        {{192, 168, 1, 255}, "net0", {0, 0, 0, 0}, {255, 255, 255, 255}, 1, 1, 0, 0, 0x1},
        {{192, 168, 1, 7}, "", {0, 0, 0, 0}, {255, 255, 255, 255}, 1, 4, 0, 0, 0x1},
        {{10, 1, 2, 3}, "net1", {0, 0, 0, 0}, {255, 255, 255, 255}, 1, 0x20, 0, 0, 0x2000},
    });
    // The use count 15 is the sum of the first entry's two packet counters, 10 and 5. The
    // interface length 0 comes from the third entry, whose name is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"number of routes of ipv4 routing table", "1"},
        {"number of all routes of ipv4 routing table", "4"},
        {"destinations of all routes of ipv4 routing table",
         "0.0.0.0; 192.168.1.255; 192.168.1.7; 10.1.2.3"},
        {"gateways of routes of ipv4 routing table", "192.168.1.1"},
        {"(default flag of it, host flag of it, static flag of it, private flag of it) of routes "
         "of ipv4 routing table",
         "True, False, True, False"},
        {"use counts of routes of ipv4 routing table", "15"},
        {"reference counts of routes of ipv4 routing table", "2"},
        {"lengths of interfaces of all routes whose (local flag of it) of ipv4 routing table", "0"},
        {"(broadcast flag of it, local flag of it, cache flag of it, private flag of it) of all "
         "routes whose (destination of it = \"10.1.2.3\") of ipv4 routing table",
         "False, False, True, True"},
        {"masks of all routes whose (broadcast flag of it) of ipv4 routing table",
         "255.255.255.255"},
    };
    for (const auto& [text, answer] : cases)
        EXPECT_EQ(Answer(text), answer) << text;
}

TEST_P(Routes, ReadingFailures) {
    // Opening fails before a reply is asked for, so the empty `reply` plays no part here.
    recorded->openError = EACCES;
    EXPECT_EQ(Answer("number of all routes of ipv4 routing table"), "evaluate: MIBDevOpenFailure");
    recorded->openError = 0;
    // The control part is 16 bytes long and stops before the section words. The reader's
    // GetmsgErrorResponse for these same bytes surfaces here as MIBGetmsgBadResponse.
    reply.replies = {{0, Words({22, 0, 0, 0})}};
    EXPECT_EQ(Answer("number of all routes of ipv4 routing table"),
              "evaluate: MIBGetmsgBadResponse");
}

// The system part of a message is compared with strerror at run time, so the test does not depend
// on the platform's wording.
TEST(RouteErrors, Messages) {
    EXPECT_EQ(MessageOf(MIBDevOpenFailure(EACCES)),
              std::string("Can not open /dev/arp: ") + std::strerror(EACCES));
    EXPECT_EQ(MessageOf(MIBGetmsgBadResponse(0, 16, 22, 0)),
              "bad response from getmsg() system call (ret: 0strbufLen: 16primType: 22mgmtFlags: "
              "0)");
    // The second argument selects the wording: true for the control part, false for the data part.
    EXPECT_EQ(MessageOf(MIBGetmsgFailure(EIO, true)),
              std::string("getmsg() system call failed (control part): ") + std::strerror(EIO));
    EXPECT_EQ(MessageOf(MIBGetmsgFailure(EIO, false)),
              std::string("getmsg() system call failed (data part): ") + std::strerror(EIO));
    EXPECT_EQ(MessageOf(BadMIB_IPRouteEntrySizeInfo()), "bad MIB IP route entry size information");
    EXPECT_EQ(MessageOf(NoMIB_IPRouteEntrySizeInfo()),
              "missing MIB IP route entry size information");
    EXPECT_EQ(MessageOf(BadMIB_IPRouteEntryDataSize()), "bad MIB IP route entry data size");
}

// Each TEST_P above runs once per locale with the same expected text, so an answer that changed
// with the locale would fail.
INSTANTIATE_TEST_SUITE_P(Locales, Routes, testing::Values("C", "C.UTF-8"));

} // namespace

namespace {

// This machine's routes: every destination of the main table's routes is among "routes".
TEST(MachineRoutes, MainTableRoutesAreListed) {
    // No recorded transport is installed for this test; the answer is checked against the kernel's
    // own table.
    std::ifstream table("/proc/net/route");
    ASSERT_TRUE(table.good());
    std::string line;
    // The first line holds the column titles and is dropped.
    std::getline(table, line);
    const std::string answer = RelevanceAnswer("destinations of routes of ipv4 routing table");
    // A failed evaluation answers with text such as "evaluate: MIBDevOpenFailure", while dotted
    // addresses joined by "; " contain no ": ". Stopping here shows the error itself instead of a
    // mismatch for each route.
    ASSERT_EQ(answer.find(": "), std::string::npos) << answer;
    int checked = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interfaceName, destination;
        fields >> interfaceName >> destination;
        // The lowest byte is the first octet: "0001A8C0" gives 0xC0, 0xA8, 0x01, 0x00, which is
        // 192.168.1.0.
        const auto bytes = static_cast<std::uint32_t>(std::stoul(destination, nullptr, 16));
        // The file writes the address in host order of a little-endian machine.
        const std::string dotted =
            std::to_string(bytes & 0xFF) + "." + std::to_string(bytes >> 8 & 0xFF) + "." +
            std::to_string(bytes >> 16 & 0xFF) + "." + std::to_string(bytes >> 24);
        EXPECT_NE(("; " + answer + "; ").find("; " + dotted + "; "), std::string::npos)
            << dotted << " in " << answer;
        ++checked;
    }
    // Without this, a table holding only its title line would pass with nothing compared.
    EXPECT_GT(checked, 0);
}

} // namespace
