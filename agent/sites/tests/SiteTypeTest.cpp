// Site types from their text forms and from parts, printed back; site map entries' versions and
// decoded locators.
#include "agent/sites/SiteType.h"
#include "agent/sites/SiteMap.h"
#include "foundation/core/textview/StdTextViews.h"

#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SiteType, TextForms) {
    const struct {
        std::string text;
        bool action, operatorSite, custom, mailbox;
        std::uint32_t number;
        std::string name, tag, printed;
    } cases[] = {
        {">Master Action Site", true, false, false, false, 0, "", "", ""},
        {">Mailbox Site", true, false, false, true, 0, "", "", ""},
        {">Custom Site:CustomSite_A", false, false, true, false, 0, "", "CustomSite_A", ""},
        {">Custom Site:", false, false, true, false, 0, "", "", ""},
        {">Operator Action Site:3:ops", true, true, false, false, 3, "ops", "", ""},
        {">Operator Action Site:4294967194:x", true, true, false, false, 4294967194u, "x", "", ""},
        {">Operator Action Site:4294967195:x", false, false, false, false, 0, "", "",
         ">Dravin Remote Site"},
        {">Operator Action Site:3", false, false, false, false, 0, "", "", ">Dravin Remote Site"},
        {">Dravin Remote Site", false, false, false, false, 0, "", "", ""},
        {">Custom Site", false, false, false, false, 0, "", "", ">Dravin Remote Site"},
        {">master action site", false, false, false, false, 0, "", "", ">Dravin Remote Site"},
        {"", false, false, false, false, 0, "", "", ">Dravin Remote Site"},
        {"ExternalSite", false, false, false, false, 0, "", "", ">Dravin Remote Site"},
    };
    for (const auto& c : cases) {
        const SiteType type(StdToUTF8Ref(c.text));
        EXPECT_EQ(type.IsActionSite(), c.action) << c.text;
        EXPECT_EQ(type.IsOperatorSite(), c.operatorSite) << c.text;
        EXPECT_EQ(type.IsCustomSite(), c.custom) << c.text;
        EXPECT_EQ(type.IsMailboxSite(), c.mailbox) << c.text;
        EXPECT_EQ(type.GetSequenceNumber(), c.number) << c.text;
        EXPECT_EQ(UTF8ToStd(type.GetOperatorName()), c.name) << c.text;
        EXPECT_EQ(UTF8ToStd(type.GetCustomSiteTag()), c.tag) << c.text;
        EXPECT_EQ(UTF8ToStd(type.AsString()), c.printed.empty() ? c.text : c.printed) << c.text;
    }
    EXPECT_THROW(SiteType(StdToUTF8Ref(">Operator Action Site:3x:ops")), NotANumeral);
    EXPECT_THROW(SiteType(StdToUTF8Ref(">Operator Action Site:99999999999:ops")), NumeralTooLarge);
}

TEST(SiteType, FromPartsAndEquality) {
    const SiteType remote(false, 5, StdToUTF8Ref("op"), StdToUTF8Ref("t"), false);
    EXPECT_FALSE(remote.IsActionSite() || remote.IsOperatorSite() || remote.IsCustomSite() ||
                 remote.IsMailboxSite());
    EXPECT_EQ(UTF8ToStd(remote.AsString()), ">Dravin Remote Site");
    const SiteType custom(true, 5, StdToUTF8Ref("op"), StdToUTF8Ref("t"), true);
    EXPECT_EQ(UTF8ToStd(custom.AsString()), ">Custom Site:t");
    EXPECT_FALSE(custom.IsActionSite());
    EXPECT_FALSE(custom.IsMailboxSite());
    EXPECT_EQ(UTF8ToStd(SiteType(true, 7, StdToUTF8Ref("op"), StdToUTF8Ref(""), false).AsString()),
              ">Operator Action Site:7:op");
    EXPECT_EQ(UTF8ToStd(SiteType(true, 0, StdToUTF8Ref(""), StdToUTF8Ref(""), true).AsString()),
              ">Mailbox Site");

    const SiteType printed(StdToUTF8Ref(">Master Action Site"));
    printed.AsString();
    SiteType master;
    master.SetMasterActionType();
    EXPECT_TRUE(printed == master);
    EXPECT_FALSE(master == SiteType());
}

TEST(SiteMapEntry, VersionsAndDecodedLocator) {
    const ManyVersion version{2, 5};
    SiteMap entry(FileLocation(StdToUTF8Ref("/d/s")), StdToUTF8Ref("s"),
                  StdToUTF8Ref("http://h/a%20b"), SiteType(), 1, Instant(0), Instant(0), 2, 9,
                  version, 3600, 7200);
    EXPECT_EQ(UTF8ToStd(entry.SiteLocatorDecoded()), "http://h/a b");
    EXPECT_EQ(entry.currentManyVersion[0], 2u);
    EXPECT_EQ(entry.currentManyVersion[1], 5u);
    EXPECT_EQ(entry.currentManyVersion[2], 0u);
    EXPECT_EQ(entry.next, nullptr);
    EXPECT_EQ(entry.unevaluatedCount, 0u);
    entry.SetSiteLocator(StdToUTF8Ref("http://h/c%2Fd"));
    EXPECT_EQ(UTF8ToStd(entry.SiteLocatorDecoded()), "http://h/c/d");
}

} // namespace
