// The server and relay URLs: every builder against the placements (root, behind a local relay,
// under a parent) with and without the action site's port, the control server with and without
// its "/", the site URL in the gather query, and the relay options with their carried dates.
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"

#include <gtest/gtest.h>

namespace {

std::string TextOf(const URL& url) {
    const auto text = url.UText();
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

URL UrlOf(const std::string& text) {
    return URL(EncodingCast<UStringRef<UTF8>>(text.c_str()));
}

// An option cache with the relay program paths at their defaults.
struct RelayOptions : FakeOptionValues {
    RelayOptions() {
        strings[6] = "tnmirror/downloads";
        strings[7] = "cgi-bin/vavoravozovu/PostResults.exe";
        strings[8] = "cgi-bin/vavoravozovu/clientregister.exe";
        strings[9] = "cgi-bin/vavoravozovu/ZELGatherMirror.exe";
    }
};

enum class Placement { Root, ViaLocalRelay, Parent };

void Place(OptionsManager& manager, Placement placement) {
    const std::string parent = "parent.example:52311";
    const URLPath addrPort(EncodingCast<UStringRef<UTF8>>(parent.c_str()));
    if (placement == Placement::Root)
        manager.SetConfigurationRoot();
    else
        manager.SetConfiguration(placement == Placement::ViaLocalRelay, addrPort);
}

TEST(ServerUrlsTest, PlacementBuilders) {
    struct Case {
        Placement placement;
        const char* actionSite;
        const char* registration; // GetRegistrationUrl
        const char* relayControl1;
        const char* debugLine;
        const char* base;     // GetBaseRelayUrl
        const char* download; // BuildLocalDownloadRelayUrl and BuildDynamicDownloadFileUrl
        const char* request;  // BuildDynamicDownloadRequestUrl
        const char* manual;   // BuildManualRelayUrl("m.example")
    };
    const char* const withPort = "http://site.example:52311/cgi-bin/vavoravozovu/actionsite.azqm";
    const char* const withoutPort = "https://site.example/actionsite.azqm";
    const Case cases[] = {
        {Placement::Root, withPort,
         "http://127.0.0.1:52311/cgi-bin/vavoravozovu/clientregister.exe", "",
         "Attempting to register via local root.", "http://127.0.0.1:52311/",
         "http://127.0.0.1:52311/tnmirror/downloads", "http://127.0.0.1:52311/DownloadRequest",
         "http://m.example:52311/tnmirror/downloads/"},
        {Placement::Root, withoutPort, "https://127.0.0.1/cgi-bin/vavoravozovu/clientregister.exe",
         "", "Attempting to register via local root.", "https://127.0.0.1/",
         "https://127.0.0.1/tnmirror/downloads", "https://127.0.0.1/DownloadRequest",
         "https://m.example/tnmirror/downloads/"},
        {Placement::ViaLocalRelay, withPort,
         "http://127.0.0.1:52311/cgi-bin/vavoravozovu/clientregister.exe",
         "http://parent.example:52311",
         "Attempting to register via local relay to potential parent. "
         "http://parent.example:52311",
         "http://127.0.0.1:52311/", "http://127.0.0.1:52311/tnmirror/downloads",
         "http://127.0.0.1:52311/DownloadRequest", "http://m.example:52311/tnmirror/downloads/"},
        {Placement::ViaLocalRelay, withoutPort,
         "https://127.0.0.1/cgi-bin/vavoravozovu/clientregister.exe",
         "https://parent.example:52311",
         "Attempting to register via local relay to potential parent. "
         "https://parent.example:52311",
         "https://127.0.0.1/", "https://127.0.0.1/tnmirror/downloads",
         "https://127.0.0.1/DownloadRequest", "https://m.example/tnmirror/downloads/"},
        {Placement::Parent, withPort,
         "http://parent.example:52311/cgi-bin/vavoravozovu/clientregister.exe",
         "http://parent.example:52311",
         "Attempting to register with parent. "
         "http://parent.example:52311/cgi-bin/vavoravozovu/clientregister.exe",
         "http://parent.example:52311/", "http://parent.example:52311/tnmirror/downloads",
         "http://parent.example:52311/DownloadRequest",
         "http://m.example:52311/tnmirror/downloads/"},
        {Placement::Parent, withoutPort,
         "https://parent.example:52311/cgi-bin/vavoravozovu/clientregister.exe",
         "https://parent.example:52311",
         "Attempting to register with parent. "
         "https://parent.example:52311/cgi-bin/vavoravozovu/clientregister.exe",
         "https://parent.example:52311/", "https://parent.example:52311/tnmirror/downloads",
         "https://parent.example:52311/DownloadRequest", "https://m.example/tnmirror/downloads/"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.actionSite) + " placement " +
                                  std::to_string(static_cast<int>(c.placement));
        RelayOptions options;
        OptionsManager manager(options);
        manager.SetActionSiteInfo(UrlOf(c.actionSite));
        Place(manager, c.placement);
        EXPECT_EQ(manager.IsLocalRelayOrServer(), c.placement != Placement::Parent) << label;
        EXPECT_EQ(manager.IsControlledThroughLocalRelay(), c.placement == Placement::ViaLocalRelay)
            << label;
        URL out;
        manager.GetRegistrationUrl(out);
        EXPECT_EQ(TextOf(out), c.registration) << label;
        manager.GetLastAttemptedRegistrationUrl(out);
        EXPECT_EQ(TextOf(out), c.registration) << label;
        EXPECT_EQ(options.settings["__Relay_Control_Server1"], c.relayControl1) << label;
        EXPECT_EQ(options.settings["__Relay_Control_Server2"], "") << label;
        EXPECT_EQ(options.debug, std::vector<std::string>{c.debugLine}) << label;
        manager.GetBaseRelayUrl(out);
        EXPECT_EQ(TextOf(out), c.base) << label;
        manager.BuildLocalDownloadRelayUrl(out);
        EXPECT_EQ(TextOf(out), c.download) << label;
        manager.BuildDynamicDownloadFileUrl(out);
        EXPECT_EQ(TextOf(out), c.download) << label;
        manager.BuildDynamicDownloadRequestUrl(out);
        EXPECT_EQ(TextOf(out), c.request) << label;
        manager.BuildManualRelayUrl("m.example", out);
        EXPECT_EQ(TextOf(out), c.manual) << label;
    }
}

TEST(ServerUrlsTest, ControlServerBuilders) {
    struct Case {
        const char* controlServer;
        const char* kept;
        const char* report;
        const char* registration;
        const char* gather;
        const char* upload;
    };
    const Case cases[] = {
        {"", "", "http://masthead.example/report", "http://masthead.example/register",
         "http://masthead.example/gather?url=http://content.example/cgi-bin/site?a=1",
         "http://site.example:52311"},
        {"relay.example:52311", "relay.example:52311/",
         "http://relay.example:52311/cgi-bin/vavoravozovu/PostResults.exe",
         "http://relay.example:52311/cgi-bin/vavoravozovu/clientregister.exe",
         "http://relay.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe"
         "?url=http://content.example/cgi-bin/site?a=1",
         "http://relay.example:52311"},
        {"relay.example:52311/", "relay.example:52311/",
         "http://relay.example:52311/cgi-bin/vavoravozovu/PostResults.exe",
         "http://relay.example:52311/cgi-bin/vavoravozovu/clientregister.exe",
         "http://relay.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe"
         "?url=http://content.example/cgi-bin/site?a=1",
         "http://relay.example:52311"},
    };
    for (Placement placement : {Placement::Root, Placement::ViaLocalRelay, Placement::Parent}) {
        for (const Case& c : cases) {
            RelayOptions options;
            OptionsManager manager(options);
            manager.SetActionSiteInfo(UrlOf("http://site.example:52311/actionsite.azqm"));
            Place(manager, placement);
            manager.SetRegistrationUrl(URLPath(U8("http://masthead.example/register")));
            manager.SetReportUrl(URLPath(U8("http://masthead.example/report")));
            manager.SetMirrorGatherUrl(URLPath(U8("http://masthead.example/gather")));
            manager.SetRelayControlServer("other.example/");
            manager.SetRelayControlServer(c.controlServer);
            EXPECT_EQ(manager.RelayControlServer(), c.kept) << c.controlServer;
            URL out;
            manager.BuildReportUrl(out);
            EXPECT_EQ(TextOf(out), c.report) << c.controlServer;
            manager.BuildRegistrationUrl(out);
            EXPECT_EQ(TextOf(out), c.registration) << c.controlServer;
            manager.BuildGatherUrl(false, URLPath(U8("http://content.example/cgi-bin/site?a=1")),
                                   out);
            EXPECT_EQ(TextOf(out), c.gather) << c.controlServer;
            manager.BuildUploadParentRelay(out);
            EXPECT_EQ(TextOf(out), c.upload) << c.controlServer;
        }
    }
    RelayOptions options;
    OptionsManager manager(options);
    URL out;
    manager.BuildGatherUrl(true, URLPath(U8("http://content.example/a b")), out);
    EXPECT_EQ(TextOf(out), "http://content.example/a b") << "no program: the site URL itself";
    manager.SetRelayControlServer("relay.example");
    EXPECT_EQ(options.debug, std::vector<std::string>{"Setting control server relay.example"});
}

// The site URL is one query value: what would end it or cannot stand in a URL is encoded.
TEST(ServerUrlsTest, GatherQueryEncodesTheSiteUrl) {
    struct Case {
        std::string site, encoded;
    };
    const Case cases[] = {
        {"http://c.example/a b", "http://c.example/a%20b"},
        {"http://c.example/site#part", "http://c.example/site%23part"},
        {"http://c.example/s?x=1&y=2", "http://c.example/s?x=1%26y=2"},
        {"http://c.example/a+b", "http://c.example/a%2bb"},
        {"http://c.example/\x01\x7f", "http://c.example/%01%7f"},
        {"http://c.example/caf\xc3\xa9", "http://c.example/caf%c3%a9"},
        {"http://c.example:80/a%20b/?q=v", "http://c.example:80/a%20b/?q=v"},
    };
    for (const Case& c : cases) {
        RelayOptions options;
        OptionsManager manager(options);
        manager.SetActionSiteInfo(UrlOf("http://site.example/actionsite.azqm"));
        manager.SetRelayControlServer("relay.example:52311");
        URL out;
        manager.BuildGatherUrl(false, URLPath(EncodingCast<UStringRef<UTF8>>(c.site.c_str())), out);
        EXPECT_EQ(TextOf(out), "http://relay.example:52311/cgi-bin/vavoravozovu/"
                               "ZELGatherMirror.exe?url=" +
                                   c.encoded)
            << c.site;
    }
}

TEST(ServerUrlsTest, ActionSiteInfoKeepsAnEarlierPort) {
    RelayOptions options;
    OptionsManager manager(options);
    manager.SetActionSiteInfo(UrlOf("http://site.example:8080/a"));
    manager.SetActionSiteInfo(UrlOf("https://other.example/b"));
    std::string scheme;
    manager.GetActionSiteScheme(scheme);
    EXPECT_EQ(scheme, "https");
    manager.SetConfigurationMain(false);
    std::string addrPort;
    manager.GetRelaySelectAddrPort(addrPort);
    EXPECT_EQ(addrPort, "other.example");
    URL out;
    manager.BuildManualRelayUrl("m.example", out);
    EXPECT_EQ(TextOf(out), "https://m.example:8080/tnmirror/downloads/");
    manager.BuildUploadParentRelay(out);
    EXPECT_EQ(TextOf(out), "https://other.example");
}

TEST(ServerUrlsTest, IPv6PreferredLoopback) {
    RelayOptions options;
    options.strings[39] = "Ipv6ThenIpv4";
    OptionsManager manager(options);
    manager.RefreshCommunicationControls(false);
    manager.SetActionSiteInfo(UrlOf("http://site.example:52311/a"));
    manager.SetConfigurationRoot();
    URL out;
    manager.GetBaseRelayUrl(out);
    EXPECT_EQ(TextOf(out), "http://[::1]:52311/");
}

TEST(ServerUrlsTest, RelayOptionsCarryTheAutomaticSelectionDate) {
    RelayOptions options;
    OptionsManager manager(options);
    manager.SetActionSiteInfo(UrlOf("http://site.example:52311/a"));
    options.strings[13] = "http://kept.example/";
    manager.SetConfiguration(false, URLPath(U8("parent.example:52311")));
    EXPECT_EQ(options.strings[13], "http://kept.example/") << "automatic selection is off";
    EXPECT_TRUE(options.settingDates.empty());

    options.boolean[27] = true;
    options.settingDates["__RelaySelect_Automatic"] = "Tue, 05 Mar 2024 10:00:00 +0000";
    manager.SetConfiguration(false, URLPath(U8("parent.example:52311")));
    EXPECT_EQ(options.strings[13], "http://parent.example:52311/tnmirror/downloads");
    EXPECT_EQ(options.strings[15], "");
    EXPECT_EQ(TextOf(manager.PrimaryDownloadRelayUrl().URL()),
              "http://parent.example:52311/tnmirror/downloads");
    EXPECT_EQ(options.settingDates["__RelayServer1"], "Tue, 05 Mar 2024 10:00:00 +0000");
    EXPECT_EQ(options.settingDates["__RelayServer2"], "Tue, 05 Mar 2024 10:00:00 +0000");

    manager.SetManualRelayList("a.example,b.example");
    EXPECT_EQ(options.strings[17], "a.example,b.example");
    EXPECT_EQ(options.settingDates.count("_ZELClient_RelaySelect_TertiaryRelayList"), 1u);
    manager.SetFailoverRelayList("c.example");
    EXPECT_EQ(options.strings[21], "c.example");
    EXPECT_EQ(options.settingDates.size(), 4u) << "failover values carry no date";

    options.strings[22] = "q.example";
    EXPECT_EQ(manager.QuarantineModeRelayList(), "q.example") << "read through on every call";
    manager.SetConfigurationRoot();
    EXPECT_EQ(options.strings[13], "");
    std::string addrPort = "x";
    manager.GetRelaySelectAddrPort(addrPort);
    EXPECT_EQ(addrPort, "");
}

TEST(ServerUrlsTest, TechSupportSiteIsPlainHttp) {
    RelayOptions options;
    OptionsManager manager(options);
    const std::string site = TextOf(manager.GetTechSupportSite());
    EXPECT_EQ(site.rfind("http://", 0), 0u);
    EXPECT_NE(site.find("/cgi-bin/tngather/zelsupport"), std::string::npos);
    EXPECT_EQ(&manager.GetTechSupportSite(), &manager.GetTechSupportSite());
}

} // namespace
