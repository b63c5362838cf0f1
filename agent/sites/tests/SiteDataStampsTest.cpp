// The site data stamps and tags: their texts, how a stamp stands on disk, and that a record
// read back matches a stamp only byte for byte.
#include "agent/sites/SiteDataStamps.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StringWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData data) override {
        bytes.append(reinterpret_cast<const char*>(data.begin()), data.Size());
        return *this;
    }
    std::string bytes;
};

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

TEST(SiteDataStamps, TheTextsOfEveryStampAndTag) {
    struct Case {
        const UStringRef<UTF8>* stamp;
        const char* text;
    };
    const Case cases[] = {
        {&FILESTR_SITE, ">Morvane Site Data File"},
        {&FILESTR_SITE_VERSION, ">Version 1.1.8"},
        {&FILESTR_SITE_VERSION_1_1_7, ">Version 1.1.7"},
        {&FILESTR_SITE_VERSION_1_1_6, ">Version 1.1.6"},
        {&FILESTR_SITE_VERSION_1_1_5, ">Version 1.1.5"},
        {&FILESTR_SITE_VERSION_1_1_4, ">Version 1.1.4"},
        {&FILESTR_SITE_VERSION_1_1_3, ">Version 1.1.3"},
        {&FILESTR_SITE_VERSION_1_1_2, ">Version 1.1.2"},
        {&FILESTR_SITE_VERSION_1_1_1, ">Version 1.1.1"},
        {&FILESTR_SITE_VERSION_1_1_0, ">Version 1.1.0"},
        {&FILESTR_SITE_VERSION_1_0_9, ">Version 1.0.9"},
        {&FILESTR_SITE_VERSION_1_0_8, ">Version 1.0.8"},
        {&FILESTR_SITE_VERSION_1_0_7, ">Version 1.0.7"},
        {&FILESTR_SITE_VERSION_1_0_6, ">Version 1.0.6"},
        {&FILESTR_SITE_VERSION_1_0_5, ">Version 1.0.5"},
        {&FILESTR_END, ">End"},
        {&FILESTR_LASTCOUNTEDTAG, ">LastCountedtag"},
        {&FILESTR_SITEFLAGSTAG, ">SiteFlagsTag"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(*c.stamp), c.text);
}

TEST(SiteDataStamps, TheCurrentVersionOnDisk) {
    StringWriter writer;
    WriteUTF8File(FILESTR_SITE_VERSION, writer);
    EXPECT_EQ(writer.bytes,
              std::string("[\x00\x00\x00\x0f]", 6) + ">Version 1.1.8" + std::string(1, '\0'));
    ConstDataReader reader{ConstData(writer.bytes)};
    EXPECT_TRUE(IsStamp(ReadUTF8File(reader).Ref(), FILESTR_SITE_VERSION));
}

TEST(SiteDataStamps, LetterCaseAndLengthCount) {
    EXPECT_FALSE(IsStamp(U8(">version 1.1.8"), FILESTR_SITE_VERSION));
    EXPECT_FALSE(IsStamp(U8(">Version 1.1.8 "), FILESTR_SITE_VERSION));
    EXPECT_FALSE(IsStamp(U8(">Version 1.1."), FILESTR_SITE_VERSION));
    EXPECT_TRUE(IsStamp(U8(">Version 1.1.8"), FILESTR_SITE_VERSION));
}

} // namespace
