// LogDate: the calendar day of one daily agent-log file. It names the file and its backup,
// prints itself for the banner and reads file names back for the retention sweep.
#pragma once

#include "foundation/core/time/DateRecord.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>

class LogDate {
public:
    // Today in the local zone, moved back by `days` days.
    explicit LogDate(std::uint32_t days = 0);
    // The given date, unchecked.
    LogDate(unsigned char day, Month month, std::uint32_t year) : date(day, month, year) {}
    explicit LogDate(const DateRecord& date) : date(date) {}

    // The log folder's "YYYYMMDD.log" and "YYYYMMDD.bkg".
    FileLocation PathLocation() const;
    FileLocation BackupPathLocation() const;
    // "March 5, 2024".
    std::string PrettyName() const;
    const DateRecord& Date() const { return date; }

    // True, with `out` set, when the file's base name is a date of years 1971 to 9998, months 1
    // to 12 and days 1 to 31; false and `out` unchanged otherwise.
    static bool ConvertFileLocationToLogDate(const FileLocation& location, LogDate& out);

    friend bool operator==(const LogDate& a, const LogDate& b) { return a.date == b.date; }

private:
    DateRecord date;
};
