// The user settings database: opening with its schema, and the writer and reader of one setting.
#include "agent/eval/history/UserSettings.h"

#include "agent/eval/history/PrivateDatabaseFile.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"

// Keeps one text per user and setting name in a SQLite table; the writer and the reader each
// prepare a statement of their own on the shared connection. The order of the opening matters: the
// file is private before SQLite touches it, and the unique index is there before a write, since
// the index is what makes "replace" overwrite the old row instead of adding a second one.
UserSettings::UserSettings(const FileLocation& location) {
    MakePrivateDatabaseFile(location);
    db_ = OpenSQLiteDatabase(location);
    SQLite::exec(db_, "create table if not exists USER_SETTINGS (Username TEXT NOT NULL, "
                      "SettingName TEXT NOT NULL, SettingValue TEXT NOT NULL)");
    SQLite::exec(db_, "create unique index if not exists ix_pkuser_settings on USER_SETTINGS "
                      "(Username, SettingName)");
    SQLite::exec(db_, "pragma user_version = 0");
}

void UserSettings::SetSetting(std::string_view userName, std::string_view settingName,
                              std::string_view value) {
    const SQLite::AutoStmt stmt = SQLite::prepare(
        db_, "replace into USER_SETTINGS (Username, SettingName, SettingValue) values (?, ?, ?)",
        -1);
    SQLite::bind(stmt, 1, StdToUTF8Ref(userName));
    SQLite::bind(stmt, 2, StdToUTF8Ref(settingName));
    SQLite::bind(stmt, 3, StdToUTF8Ref(value));
    // The write happens in the stepping, not in the binds; it answers no rows, so the body stays
    // empty.
    for (SQLite::Stepper stepper(stmt); stepper.HasRow(); stepper.step()) {
    }
}

std::string UserSettings::GetSetting(std::string_view userName, std::string_view settingName) {
    const SQLite::AutoStmt stmt = SQLite::prepare(
        db_, "select SettingValue from USER_SETTINGS where Username = ? and SettingName = ?", -1);
    SQLite::bind(stmt, 1, StdToUTF8Ref(userName));
    SQLite::bind(stmt, 2, StdToUTF8Ref(settingName));
    SQLite::Stepper stepper(stmt);
    // A setting stored as an empty text reads the same as a missing one.
    if (!stepper.HasRow()) return {};
    return UTF8ToStd(SQLite::column<UStringRef<UTF8>>(stmt, 0));
}
