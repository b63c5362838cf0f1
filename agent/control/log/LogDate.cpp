// Log dates: file names, the banner's date text and reading names back.
#include "agent/control/log/LogDate.h"

#include "files/storage/StoragePath.h"
#include "foundation/core/time/TimeZone.h"

#include <exception>

namespace {

// Maps a calendar day to its log file locations and banner text, and a file name back to a day,
// with StoragePath building and parsing the names and the bounds checked here.
constexpr const char* cMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

} // namespace

LogDate::LogDate(std::uint32_t days) : date(DateRecord::Today(TimeZone::Local())) {
    if (days != 0) date -= days;
}

FileLocation LogDate::PathLocation() const {
    return StoragePath::GetLogFileLocation(date);
}

FileLocation LogDate::BackupPathLocation() const {
    return StoragePath::GetBackupLogFileLocation(date);
}

std::string LogDate::PrettyName() const {
    const auto month = static_cast<std::uint32_t>(date.month);
    // Months count from 1, so March, 3, reads index 2. A number outside 1 to 12, which the
    // unchecked constructor lets in, gives an empty name instead of a read past the table.
    const std::string name = month >= 1 && month <= 12 ? cMonthNames[month - 1] : "";
    return name + " " + std::to_string(date.day) + ", " + std::to_string(date.year);
}

bool LogDate::ConvertFileLocationToLogDate(const FileLocation& location, LogDate& out) {
    std::uint32_t year = 0, month = 0, day = 0;
    try {
        if (!StoragePath::GetDateFromNameInFileLocation(location, year, month, day)) return false;
    } catch (const std::exception&) {
        return false; // a name that is not a date
    }
    // `out` is assigned only after this check, so a refused name leaves it alone: "20001301" gives
    // month 13 and stops here.
    if (year <= 1970 || year >= 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    out = LogDate(static_cast<unsigned char>(day), static_cast<Month>(month), year);
    return true;
}
