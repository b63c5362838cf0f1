// UserSettings: the user settings database "UserSettings.db", a store of named texts per user
// name that the user-interface manager keeps for the user-interface programs (table
// USER_SETTINGS, one row per user and setting name). The file is readable by its owner only;
// values are always bound, never spliced into the SQL. Texts are UTF-8; every failing SQLite
// call throws SQLite::Error. After construction the object is used by one thread.
#pragma once

#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <string>
#include <string_view>

class UserSettings {
public:
    // Opens the database at `location` (made when missing), waiting for locks as long as SQLite
    // allows, creates the table and its index when missing and sets the schema version to 0.
    explicit UserSettings(const FileLocation& location);
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    // Replaces the value of the user's setting.
    void SetSetting(std::string_view userName, std::string_view settingName,
                    std::string_view value);
    // The stored value; empty when the user has no such setting.
    std::string GetSetting(std::string_view userName, std::string_view settingName);

private:
    SQLite::AutoDatabase db_;
};
