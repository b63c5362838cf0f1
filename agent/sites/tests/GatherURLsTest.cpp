// Gather URLs: tags and kinds, numbers, sister URLs, tag validity and decoded last components.
#include "agent/sites/GatherURLs.h"
#include "foundation/core/textview/StdTextViews.h"

#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum Kind { none, action, operatorSite, mailbox, custom, external };

TEST(GatherURLs, TagsAndKinds) {
    const struct {
        std::string url, tag;
        Kind kind;
    } cases[] = {
        {"http://relay:52311/cgi-bin/gather/actionsite?x=1", "actionsite", action},
        {"http://relay:52311", "", none},
        {"http://relay/a/", "", none},
        {"http://relay/ActionSite", "ActionSite", external},
        {"http://relay/g/opsite3", "opsite3", operatorSite},
        {"http://relay/g/opsitex", "opsitex", operatorSite},
        {"http://relay/g/mailboxsite", "mailboxsite", mailbox},
        {"http://relay/g/CustomSite_Tools", "CustomSite_Tools", custom},
        {"http://relay/g/a%20b;p", "a%20b;p", external},
    };
    for (const auto& c : cases) {
        const GatherURLInfo info(StdToUTF8Ref(c.url));
        EXPECT_EQ(UTF8ToStd(info.SiteTag()), c.tag) << c.url;
        EXPECT_EQ(info.IsActionSite(), c.kind == action) << c.url;
        EXPECT_EQ(info.IsOperatorSite(), c.kind == operatorSite) << c.url;
        EXPECT_EQ(info.IsMailboxSite(), c.kind == mailbox) << c.url;
        EXPECT_EQ(info.IsCustomSite(), c.kind == custom) << c.url;
        EXPECT_EQ(info.IsExternalSite(), c.kind == external) << c.url;
    }
    EXPECT_EQ(GatherURLInfo(StdToUTF8Ref("http://r/opsite3")).OperatorSiteNumber(), 3u);
    EXPECT_THROW(GatherURLInfo(StdToUTF8Ref("http://r/opsitex")).OperatorSiteNumber(), NotANumeral);
    EXPECT_THROW(GatherURLInfo(StdToUTF8Ref("http://r/mailboxsite")).MailboxSiteNumber(),
                 NotANumeral);
    EXPECT_THROW(MailboxSiteNumber(StdToUTF8Ref("mailboxsite99999999999999999999")),
                 NumeralTooLarge);
}

TEST(GatherURLs, MailboxComputerIdsKeepAllSixtyFourBits) {
    const std::uint64_t id = (std::uint64_t{1} << 40) + 1;
    EXPECT_EQ(MailboxSiteNumber(MailboxSiteTag(id).Ref()), id);
    const URL mailbox = BuildMailboxSiteGatherURL(URL(StdToUTF8Ref("http://r/g/actionsite")), id);
    EXPECT_EQ(GatherURLInfo(mailbox).MailboxSiteNumber(), id);
}

TEST(GatherURLs, SisterURLs) {
    const URL action(
        StdToUTF8Ref("https://user@relay.example:52311/cgi-bin/a%20b/actionsite?q=1#f"));
    EXPECT_EQ(UTF8ToStd(BuildOperatorGatherURL(action, 3).UText()),
              "https://user@relay.example:52311/cgi-bin/a%20b/opsite3");
    EXPECT_EQ(UTF8ToStd(BuildMailboxSiteGatherURL(action, 42).UText()),
              "https://user@relay.example:52311/cgi-bin/a%20b/mailboxsite42");
    const GatherURLInfo operatorSite(StdToUTF8Ref("http://relay/g/opsite3"));
    EXPECT_EQ(UTF8ToStd(operatorSite.BuildActionSiteURL().UText()), "http://relay/g/actionsite");
}

TEST(GatherURLs, ValidTags) {
    EXPECT_TRUE(ValidSiteTag(StdToUTF8Ref(std::string(64, 'a'))));
    EXPECT_TRUE(ValidSiteTag(StdToUTF8Ref("Custom_Site-9")));
    for (const std::string& bad : {std::string(65, 'a'), std::string(""), std::string("a.b"),
                                   std::string("a b"), std::string("caf\xC3\xA9")})
        EXPECT_FALSE(ValidSiteTag(StdToUTF8Ref(bad))) << bad;
}

TEST(GatherURLs, LastComponentName) {
    EXPECT_EQ(UTF8ToStd(LastComponentName(URL(StdToUTF8Ref("http://r/a/x%20y"))).Ref()), "x y");
    EXPECT_EQ(UTF8ToStd(LastComponentName(URL(StdToUTF8Ref("http://r/a/x;p"))).Ref()), "x");
    EXPECT_EQ(UTF8ToStd(LastComponentName(URL(StdToUTF8Ref("http://r/a/"))).Ref()), "");
    EXPECT_THROW(LastComponentName(URL(StdToUTF8Ref("http://r"))), URLHasNoLastComponent);
    EXPECT_THROW(LastComponentName(URL(StdToUTF8Ref("http://r/"))), URLHasNoLastComponent);
}

} // namespace
