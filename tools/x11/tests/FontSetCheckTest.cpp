// The font-set check over a table of font sets in place of a display: which base font name lists
// are tried, in which order, what is stored as the default font set, and what is reported.
#include "tools/x11/FontSetCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const char cDefault[] = "-*-*-*-R-*-*-*-120-*-*-*-*,*";
const char cDefaultLabel[] = "Default Xt font type: -*-*-*-R-*-*-*-120-*-*-*-*,*";
const char cSearchPattern[] = "-*-*-*-r-*-*-*-120-*-*-*-*";

using FontSet = FontSetServices::FontSet;

FontSet Made(std::vector<std::string> missing, int height = 13) {
    return {true, std::move(missing), height};
}
FontSet NotMade(std::vector<std::string> missing) {
    return {false, std::move(missing), 0};
}

// A display described by a table: its resource, the font sets that each base font name list
// gives (an unknown list makes nothing and reports nothing missing) and its fonts.
class TableFontSets : public FontSetServices {
public:
    Resource resource;
    std::map<std::string, FontSet> fontSets;
    std::vector<std::string> fonts;

    std::vector<std::string> tried;
    std::vector<std::string> listed;
    std::vector<std::string> stored;

    Resource DefaultFontSetResource() override { return resource; }
    FontSet TryFontSet(const std::string& names) override {
        tried.push_back(names);
        const auto found = fontSets.find(names);
        return found == fontSets.end() ? FontSet{} : found->second;
    }
    std::vector<std::string> ListFonts(const std::string& pattern, int maxNames) override {
        listed.push_back(pattern + " " + std::to_string(maxNames));
        return fonts;
    }
    void PutDefaultFontSet(const std::string& names) override { stored.push_back(names); }
};

struct Outcome {
    std::vector<std::string> tried;
    std::vector<std::string> stored;
    std::vector<std::string> report;
    std::string message; // standard error
};

Outcome Check(TableFontSets& display, const FontSetCheckOptions& options = {}) {
    std::vector<std::string> report = {"left over from an earlier check"};
    testing::internal::CaptureStderr();
    ConfigValidDefaultFontSet(display, report, options);
    return {display.tried, display.stored, report, testing::internal::GetCapturedStderr()};
}

TEST(FontSetCheck, AFontSetWithNothingMissingEndsTheCheckAtOnce) {
    using Type = FontSetServices::ResourceType;
    struct Case {
        const char* name;
        FontSetServices::Resource resource;
        std::map<std::string, FontSet> fontSets;
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {"the resource's font set", {Type::string, "-res-*"}, {{"-res-*", Made({})}}, {"-res-*"}},
        {"a resource that is a font set already", {Type::fontSet, ""}, {}, {}},
        {"no resource, the default", {}, {{cDefault, Made({})}}, {cDefault}},
        {"a resource of another type is passed over",
         {Type::other, "-res-*"},
         {{cDefault, Made({})}},
         {cDefault}},
        {"the resource misses a set, the default does not",
         {Type::string, "-res-*"},
         {{"-res-*", Made({"ISO8859-2"})}, {cDefault, Made({})}},
         {"-res-*", cDefault}},
        {"the resource makes nothing, the default covers all",
         {Type::string, "-res-*"},
         {{cDefault, Made({})}},
         {"-res-*", cDefault}},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        TableFontSets display;
        display.resource = which.resource;
        display.fontSets = which.fontSets;
        display.fonts = {"-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1"};
        const Outcome outcome = Check(display);
        EXPECT_EQ(outcome.tried, which.tried);
        EXPECT_TRUE(display.listed.empty());
        EXPECT_TRUE(outcome.stored.empty());
        EXPECT_TRUE(outcome.report.empty());
        EXPECT_EQ(outcome.message, "");
    }
}

TEST(FontSetCheck, TheSearchTriesEachCutNameOnceAndStoresTheLowestBestFit) {
    TableFontSets display;
    display.fontSets = {
        {cDefault, Made({"JISX0208.1983-0", "KSC5601.1987-0"})},
        {"-a-one-medium-r-normal--13-120-75-75-c-70-*,*", Made({"JISX0208.1983-0"}, 15)},
        {"-a-two-medium-r-normal--12-120-75-75-c-60-*,*", Made({"KSC5601.1987-0"}, 12)},
        {"-a-three-medium-r-normal--14-120-75-75-c-80-*,*", Made({"JISX0208.1983-0"}, 14)},
    };
    display.fonts = {
        "-a-one-medium-r-normal--13-120-75-75-c-70-iso8859-1",
        // The same cut name: tried once.
        "-a-one-medium-r-normal--13-120-75-75-c-70-iso10646-1",
        // Fewer than 13 "-": skipped.
        "-short-r-120-name",
        "fixed",
        "-a-two-medium-r-normal--12-120-75-75-c-60-iso8859-1",
        "-a-three-medium-r-normal--14-120-75-75-c-80-iso8859-1",
    };
    const Outcome outcome = Check(display);
    EXPECT_EQ(display.listed, std::vector<std::string>{std::string(cSearchPattern) + " 1000"});
    EXPECT_EQ(outcome.tried, (std::vector<std::string>{
                                 cDefault,
                                 "-a-one-medium-r-normal--13-120-75-75-c-70-*,*",
                                 "-a-two-medium-r-normal--12-120-75-75-c-60-*,*",
                                 "-a-three-medium-r-normal--14-120-75-75-c-80-*,*",
                             }));
    EXPECT_EQ(outcome.stored,
              std::vector<std::string>{"-a-two-medium-r-normal--12-120-75-75-c-60-*,*"});
    EXPECT_TRUE(outcome.report.empty());
    EXPECT_EQ(outcome.message, "Missing charsets detected. Using best fit font "
                               "'-a-two-medium-r-normal--12-120-75-75-c-60-*,*'.\n");
}

TEST(FontSetCheck, WhatNoFontCoversIsReportedWithTheFewestMissingSets) {
    struct Case {
        const char* name;
        FontSetServices::Resource resource;
        std::map<std::string, FontSet> fontSets;
        std::vector<std::string> fonts;
        std::vector<std::string> stored;
        std::vector<std::string> report;
    };
    const std::string one = "-f-one-medium-r-normal--13-120-75-75-c-70-*,*";
    const std::string two = "-f-two-medium-r-normal--13-120-75-75-c-70-*,*";
    const std::vector<std::string> fonts = {
        "-f-one-medium-r-normal--13-120-75-75-c-70-iso8859-1",
        "-f-two-medium-r-normal--13-120-75-75-c-70-iso8859-1",
    };
    const Case cases[] = {
        {"nothing found at all",
         {},
         {{cDefault, NotMade({"ISO8859-1"})}},
         {},
         {},
         {cDefaultLabel, "ISO8859-1"}},
        {"a resource missing more than the default is dropped",
         {FontSetServices::ResourceType::string, "-res-*"},
         {{"-res-*", Made({"A", "B", "C"})}, {cDefault, NotMade({"D"})}},
         {},
         {},
         {cDefaultLabel, "D"}},
        {"attempts missing as many are all reported, larger ones not",
         {},
         {{cDefault, NotMade({"D"})}, {one, NotMade({"E"})}, {two, Made({"F", "G"})}},
         fonts,
         {},
         {cDefaultLabel, "D", "Search font type: " + one, "E"}},
        {"a searched font set without missing sets is never taken",
         {},
         {{cDefault, NotMade({"D"})}, {one, Made({})}},
         fonts,
         {},
         {cDefaultLabel, "D"}},
        {"an attempt after the best fit is reported beside it",
         {},
         {{cDefault, Made({"D"})}, {one, Made({"D"}, 20)}, {two, NotMade({"E"})}},
         fonts,
         {one},
         {"Search font type: " + two, "E"}},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        TableFontSets display;
        display.resource = which.resource;
        display.fontSets = which.fontSets;
        display.fonts = which.fonts;
        const Outcome outcome = Check(display);
        EXPECT_EQ(outcome.stored, which.stored);
        EXPECT_EQ(outcome.report, which.report);
        std::string message;
        for (const std::string& stored : which.stored)
            message += "Missing charsets detected. Using best fit font '" + stored + "'.\n";
        message += "Missing charsets detected, no font found. Required charsets:\n";
        for (const std::string& entry : which.report)
            message += "'" + entry + "'\n";
        EXPECT_EQ(outcome.message, message);
    }
}

// The user-interface program's check: the report stays in the list, and a resource that is a font
// set already is passed over like any resource that is not a String.
TEST(FontSetCheck, TheUserInterfaceProgramKeepsItsReportAndPassesOverAFontSetResource) {
    const FontSetCheckOptions quiet{false, false};
    const std::string one = "-f-one-medium-r-normal--13-120-75-75-c-70-*,*";
    const std::string two = "-f-two-medium-r-normal--13-120-75-75-c-70-*,*";
    struct Case {
        const char* name;
        FontSetServices::Resource resource;
        std::map<std::string, FontSet> fontSets;
        std::vector<std::string> tried;
        std::vector<std::string> stored;
        std::vector<std::string> report;
    };
    const Case cases[] = {
        {"a complete default",
         {FontSetServices::ResourceType::fontSet, ""},
         {{cDefault, Made({})}},
         {cDefault},
         {},
         {}},
        {"a best fit",
         {},
         {{cDefault, Made({"D", "E"})}, {one, Made({"D"}, 20)}, {two, Made({"D"}, 12)}},
         {cDefault, one, two},
         {two},
         {}},
        {"nothing complete",
         {FontSetServices::ResourceType::other, ""},
         {{cDefault, NotMade({"D"})}},
         {cDefault, one, two},
         {},
         {cDefaultLabel, "D"}},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        TableFontSets display;
        display.resource = which.resource;
        display.fontSets = which.fontSets;
        display.fonts = {"-f-one-medium-r-normal--13-120-75-75-c-70-iso8859-1",
                         "-f-two-medium-r-normal--13-120-75-75-c-70-iso8859-1",
                         "-f-two-medium-r-normal--13-120-75-75-c-70-iso10646-1"};
        const Outcome outcome = Check(display, quiet);
        EXPECT_EQ(outcome.tried, which.tried);
        EXPECT_EQ(outcome.stored, which.stored);
        EXPECT_EQ(outcome.report, which.report);
        EXPECT_EQ(outcome.message, "");
    }
}

} // namespace
