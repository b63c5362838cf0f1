// Socket capabilities, family orderings and the static socket helpers. Sockets made here are
// never connected anywhere.
#include "foundation/io/net/SocketHelpers.h"

#include "foundation/io/net/IPFamilyOrderings.h"
#include "foundation/io/net/UnixSocketDescriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Mode = ResolveHostAddressesOrderingMode;

UStringRef<UTF8> Utf8(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

// Restores the open-files limit on destruction.
class FileLimitGuard {
public:
    FileLimitGuard() { getrlimit(RLIMIT_NOFILE, &saved_); }
    // The limit belongs to the whole process, so a changed value would reach later tests.
    // Restoring it here also covers the early returns made by ASSERT and GTEST_SKIP.
    ~FileLimitGuard() { setrlimit(RLIMIT_NOFILE, &saved_); }
    const rlimit& Saved() const { return saved_; }

private:
    rlimit saved_{};
};

rlim_t SoftFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

} // namespace

TEST(OSSocketCapabilities, UnprobedCapabilitiesAnswerFalse) {
    // Passing false leaves the capabilities unprobed, and each question is then answered with
    // false, whatever the host can do.
    const OSSocketCapabilities none(false);
    EXPECT_FALSE(none.IsInitialized());
    EXPECT_FALSE(none.IsProtocolFamilyAvailable(AF_INET));
    EXPECT_FALSE(none.IsProtocolFamilyAvailable(AF_INET6));
    EXPECT_FALSE(none.IsCombinedIPV6AndIPV4Stack());
    const UStringRef<UTF8> message = none.GetStartupFailureMessage();
    EXPECT_EQ(std::string(message.begin(), message.end()), "Failed to initialize socket system");
}

TEST(OSSocketCapabilities, ProbedCapabilitiesMatchTheHost) {
    OSSocketCapabilities probed(true);
    EXPECT_TRUE(probed.IsInitialized());
    EXPECT_TRUE(probed.IsProtocolFamilyAvailable(AF_INET));
    // Availability is answered for the internet families; AF_UNIX gives false even on a host that
    // has such sockets.
    EXPECT_FALSE(probed.IsProtocolFamilyAvailable(AF_UNIX));
    const bool ipv6 = OSSocketCapabilities::SolarisHaveIPV6Support();
    EXPECT_EQ(probed.IsProtocolFamilyAvailable(AF_INET6), ipv6);
    // The combined stack is expected exactly where IPv6 is supported, so the dual-stack test
    // further down is skipped on a host without IPv6.
    EXPECT_EQ(probed.IsCombinedIPV6AndIPV4Stack(), ipv6);
    // An empty message means success, the counterpart of the text checked for the unprobed object.
    EXPECT_TRUE(probed.GetStartupFailureMessage().IsEmpty());
    EXPECT_TRUE(SocketHelpers::IsInitializedProperly());
    EXPECT_TRUE(SocketHelpers::InitializeSocketSupport());
    EXPECT_EQ(SocketHelpers::IsProtocolFamilyAvailable(AF_INET6), ipv6);
}

struct OrderingCase {
    Mode mode;
    std::vector<int> families; // on a host with both families
};

class FamilyOrderings : public testing::TestWithParam<OrderingCase> {};

TEST_P(FamilyOrderings, FollowTheModeAndTheHost) {
    const OrderingCase& c = GetParam();
    IPFamilyOrderings orderings;
    orderings.determineIPFamilyOrderings(c.mode);
    std::vector<int> expected;
    // The expected list is cut down to what the host offers while keeping its order. On a host
    // without IPv6, {AF_INET6, AF_INET} becomes {AF_INET}, and the OnlyIPV6 case expects an empty
    // list.
    for (int family : c.families)
        if (SocketHelpers::IsProtocolFamilyAvailable(family)) expected.push_back(family);
    // The loop below indexes expected by orderings.Count(), so a mismatch has to end the test
    // here, before it reads past the vector.
    ASSERT_EQ(orderings.Count(), expected.size());
    for (std::uint32_t i = 0; i < orderings.Count(); ++i)
        EXPECT_EQ(orderings.Family(i), expected[i]);
    // An index past the end gives 0, which is none of the stored families, and does not fail.
    EXPECT_EQ(orderings.Family(orderings.Count()), 0);

    IPFamilyOrderings unavailable;
    // Unprobed capabilities offer no family, so the list is empty for each mode, including the
    // fallback one.
    unavailable.determineIPFamilyOrderings(c.mode, OSSocketCapabilities(false));
    EXPECT_EQ(unavailable.Count(), 0u);
}

// The last case is a value outside the enumeration, which is treated like IPV4ThenIPV6.
INSTANTIATE_TEST_SUITE_P(Modes, FamilyOrderings,
                         testing::Values(OrderingCase{Mode::IPV4ThenIPV6, {AF_INET, AF_INET6}},
                                         OrderingCase{Mode::IPV6ThenIPV4, {AF_INET6, AF_INET}},
                                         OrderingCase{Mode::OnlyIPV6, {AF_INET6}},
                                         OrderingCase{Mode::OnlyIPV4, {AF_INET}},
                                         OrderingCase{static_cast<Mode>(7), {AF_INET, AF_INET6}}));

TEST(FamilyOrderings, AddFamilyKeepsEachFamilyOnce) {
    IPFamilyOrderings orderings;
    orderings.addFamily(AF_INET);
    orderings.addFamily(AF_INET);
    // AF_UNIX is dropped silently and the repeated AF_INET is not stored again, so the count stays
    // at 1.
    orderings.addFamily(AF_UNIX);
    EXPECT_EQ(orderings.Count(), 1u);
    EXPECT_EQ(orderings.Family(0), AF_INET);
}

struct OptionCase {
    std::string text;
    Mode mode;
};

class OrderingOption : public testing::TestWithParam<OptionCase> {};

TEST_P(OrderingOption, GivesTheMode) {
    EXPECT_EQ(SocketHelpers::GetEnumResolveHostAddressesOrderingModeFromOptionString(
                  Utf8(GetParam().text)),
              GetParam().mode);
}

// The whole text has to match, without regard to letter case. Anything else gives IPV4ThenIPV6,
// and that includes "OnlyIpv6" although a mode of that name exists; a leading space is enough to
// miss.
INSTANTIATE_TEST_SUITE_P(Texts, OrderingOption,
                         testing::Values(OptionCase{"Ipv6ThenIpv4", Mode::IPV6ThenIPV4},
                                         OptionCase{"IPV6THENIPV4", Mode::IPV6ThenIPV4},
                                         OptionCase{"OnlyIpv4", Mode::OnlyIPV4},
                                         OptionCase{"oNLYiPV4", Mode::OnlyIPV4},
                                         OptionCase{"OnlyIpv6", Mode::IPV4ThenIPV6},
                                         OptionCase{"Ipv4ThenIpv6", Mode::IPV4ThenIPV6},
                                         OptionCase{"", Mode::IPV4ThenIPV6},
                                         OptionCase{" OnlyIpv4", Mode::IPV4ThenIPV6}));

TEST(SocketHelpers, LocalNames) {
    // The two iterators come from separate calls, so this needs both calls to refer to the same
    // storage.
    EXPECT_EQ(
        std::string(SocketHelpers::LocalHostName().begin(), SocketHelpers::LocalHostName().end()),
        "localhost");
    for (const char* text : {"localhost", "LocalHost", "127.0.0.1", "::1"})
        EXPECT_TRUE(SocketHelpers::IsLocalAddress(Utf8(text))) << text;
    // The text is compared, not the address it stands for: "::01" is the same address as "::1" and
    // is still refused, as is "localhost." with its final dot.
    for (const char* text : {"127.0.0.2", "::01", "", "localhost."})
        EXPECT_FALSE(SocketHelpers::IsLocalAddress(Utf8(text))) << text;

    EXPECT_TRUE(SocketHelpers::isLocalHostName(Utf8("LOCALHOST"), false));
    // A numeric loopback address is no host name, even with the flag set, although IsLocalAddress
    // accepts it.
    EXPECT_FALSE(SocketHelpers::isLocalHostName(Utf8("127.0.0.1"), true));
    char name[512] = {};
    // gethostname need not end a cut-off name with a zero byte. Offering one byte less than the
    // zeroed buffer keeps the last one as terminator.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The flag adds the machine's own name to the accepted ones. Upper case shows that this
    // comparison ignores letter case too.
    EXPECT_TRUE(SocketHelpers::isLocalHostName(Utf8(upper), true));
    EXPECT_FALSE(SocketHelpers::isLocalHostName(Utf8(upper), false));
}

TEST(SocketHelpers, CreatedSocketHasTimeOutsAndCloseOnExec) {
    const UnixPlatform::SocketDescriptor socket(
        SocketHelpers::createASocketForMe(AF_INET, TimeInterval(1500500), SOCK_DGRAM, 0, false));
    ASSERT_TRUE(socket.IsOpen()) << SocketHelpers::LastSocketError();
    timeval limit{};
    socklen_t size = sizeof limit;
    ASSERT_EQ(getsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, &size), 0);
    EXPECT_EQ(limit.tv_sec, 1);
    // The interval of 1500500 reads back as one second and 500000 microseconds. The last 500 are
    // gone, so a time-out finer than a millisecond cannot be relied on.
    EXPECT_EQ(limit.tv_usec, 500000);
    ASSERT_EQ(getsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, &size), 0);
    EXPECT_EQ(limit.tv_sec, 1);
    // Without this flag the descriptor would stay open in any program started through exec.
    EXPECT_NE(fcntl(socket.Get(), F_GETFD) & FD_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // getsockname works on a socket that was never bound and is used here just to learn its
    // family.
    ASSERT_EQ(getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(address.ss_family, AF_INET);
}

TEST(SocketHelpers, DualStackSocketIsIPv6CarryingIPv4) {
    if (!SocketHelpers::IsCombinedIPV6AndIPV4Stack()) GTEST_SKIP() << "no combined stack";
    // AF_INET is asked for, but the last argument requests a dual-stack socket, so the family that
    // comes back is AF_INET6. Callers then have to use IPv4-mapped addresses with it.
    const UnixPlatform::SocketDescriptor socket(
        SocketHelpers::createASocketForMe(AF_INET, TimeInterval(), SOCK_STREAM, 0, true));
    ASSERT_TRUE(socket.IsOpen());
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(address.ss_family, AF_INET6);
    // Starts at 1 so that the check for 0 cannot pass on a value that was never written.
    int v6only = 1;
    socklen_t size = sizeof v6only;
    ASSERT_EQ(getsockopt(socket.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &size), 0);
    EXPECT_EQ(v6only, 0);
}

TEST(SocketHelpers, UnavailableFamilyOrBadTypeGivesMinusOne) {
    EXPECT_EQ(SocketHelpers::createASocketForMe(AF_UNIX, TimeInterval(), SOCK_STREAM, 0, false),
              -1);
    // AF_INET passes the family check, so this failure is due to the socket type, and it leaves an
    // error number to read.
    EXPECT_EQ(SocketHelpers::createASocketForMe(AF_INET, TimeInterval(), 12345, 0, false), -1);
    EXPECT_NE(SocketHelpers::LastSocketError(), 0);
}

TEST(SocketHelpers, CloseAnySocketReportsTheResultOfClose) {
    const int fd = SocketHelpers::createASocketForMe(AF_INET, TimeInterval(), SOCK_DGRAM, 0, false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(SocketHelpers::CloseAnySocket(fd), 0);
    // The number is no longer open, so close fails. This holds only while nothing else in the
    // process opens a descriptor in between and is given the same number.
    EXPECT_EQ(SocketHelpers::CloseAnySocket(fd), -1);
}

TEST(SocketHelpers, CheckFDSetSizeLowersOnlyAHighSoftLimit) {
    const FileLimitGuard guard;
    // Starting from the saved limits keeps rlim_max unchanged. A process without privileges could
    // not raise a lowered hard limit again, and the guard would fail to restore it.
    rlimit limit = guard.Saved();
    limit.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    SocketHelpers::CheckFDSetSize();
    // 256 is already below the 1024 that the helper lowers to, so it must not be raised.
    EXPECT_EQ(SoftFileLimit(), 256u);

    if (guard.Saved().rlim_max <= 1024) GTEST_SKIP() << "hard limit too low to raise";
    // The soft limit may not exceed the hard one, so 65536 is used only where the hard limit
    // allows it.
    limit.rlim_cur = std::min<rlim_t>(65536, guard.Saved().rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    SocketHelpers::CheckFDSetSize();
    EXPECT_EQ(SoftFileLimit(), 1024u);
    rlimit after{};
    getrlimit(RLIMIT_NOFILE, &after);
    // Only the soft limit is lowered, so the process can still raise it again later.
    EXPECT_EQ(after.rlim_max, guard.Saved().rlim_max);
}

TEST(SocketHelpers, AddToFDSetRaisesTheCountAndRefusesWhatDoesNotFit) {
    fd_set set;
    FD_ZERO(&set);
    int count = 0;
    EXPECT_TRUE(SocketHelpers::addToFDSet(5, set, count));
    // The count is the highest descriptor plus one, the form select() expects as its first
    // argument. Adding 5 gives 6, and adding the smaller 2 leaves it at 6.
    EXPECT_EQ(count, 6);
    EXPECT_TRUE(SocketHelpers::addToFDSet(2, set, count));
    EXPECT_EQ(count, 6);
    EXPECT_TRUE(FD_ISSET(2, &set));
    // An fd_set has room for 0 to FD_SETSIZE - 1. FD_SET with a number outside that range would
    // write outside the set, so such a number is refused and the count stays as it was.
    EXPECT_FALSE(SocketHelpers::addToFDSet(FD_SETSIZE, set, count));
    EXPECT_FALSE(SocketHelpers::addToFDSet(-1, set, count));
    EXPECT_EQ(count, 6);
}

TEST(SocketHelpers, ZeroMillisecondSleepReturns) {
    // Only the return from the call is tested; the time that passes is not measured, so a slow
    // machine cannot fail this.
    MilliSecondSleep(0);
    MilliSecondSleep(1);
}
