// File-set names and archive names of collected files.
#include "agent/reports/archive/ArchiveNames.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileNameErrors.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

FileName Name(const std::string& text) {
    return FileName(StdToUTF8Ref(text));
}

std::string Text(const FileName& name) {
    return UTF8ToStd(name.NameURef());
}

TEST(ArchiveNames, SetNamesAreConditioned) {
    const std::pair<std::string, bool> cases[] = {
        {std::string(100, 's'), true},
        {std::string(101, 's'), false},
        {"Logs", true},
        {"", false},
        {"_x", false},
        {"a..b", false},
        {"a.b", true},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"a*", false},
        {"a?", false},
        {"a\"", false},
        {"a>", false},
        {"a<", false},
        {"x_", true},
    };
    for (const auto& [text, kept] : cases) {
        const FileName name = ConditionFileSetName(StdToUTF8Ref(text));
        EXPECT_EQ(!name.IsEmpty(), kept) << text;
        if (kept) {
            EXPECT_EQ(Text(name), text);
        }
    }
}

TEST(ArchiveNames, ValidCharacters) {
    std::string kept;
    for (int byte = 0; byte < 256; ++byte) {
        if (IsValidChar(static_cast<std::uint8_t>(byte))) kept += static_cast<char>(byte);
    }
    EXPECT_EQ(kept, "-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
}

TEST(ArchiveNames, NamesOfASet) {
    const FileName set = Name("Logs");
    EXPECT_TRUE(IsNamePartOfFileset(Name("Logs_0_a.txt"), set));
    EXPECT_TRUE(IsNamePartOfFileset(Name("Logs_12__"), set));
    EXPECT_FALSE(IsNamePartOfFileset(Name("logs_0_a.txt"), set));
    EXPECT_FALSE(IsNamePartOfFileset(Name("Other_0_a.txt"), set));
    EXPECT_FALSE(IsNamePartOfFileset(Name("Logs_x_a.txt"), set));
    EXPECT_FALSE(IsNamePartOfFileset(Name("Logs_0a"), set));
    EXPECT_FALSE(IsNamePartOfFileset(Name("Logs_0"), set));
    EXPECT_THROW(IsNamePartOfFileset(Name("Logs_"), set), IllegalFileName);
    EXPECT_THROW(IsNamePartOfFileset(Name("Logs_0_"), set), IllegalFileName);
}

TEST(ArchiveNames, NewNamesTakeTheFirstFreeNumber) {
    Testing::TemporaryFolder folder;
    STDFileList previous(ClientFilesOnly, nullptr);
    STDFileList current(ClientFilesOnly, nullptr);
    const FileName set = Name("Logs");
    const auto add = [&](const std::string& file) {
        const FileName name = PrettyGoodName(set, Name(file), previous, current);
        current.AddItem(STDFileItem(FileLocation(StdToUTF8Ref(folder.Child(file))), name.NameURef(),
                                    Instant(), 1, ManyVersion{}, ManyVersion{}));
        return Text(name);
    };
    EXPECT_EQ(add("sys log(1).txt"), "Logs_0_syslog1.txt");
    EXPECT_EQ(add("syslog1.txt"), "Logs_1_syslog1.txt");
    EXPECT_EQ(add("   "), "Logs_0_");
    EXPECT_EQ(add("caf\xC3\xA9"), "Logs_0_caf");
    previous.AddItem(STDFileItem(FileLocation(StdToUTF8Ref(folder.Child("old"))),
                                 U8("Logs_2_syslog1.txt"), Instant(), 1, ManyVersion{},
                                 ManyVersion{}));
    EXPECT_EQ(add("syslog1.txt"), "Logs_3_syslog1.txt");
    EXPECT_THROW(PrettyGoodName(set, Name(std::string(250, 'n')), previous, current),
                 IllegalFileNameLength);
}

std::vector<std::string> NamesOf(const STDFileList& list) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < list.Count(); ++i)
        names.push_back(Text(list[i].Name()));
    return names;
}

TEST(ArchiveSelection, NamesAreKeptForTheSameFileAcrossBuilds) {
    Testing::TemporaryFolder folder;
    const auto at = [&](const std::string& name) {
        return FileLocation(StdToUTF8Ref(folder.Child(name)));
    };
    for (const char* name : {"a b", "ab", "   "})
        folder.WriteFile(name, "x");
    const FileName logs = Name("Logs");
    STDFileList none(ClientFilesOnly, nullptr);
    STDFileList first(ClientFilesOnly, nullptr);
    for (const char* name : {"a b", "ab", "   ", "missing"}) {
        ArchiveSelectedFile(none, first, logs, at(name));
    }
    EXPECT_EQ(NamesOf(first), (std::vector<std::string>{"Logs_0_ab", "Logs_1_ab", "Logs_0_"}));

    // The next build: the same files in another order keep their names; the name made of the
    // set alone no longer passes the set test and its file is skipped.
    STDFileList second(ClientFilesOnly, nullptr);
    for (const char* name : {"ab", "a b", "   "})
        ArchiveSelectedFile(first, second, logs, at(name));
    EXPECT_EQ(NamesOf(second), (std::vector<std::string>{"Logs_1_ab", "Logs_0_ab"}));

    // A file whose previous name belongs to another set is named anew in this one.
    STDFileList other(ClientFilesOnly, nullptr);
    ArchiveSelectedFile(first, other, Name("Other"), at("ab"));
    EXPECT_EQ(NamesOf(other), std::vector<std::string>{"Other_0_ab"});
}

class FileSetSettings : public ConfigFilesFixture {
protected:
    void SetUp() override {
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    static void Set(const std::string& name, const std::string& value) {
        ASSERT_TRUE(UnixPlatform::ZELSettingStore().Set(
            U8("Client"), StdToUTF8Ref(name), StdToUTF8Ref(value), Instant::Now(), nullptr));
    }
};

TEST_F(FileSetSettings, EveryFileSetSettingInStoreOrder) {
    Set("_ZELClient_ArchiveManager_FileSet-Logs", "/var/log/*.log");
    Set("_zelclient_archivemanager_fileset-core", "/core");
    Set("_ZELClient_ArchiveManager_SendAll", "1");
    const ArchiveSettingsList sets;
    ASSERT_EQ(sets.GetArchiveCount(), 2u);
    EXPECT_EQ(UTF8ToStd(sets.GetSettingItem(0).name), "Logs");
    EXPECT_EQ(UTF8ToStd(sets.GetSettingItem(0).value), "/var/log/*.log");
    EXPECT_EQ(UTF8ToStd(sets.GetSettingItem(1).name), "core");
    EXPECT_THROW(sets.GetSettingItem(2), BadArchiveIndex);
}

} // namespace
