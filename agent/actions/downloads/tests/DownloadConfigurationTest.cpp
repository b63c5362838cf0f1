// Download configuration and source selection: one source per file until the list is reset,
// peers first and without the tunnel, recovery before direct downloads, the mirror by ordinal and
// by hash, the note when nothing is configured, the direct-download rules with the domain list and
// its wildcard match, and the one tunnel setting that start-up makes for every download.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/net/http/download/Download.h"
#include "agent/net/peers/VornhiveDownloadConfiguration.h"
#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

URL Url(const std::string& text) {
    return URL(StdToUTF8Ref(text));
}

std::string Text(const URL& url) {
    return UTF8ToStd(url.UText());
}

// A peer cache that knows one hash.
class OnePeer : public VornhiveDownloadConfiguration {
public:
    bool GetDownloadURL(std::string_view hash, URL& url) const override {
        asked.emplace_back(hash);
        if (hash != "aa11") return false;
        url = Url("http://10.0.0.7:80/aa11");
        return true;
    }
    void RemovePeerFromList(const URL&, std::string_view) const override {}
    bool PeerAnsweredBusy(const URL&, std::string_view) const override { return false; }
    TimeInterval PeerResponseTimeout() const override { return TimeInterval::Second() * 30; }
    mutable std::vector<std::string> asked;
};

// Turns the tunnel off again however a test ends.
class DownloadConfigurationTest : public testing::Test {
protected:
    void TearDown() override { DownloadConfiguration::SetPortRedirectionTunnel(0, 0); }

    // The source of a by-ordinal file 1 of the URL, or "none: <note>".
    std::string Source(DownloadConfiguration& configuration, const std::string& url,
                       bool byOrdinal = true, bool* fromPeer = nullptr) {
        URL source;
        bool peer = true;
        std::string note;
        configuration.ResetSourceList();
        const bool found = configuration.GetNextSource(source, byOrdinal, "1", Url(url), "aa11",
                                                       "sha256", peer, note);
        if (fromPeer) *fromPeer = peer;
        return found ? Text(source) : "none: " + note;
    }
};

TEST_F(DownloadConfigurationTest, AFileGetsOneSourceUntilTheListIsReset) {
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl(Url("http://relay:52311/mirror"), 42);
    URL source;
    bool fromPeer = true;
    std::string note;
    EXPECT_TRUE(configuration.GetNextSource(source, true, "2", Url("http://h/f"), "aa11", "sha1",
                                            fromPeer, note));
    EXPECT_EQ(Text(source), "http://relay:52311/mirror/42/2");
    EXPECT_FALSE(fromPeer);
    EXPECT_FALSE(configuration.GetNextSource(source, true, "2", Url("http://h/f"), "aa11", "sha1",
                                             fromPeer, note));
    EXPECT_EQ(note, "");
    configuration.ResetSourceList();
    EXPECT_TRUE(configuration.GetNextSource(source, true, "2", Url("http://h/f"), "aa11", "sha1",
                                            fromPeer, note));
}

TEST_F(DownloadConfigurationTest, SourcesInTheirOrder) {
    OnePeer peers;
    struct Case {
        const char* label;
        bool peer;
        std::uint32_t recoveryLimit;
        const char* recovery;
        bool direct;
        const char* mirror;
        const char* url;
        bool byOrdinal;
        const char* expected;
    };
    const Case cases[] = {
        {"peer first", true, 3, "http://relay/rec", true, "http://relay/m", "http://h/f", true,
         "http://10.0.0.7:80/aa11"},
        {"recovery even with direct on", false, 3, "http://relay/rec", true, "http://relay/m",
         "http://h/f", true, "http://relay/rec/42/1"},
        {"recovery by hash", false, 3, "http://relay/rec", true, "", "http://h/f", false,
         "http://relay/rec/sha256/aa11"},
        {"no recovery without a limit", false, 0, "http://relay/rec", true, "", "http://h/f", true,
         "http://h/f"},
        {"direct", false, 0, "", true, "http://relay/m", "http://h/f", true, "http://h/f"},
        {"direct only for http", false, 0, "", true, "http://relay/m", "ftp://h/f", true,
         "http://relay/m/7/1"},
        {"mirror by hash has no action id", false, 0, "", false, "http://relay/m", "http://h/f",
         false, "http://relay/m/sha256/aa11"},
        {"nothing", false, 0, "", false, "", "http://h/f", true,
         "none: The download http://h/f cannot start from relay or directly"},
    };
    for (const Case& c : cases) {
        DownloadConfiguration configuration;
        if (c.peer) configuration.peerConfiguration = &peers;
        configuration.recoveryLimit = c.recoveryLimit;
        configuration.SetRecoveryUrl(Url(c.recovery), 42);
        configuration.downloadDirectEnabled = c.direct;
        configuration.directSubnetOk = true;
        configuration.SetMirrorUrl(Url(c.mirror), 7);
        bool fromPeer = false;
        EXPECT_EQ(Source(configuration, c.url, c.byOrdinal, &fromPeer), c.expected) << c.label;
        EXPECT_EQ(fromPeer, c.peer) << c.label;
    }
    // The peer cache is asked by the file's hash, and another hash falls through.
    DownloadConfiguration configuration;
    configuration.peerConfiguration = &peers;
    configuration.SetMirrorUrl(Url("http://relay/m"), 7);
    URL source;
    bool fromPeer = true;
    std::string note;
    EXPECT_TRUE(configuration.GetNextSource(source, true, "1", Url("http://h/f"), "bb22", "sha1",
                                            fromPeer, note));
    EXPECT_FALSE(fromPeer);
    EXPECT_EQ(Text(source), "http://relay/m/7/1");
    EXPECT_EQ(peers.asked.back(), "bb22");
}

TEST_F(DownloadConfigurationTest, RecoveryTurnsTheDirectRulesOff) {
    DownloadConfiguration configuration;
    configuration.downloadDirectEnabled = true;
    configuration.directDomainList = "h";
    EXPECT_TRUE(configuration.GetDownloadDirectEnabled());
    EXPECT_TRUE(configuration.IsInDomainlist("http://h/f"));
    configuration.recoveryLimit = 3;
    EXPECT_TRUE(configuration.GetDownloadDirectEnabled());
    configuration.SetRecoveryUrl(Url("http://relay/rec"), 1);
    EXPECT_TRUE(configuration.InRecoveryMode());
    EXPECT_FALSE(configuration.GetDownloadDirectEnabled());
    EXPECT_FALSE(configuration.IsInDomainlist("http://h/f"));
}

TEST_F(DownloadConfigurationTest, DynamicSourcesComeFromTheMirrorByHash) {
    DownloadConfiguration configuration;
    URL source;
    EXPECT_FALSE(configuration.GetDynamicSource(source, "aa11", "sha256"));
    configuration.SetMirrorUrl(Url("http://relay/m"), 7);
    EXPECT_TRUE(configuration.GetDynamicSource(source, "aa11", "sha256"));
    EXPECT_EQ(Text(source), "http://relay/m/sha256/aa11");
    for (const char* none : {"", "NULL", "null", "Null"})
        EXPECT_FALSE(configuration.GetDynamicSource(source, none, "sha256")) << none;
}

TEST_F(DownloadConfigurationTest, DirectDownloadRules) {
    struct Case {
        const char* label;
        bool subnet;
        bool direct;
        const char* domains;
        const char* url;
        bool expected;
    };
    const Case cases[] = {
        {"all allowed", true, true, "", "http://h/f", true},
        {"https", true, true, "", "HTTPS://h/f", true},
        {"ftp never", true, true, "*", "ftp://h/f", false},
        {"no scheme", true, true, "*", "h/f", false},
        {"subnet refuses everything", false, true, "*", "http://h/f", false},
        {"by domain", true, false, "*.corp.lan", "http://a.corp.lan/f", true},
        {"not in the domains", true, false, "*.corp.lan", "http://corp.lan/f", false},
        {"no rule", true, false, "", "http://h/f", false},
    };
    for (const Case& c : cases) {
        DownloadConfiguration configuration;
        configuration.directSubnetOk = c.subnet;
        configuration.downloadDirectEnabled = c.direct;
        configuration.directDomainList = c.domains;
        EXPECT_EQ(configuration.IsDownloadDirect(c.url), c.expected) << c.label;
    }
}

TEST_F(DownloadConfigurationTest, TheDomainList) {
    DownloadConfiguration configuration;
    configuration.directDomainList = " *.corp.lan ; files.corp.lan ";
    struct Case {
        const char* url;
        bool expected;
    };
    const Case cases[] = {
        {"http://a.corp.lan/f", true},
        {"https://files.corp.lan:8443/f", true},
        {"http://b.a.corp.lan/f", true},
        // Nothing stands before the dot that the pattern asks for.
        {"http://corp.lan/f", false},
        // The wildcard takes any bytes, capitals too.
        {"http://FILES.corp.lan/f", true},
        {"http://other.lan/f", false},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(configuration.IsInDomainlist(c.url), c.expected) << c.url;
    // Without the wildcard the host must keep the pattern's case.
    configuration.directDomainList = " files.corp.lan ";
    EXPECT_TRUE(configuration.IsInDomainlist("http://files.corp.lan/f"));
    EXPECT_FALSE(configuration.IsInDomainlist("http://FILES.corp.lan/f"));
    // An item of the list, not a part of one.
    configuration.directDomainList = "a.lan;files.corp";
    EXPECT_FALSE(configuration.IsInDomainlist("http://files.corp.lan/f"));
}

TEST(WildcardMatchTest, Table) {
    struct Case {
        const char* pattern;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"**", "", false},
        {"*", "abc", true},
        {"**", "abc", true},
        {"a*", "a", true},
        {"a**", "a", false},
        {"*a", "a", true},
        {"?", "", false},
        {"?", "x", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"abc", "ABC", false},
        {"*.lan", "x.lan", true},
        {"*.lan", ".lan", true},
        {"*.lan", "lan", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Match(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
    // Many stars against a long text that never matches answer at once.
    EXPECT_FALSE(Match(std::string(60, '*') + "b", std::string(2000, 'a')));
}

TEST_F(DownloadConfigurationTest, OneTunnelSettingServesEveryDownload) {
    // Start-up turns the tunnel on through the download objects; the sources see it.
    Download::SetPortRedirectionTunnel(80, 443);
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl(Url("http://relay:80/m"), 7);
    EXPECT_EQ(Source(configuration, "http://h/f"), "https://relay:443/m/7/1");
    configuration.SetMirrorUrl(Url("http://relay/m"), 7);
    EXPECT_EQ(Source(configuration, "http://h/f"), "http://relay/m/7/1");
    configuration.SetMirrorUrl(Url("https://relay:80/m"), 7);
    EXPECT_EQ(Source(configuration, "http://h/f"), "https://relay:80/m/7/1");
    // A peer's URL is handed out as it is.
    OnePeer peers;
    configuration.peerConfiguration = &peers;
    EXPECT_EQ(Source(configuration, "http://h/f"), "http://10.0.0.7:80/aa11");

    // The configuration's own setter is the same setting.
    DownloadConfiguration::SetPortRedirectionTunnel(80, 0);
    URL out;
    Download::TransformURL(Url("http://relay:80/x"), out);
    EXPECT_EQ(Text(out), "http://relay:80/x");
    DownloadConfiguration::SetPortRedirectionTunnel(80, 8443);
    Download::TransformURL(Url("http://relay:80/x"), out);
    EXPECT_EQ(Text(out), "https://relay:8443/x");
    TransformURL("http://relay:80/y", out);
    EXPECT_EQ(Text(out), "https://relay:8443/y");
}

TEST(DownloadConfigurationFlagsTest, TheUnreadFlagsKeepTheirValues) {
    EXPECT_FALSE(DownloadConfiguration::GetUseUrlMoniker());
    EXPECT_FALSE(DownloadConfiguration::GetUseDownloadService());
    DownloadConfiguration::SetUseUrlMoniker(true);
    DownloadConfiguration::SetUseDownloadService(true);
    EXPECT_TRUE(DownloadConfiguration::GetUseUrlMoniker());
    EXPECT_TRUE(DownloadConfiguration::GetUseDownloadService());
    DownloadConfiguration::SetUseUrlMoniker(false);
    DownloadConfiguration::SetUseDownloadService(false);
}

TEST(DownloadConfigurationCopyTest, ACopyHasItsOwnSourcePosition) {
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl(Url("http://relay/m"), 7);
    configuration.proxyServer = "proxy";
    configuration.proxyPort = 8080;
    DownloadConfiguration copy = configuration;
    URL source;
    bool fromPeer = false;
    std::string note;
    EXPECT_TRUE(copy.GetNextSource(source, true, "1", Url("http://h/f"), "", "", fromPeer, note));
    EXPECT_EQ(configuration.sourceIndex, 0u);
    EXPECT_EQ(copy.proxyServer, "proxy");
    EXPECT_EQ(copy.proxyPort, 8080);
    EXPECT_EQ(Text(copy.mirrorUrl), "http://relay/m");
}

} // namespace
