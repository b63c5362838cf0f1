// The local accounts of "/etc/passwd" (below the platform root), kept in a process-wide cache
// that the engine's cache clearing empties once a day or when the file has changed. Callers
// serialise their use of the cache; readers work on copies.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct LocalUser {
    std::string name;
    std::int64_t uid = 0;
    std::int64_t gid = 0;
    std::string comment;
    std::string home;
    std::string shell;
};

// A line of the file has 2 to 6 or more than 7 fields: "Error parsing /etc/passwd".
class EtcPasswdParseError : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

// Appends the accounts of the password-file lines of `stream` (read in lines of at most 2047
// bytes; a longer line continues as the next) to `users`. A read error is the file error for
// `location`; the parse errors are those of ParseEtcPasswd.
void ReadLocalUsers(std::FILE* stream, const FileLocation& location, std::vector<LocalUser>& users);

// Fills the cache when it is empty. File errors are the file-error exceptions; a malformed
// line is EtcPasswdParseError, a bad uid or gid NotANumeral or NumeralTooLarge. A failed parse
// leaves the cache empty.
void ParseEtcPasswd();
// A copy of the cache, after ParseEtcPasswd.
std::vector<LocalUser> GetLocalUserList();

// The engine's cache callback: empties the cache when the clock went back, a day has passed
// since the last clearing, or the file's modification time changed.
void ClearLocalUserCache(Instant& now, void* context);
// Whether the file's modification time differs from the one last seen (which it then keeps).
bool EtcPasswdModified();

// The fields of a line: split at every ":", the last one without its line end; an empty line
// has none.
std::vector<std::string> TokenizeLine(const std::string& line);
