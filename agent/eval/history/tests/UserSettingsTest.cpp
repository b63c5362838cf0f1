// The user settings database: the schema and its version, one row per user and setting, empty
// values, values that hold SQL, and the file's mode.
#include "agent/eval/history/UserSettings.h"

#include "agent/eval/history/tests/HistoryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace historytests;
using testing::ElementsAre;

class UserSettingsTest : public HistoryFixture {
protected:
    UserSettingsTest() { path = folder.Child("UserSettings.db"); }
    std::unique_ptr<UserSettings> Open() const {
        return std::make_unique<UserSettings>(FileLocation(StdToUTF8Ref(path)));
    }
};

INSTANTIATE_TEST_SUITE_P(Locales, UserSettingsTest, ::testing::Values("C", "C.UTF-8"));

TEST_P(UserSettingsTest, ANewFileHasTheTableAndItsUniqueIndexAtVersionZero) {
    Open();
    EXPECT_THAT(Rows("select type, name from sqlite_master order by type, name"),
                ElementsAre("index|ix_pkuser_settings", "table|USER_SETTINGS"));
    EXPECT_THAT(Rows("select name, type, \"notnull\" from pragma_table_info('USER_SETTINGS')"),
                ElementsAre("Username|TEXT|1", "SettingName|TEXT|1", "SettingValue|TEXT|1"));
    EXPECT_THAT(Rows("select \"unique\" from pragma_index_list('USER_SETTINGS')"),
                ElementsAre("1"));
    EXPECT_THAT(Rows("pragma user_version"), ElementsAre("0"));
    EXPECT_EQ(Mode(path), 0600);
}

TEST_P(UserSettingsTest, ReopeningKeepsTheRowsAndSetsVersionZero) {
    Open()->SetSetting("ann", "Theme", "dark");
    historytests::Exec(path, "pragma user_version = 7");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::unique_ptr<UserSettings> settings = Open();
    EXPECT_EQ(settings->GetSetting("ann", "Theme"), "dark");
    EXPECT_THAT(Rows("pragma user_version"), ElementsAre("0"));
    EXPECT_EQ(Mode(path), 0600);
}

TEST_P(UserSettingsTest, OneRowPerUserAndName) {
    const std::unique_ptr<UserSettings> settings = Open();
    settings->SetSetting("ann", "Tab", "1");
    settings->SetSetting("ann", "Tab", "2");
    settings->SetSetting("bob", "Tab", "3");
    EXPECT_EQ(settings->GetSetting("ann", "Tab"), "2");
    EXPECT_EQ(settings->GetSetting("bob", "Tab"), "3");
    EXPECT_THAT(Rows("select Username, SettingValue from USER_SETTINGS order by 1"),
                ElementsAre("ann|2", "bob|3"));
}

TEST_P(UserSettingsTest, ANameNeverSetAndOneSetToEmptyBothReadEmpty) {
    const std::unique_ptr<UserSettings> settings = Open();
    EXPECT_EQ(settings->GetSetting("ann", "Never"), "");
    settings->SetSetting("ann", "Empty", "");
    EXPECT_EQ(settings->GetSetting("ann", "Empty"), "");
    EXPECT_THAT(Rows("select typeof(SettingValue), length(SettingValue) from USER_SETTINGS"),
                ElementsAre("text|0"));
}

// Names and values come from user-interface programs; whatever they hold stays data.
TEST_P(UserSettingsTest, NamesAndValuesHoldingQuotesAndSQLStayData) {
    const std::unique_ptr<UserSettings> settings = Open();
    const std::string user = "o'brien\"; drop table USER_SETTINGS; -- Zoë";
    const std::string name = "x' or '1'='1";
    const std::string value = "'); delete from USER_SETTINGS; --\n\xE2\x80\x94";
    settings->SetSetting(user, name, value);
    settings->SetSetting("other", "x", "kept");
    EXPECT_EQ(settings->GetSetting(user, name), value);
    EXPECT_EQ(settings->GetSetting("other", name), "");
    EXPECT_EQ(settings->GetSetting("other", "x"), "kept");
    EXPECT_THAT(Rows("select count(*) from USER_SETTINGS"), ElementsAre("2"));
}

} // namespace
