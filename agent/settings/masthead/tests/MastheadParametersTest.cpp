// The deployment parameters of a masthead: the defaults of absent headers, the port, period and
// action-lock readings, the omit list, and equality over every field.
#include "agent/settings/masthead/MastheadParameters.h"

#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A header set filled through the masthead reader's field interface.
MastheadHeaderSet HeadersOf(const Fields& fields) {
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker;
    MastheadHeaderReceiver& receiver = maker(set, 2);
    receiver.Reset();
    for (const auto& [name, value] : fields) {
        DataReceiver& field = receiver.StartField(0, ConstData(std::string_view(name)));
        field.Start();
        field.Receive(ConstData(std::string_view(value)));
        field.ReceiveEnd();
    }
    return set;
}

MastheadParams ParamsOf(const Fields& fields) {
    return GetMastheadParameters(HeadersOf(fields));
}

TEST(MastheadParametersTest, AMastheadWithoutTheHeadersGivesTheDefaults) {
    const MastheadParams params = ParamsOf({});
    EXPECT_EQ(params.port, 52311u);
    EXPECT_EQ(params.gatherIntervalIndex, 5u);
    EXPECT_EQ(params.actionLockController, 0u);
    EXPECT_EQ(params.actionLockState, 1u);
    EXPECT_EQ(params.actionLockMinutes, 0u);
    EXPECT_EQ(params.actionLockOmitSite, "");
    EXPECT_FALSE(params.archiveAllowUTF8);
    EXPECT_EQ(params.zqvCharset, GetZQVEncodingName());
    EXPECT_EQ(params.reportCharset, "utf-8");
    EXPECT_FALSE(params.requireFIPS);
    EXPECT_FALSE(params.disableSHA1Signatures);
    EXPECT_FALSE(params.disableSHA1Downloads);
    EXPECT_FALSE(params.requireTLS12);
    EXPECT_EQ(params.minimumSupportedClientLevel, "");
    EXPECT_EQ(params.minimumSupportedRelayLevel, "");
    EXPECT_EQ(params.tlsCiphers, "");
    EXPECT_EQ(params.fallbackServer, "");
    EXPECT_EQ(params.clientCertificateMaxValidity, TimeInterval::Zero());
    EXPECT_EQ(params.clientCertificateRefreshBefore, TimeInterval::Zero());
}

TEST(MastheadParametersTest, TheGatherURLPortIsTakenOnlyWhenNamed) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"http://server.example:8080/cgi-bin/gather.exe?id=1", 8080},
        {"http://server.example/cgi-bin/gather.exe", 52311},
        {"http://server.example:/x", 52311},
        {"http://server.example:abc/x", 52311},
        {"not a url", 52311},
    };
    for (const auto& [url, port] : cases)
        EXPECT_EQ(ParamsOf({{"x-dravin-site-gather-url", url}}).port, port) << url;
}

TEST(MastheadParametersTest, TheUpdateFrequencyGivesTheIndexOfItsPeriod) {
    for (std::uint32_t index = 0; index < gatherIntervalStrings.size(); ++index)
        EXPECT_EQ(ParamsOf({{"x-dravin-site-update-frequency", gatherIntervalStrings[index]}})
                      .gatherIntervalIndex,
                  index)
            << gatherIntervalStrings[index];
    EXPECT_EQ(ParamsOf({{"x-dravin-site-update-frequency", "Fortnightly"}}).gatherIntervalIndex,
              5u);
}

TEST(MastheadParametersTest, TheActionLockHeadersUnderEitherLocale) {
    struct Case {
        const char* initial;
        std::uint32_t state;
        std::uint32_t minutes;
    };
    const Case lockCases[] = {
        {"ON", 0, 5}, {"on", 0, 5},  {"Off", 2, 5}, {"120", 1, 2},
        {"59", 1, 0}, {"abc", 1, 0}, {"", 1, 0},    {"onn", 1, 0},
    };
    const std::pair<const char*, std::uint32_t> controllerCases[] = {
        {"console", 0}, {"client", 1}, {"nobody", 2}, {"Client", 0}, {"someone", 0}, {"", 0}};
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        for (const Case& c : lockCases) {
            const MastheadParams params = ParamsOf({{"x-zel-action-lock-initial", c.initial}});
            EXPECT_EQ(params.actionLockState, c.state) << c.initial << " " << locale;
            EXPECT_EQ(params.actionLockMinutes, c.minutes) << c.initial << " " << locale;
        }
        for (const auto& [name, value] : controllerCases)
            EXPECT_EQ(ParamsOf({{"x-zel-action-lock-controller", name}}).actionLockController,
                      value)
                << name << " " << locale;
    }
}

TEST(MastheadParametersTest, TheOmitSiteIsTheSecondEntryOfALongerList) {
    EXPECT_EQ(ParamsOf({{"x-zel-action-lock-omit-site", "first"}}).actionLockOmitSite, "");
    EXPECT_EQ(ParamsOf({{"x-zel-action-lock-omit-site", "first"},
                        {"x-zel-action-lock-omit-site", "second"}})
                  .actionLockOmitSite,
              "second");
    EXPECT_EQ(ParamsOf({{"x-zel-action-lock-omit-site", "first"},
                        {"x-zel-action-lock-omit-site", "second"},
                        {"x-zel-action-lock-omit-site", "third"}})
                  .actionLockOmitSite,
              "second");
}

TEST(MastheadParametersTest, TheOtherHeadersAreCopied) {
    const MastheadParams params = ParamsOf({
        {"x-zel-archive-allow-utf-8", "1"},
        {"x-zel-zqv-charset", "Shift_JIS"},
        {"x-zel-report-charset", "windows-1252"},
        {"x-zel-require-fips-cryptography", "1"},
        {"x-dravin-site-signature-hash-algorithms", "sha256"},
        {"x-dravin-site-download-hash-algorithms", "sha256"},
        {"x-zel-require-tls12", "1"},
        {"x-zel-minimum-supported-client-level", "9.5"},
        {"x-zel-minimum-supported-relay-level", "9.5.6"},
        {"x-zel-tls-ciphers", "HIGH:!aNULL"},
        {"x-zel-fallback-server", "http://fallback:52311"},
        {"x-zel-client-certificate-max-validity", "2 days"},
        {"x-zel-client-certificate-refresh-before", "1 day"},
    });
    EXPECT_TRUE(params.archiveAllowUTF8);
    EXPECT_EQ(params.zqvCharset, "Shift_JIS");
    EXPECT_EQ(params.reportCharset, "windows-1252");
    EXPECT_TRUE(params.requireFIPS);
    EXPECT_TRUE(params.disableSHA1Signatures);
    EXPECT_TRUE(params.disableSHA1Downloads);
    EXPECT_TRUE(params.requireTLS12);
    EXPECT_EQ(params.minimumSupportedClientLevel, "9.5");
    EXPECT_EQ(params.minimumSupportedRelayLevel, "9.5.6");
    EXPECT_EQ(params.tlsCiphers, "HIGH:!aNULL");
    EXPECT_EQ(params.fallbackServer, "http://fallback:52311");
    EXPECT_EQ(params.clientCertificateMaxValidity, TimeInterval::Day() * 2);
    EXPECT_EQ(params.clientCertificateRefreshBefore, TimeInterval::Day());
}

TEST(MastheadParametersTest, RecordsOfOneMastheadAreEqualAndEachFieldCounts) {
    const MastheadHeaderSet headers = HeadersOf({{"x-dravin-site-gather-url", "http://s:1/"}});
    const MastheadParams base = GetMastheadParameters(headers);
    EXPECT_TRUE(base == GetMastheadParameters(headers));

    const std::pair<const char*, std::function<void(MastheadParams&)>> changes[] = {
        {"port", [](MastheadParams& p) { p.port = 2; }},
        {"gatherIntervalIndex", [](MastheadParams& p) { p.gatherIntervalIndex = 0; }},
        {"actionLockController", [](MastheadParams& p) { p.actionLockController = 1; }},
        {"actionLockState", [](MastheadParams& p) { p.actionLockState = 0; }},
        {"actionLockMinutes", [](MastheadParams& p) { p.actionLockMinutes = 1; }},
        {"actionLockOmitSite", [](MastheadParams& p) { p.actionLockOmitSite = "x"; }},
        {"archiveAllowUTF8", [](MastheadParams& p) { p.archiveAllowUTF8 = true; }},
        {"zqvCharset", [](MastheadParams& p) { p.zqvCharset += "x"; }},
        {"reportCharset", [](MastheadParams& p) { p.reportCharset = "UTF-8"; }},
        {"requireFIPS", [](MastheadParams& p) { p.requireFIPS = true; }},
        {"disableSHA1Signatures", [](MastheadParams& p) { p.disableSHA1Signatures = true; }},
        {"disableSHA1Downloads", [](MastheadParams& p) { p.disableSHA1Downloads = true; }},
        {"requireTLS12", [](MastheadParams& p) { p.requireTLS12 = true; }},
        {"minimumSupportedClientLevel",
         [](MastheadParams& p) { p.minimumSupportedClientLevel = "9"; }},
        {"minimumSupportedRelayLevel",
         [](MastheadParams& p) { p.minimumSupportedRelayLevel = "9"; }},
        {"tlsCiphers", [](MastheadParams& p) { p.tlsCiphers = "x"; }},
        {"fallbackServer", [](MastheadParams& p) { p.fallbackServer = "x"; }},
        {"clientCertificateMaxValidity",
         [](MastheadParams& p) { p.clientCertificateMaxValidity = TimeInterval::Second(); }},
        {"clientCertificateRefreshBefore",
         [](MastheadParams& p) { p.clientCertificateRefreshBefore = TimeInterval::Second(); }},
    };
    for (const auto& [name, change] : changes) {
        MastheadParams changed = base;
        change(changed);
        EXPECT_FALSE(base == changed) << name;
        EXPECT_FALSE(changed == base) << name;
    }
}

TEST(MastheadParametersTest, TheConstants) {
    EXPECT_EQ(MastheadParams::WinVersionZero.AsString(), "0.0.0.0");
    EXPECT_EQ(MastheadParams::WinVersionZero.Count(), 4u);
    EXPECT_EQ(MastheadParams::WinVersionNineZero.AsString(), "9.0");
    EXPECT_EQ(MastheadParams::WinVersionNineSeven.AsString(), "9.7");
    EXPECT_EQ(MastheadParams::WinVersionNineFiveSix.AsString(), "9.5.6");
    EXPECT_EQ(cDefaultClientCertificateValidity, TimeInterval::Day() * 398);
    EXPECT_EQ(cLegacyClientCertificateValidity, TimeInterval::Year() * 10);
    EXPECT_EQ(cDefaultClientCertificateRefreshBeforeExpirationPeriod, TimeInterval::Day() * 45);
}

} // namespace
