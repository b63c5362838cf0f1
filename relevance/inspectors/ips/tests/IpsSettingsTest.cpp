// Settings texts: one setting split into pieces, list-valued settings, publisher records, and the
// quote-aware splitting of catalog action lines.
#include "relevance/inspectors/ips/IpsSettings.h"
#include "relevance/inspectors/ips/IpsAuthority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PiecesCase {
    std::string text;
    std::string section, kind, suffix, name, middle, value;
};

TEST(IpsSettings, OneSettingSplitIntoPieces) {
    const std::vector<PiecesCase> cases = {
        {"[authority_pub_one].origins=['x']", "authority_pub_one", "authority", "pub_one",
         "origins", "", "['x']"},
        {"[authority_a_b].n=v", "authority_a_b", "authority", "a_b", "n", "", "v"},
        {"[image].version=3", "image", "image", "", "version", "", "3"},
        // A value keeps its own "=": everything after the first one.
        {"[s].n=a=b", "s", "s", "", "n", "", "a=b"},
        {"[s].n=", "s", "s", "", "n", "", ""},
        // Before any section header the name is taken for the section.
        {".name=value", "name", "name", "", "", "", "value"},
        {"[authority].n=v", "authority", "authority", "", "n", "", "v"},
    };
    for (const PiecesCase& c : cases) {
        SCOPED_TRACE(c.text);
        ips_setting_pieces pieces;
        pieces.LoadFromString(c.text);
        EXPECT_EQ(pieces.FullSetting(), c.text);
        EXPECT_EQ(pieces.Section(), c.section);
        EXPECT_EQ(pieces.SectionKind(), c.kind);
        EXPECT_EQ(pieces.SectionSuffix(), c.suffix);
        EXPECT_EQ(pieces.SettingName(), c.name);
        EXPECT_EQ(pieces.SettingMiddle(), c.middle);
        EXPECT_EQ(pieces.SettingValue(), c.value);
    }
    const ips_setting_pieces made(ConstData("facet"), ConstData("n"), ConstData("v"));
    EXPECT_EQ(made.FullSetting(), "[facet].n=v");
    const ips_setting_pieces plain(ConstData(), ConstData("n"), ConstData("v"));
    EXPECT_EQ(plain.FullSetting(), "n=v");
}

std::vector<std::string> Elements(const ips_string_collection& strings) {
    return std::vector<std::string>(strings.begin(), strings.end());
}

TEST(IpsSettings, ListValuedSettings) {
    ips_string_collection unique;
    // A duplicate is skipped; the elements after it are still added.
    EXPECT_EQ(unique.LoadFromString("['a', 'b', 'a', 'c']", true), 3u);
    EXPECT_EQ(Elements(unique), (std::vector<std::string>{"a", "b", "c"}));
    ips_string_collection all;
    EXPECT_EQ(all.LoadFromString("['a', 'b', 'a', 'c']", false), 4u);
    EXPECT_EQ(all.LoadFromString("[]", false), 0u);
    EXPECT_EQ(all.LoadFromString("", false), 4u);
    EXPECT_EQ(all.LoadFromString("[' ', '', x]", false), 5u);
    EXPECT_EQ(all[4], "x");
    ips_string_collection commas;
    commas.LoadFromString("['a,b']", false);
    EXPECT_EQ(Elements(commas), (std::vector<std::string>{"a", "b"}));
}

TEST(IpsSettings, PublisherRecords) {
    ips_authority_info record("pub");
    record.AcceptAnotherSetting("origins", "['a']");
    record.AcceptAnotherSetting("origins", "['a', 'b']");
    record.AcceptAnotherSetting("disabled", "True");
    record.AcceptAnotherSetting("repo.registered", "True");
    record.AcceptAnotherSetting("repo.registered", "true");
    record.AcceptAnotherSetting("repo.refresh_seconds", "0x10");
    record.AcceptAnotherSetting("mirrors", "[]");
    record.AcceptAnotherSetting("Origins", "['z']");
    record.AcceptAnotherSetting("", "x");
    EXPECT_EQ(Elements(record.Origins()), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(record.Disabled());
    EXPECT_FALSE(record.Registered());
    EXPECT_FALSE(record.Sticky());
    EXPECT_EQ(record.RefreshSeconds(), "0x10");
    EXPECT_TRUE(record.Mirrors().empty());
    EXPECT_EQ(record.NameOfAuthority(), "pub");
}

std::vector<std::string> Strings(const std::vector<ConstData>& pieces) {
    std::vector<std::string> out;
    for (const ConstData piece : pieces)
        out.push_back(MakeString(piece));
    return out;
}

TEST(IpsSettings, QuoteAwareSplitting) {
    using Utils = ips_splitting_settings_utils;
    const auto split = [](const char* text) {
        return Strings(Utils::SplitConstOpaqueQuotes(ConstData(std::string_view(text)),
                                                     ConstData(" "), true, false, ConstData("\""),
                                                     '\\', true));
    };
    EXPECT_EQ(split("set name=a value=\"b c\""),
              (std::vector<std::string>{"set", "name=a", "value=\"b c\""}));
    EXPECT_EQ(split("a \"b \\\" c\" d"), (std::vector<std::string>{"a", "b \\\" c", "d"}));
    // Nothing left after trimming is shorter than the separator: the (empty) text itself.
    EXPECT_EQ(split("  "), (std::vector<std::string>{""}));
    EXPECT_EQ(split("\"unclosed quote"), (std::vector<std::string>{"\"unclosed quote"}));

    ConstData name;
    ConstData value;
    EXPECT_TRUE(Utils::SplitEquals(ConstData("a=b=c"), name, value));
    EXPECT_EQ(MakeString(name), "a");
    EXPECT_EQ(MakeString(value), "b=c");
    EXPECT_TRUE(Utils::SplitEquals(ConstData("v=\"x=y\""), name, value));
    EXPECT_EQ(MakeString(value), "x=y");
    EXPECT_FALSE(Utils::SplitEquals(ConstData("word"), name, value));
    EXPECT_EQ(MakeString(name), "word");

    ips_action_attributes attributes;
    EXPECT_EQ(Utils::SplitKeywordEqualsValues(ConstData("set name=pkg.summary value=\"a b\""),
                                              attributes, ConstData(" ")),
              "set");
    EXPECT_EQ(Strings(attributes["name"]), (std::vector<std::string>{"pkg.summary"}));
    EXPECT_EQ(Strings(attributes["value"]), (std::vector<std::string>{"a b"}));
    ips_action_attributes none;
    EXPECT_EQ(Utils::SplitKeywordEqualsValues(ConstData("word"), none, ConstData(" ")), "");
    EXPECT_EQ(Utils::SplitKeywordEqualsValues(ConstData(""), none, ConstData(" ")), "");
    EXPECT_TRUE(none.empty());
    ips_action_attributes twice;
    Utils::SplitKeywordEqualsValues(ConstData("depend fmri=a fmri=b type=require"), twice,
                                    ConstData(" "));
    EXPECT_EQ(Strings(twice["fmri"]), (std::vector<std::string>{"a", "b"}));

    EXPECT_EQ(
        OpaqueQuotesPositionsOf(ConstData("a=\"b=c\"=d"), ConstData("="), ConstData("\""), '\\'),
        (std::vector<std::uint32_t>{1, 7}));
    EXPECT_TRUE(
        OpaqueQuotesPositionsOf(ConstData(""), ConstData("="), ConstData("\""), '\\').empty());
}

} // namespace
