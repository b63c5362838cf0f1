// FormatOverrideFile: an override set read from a file of "format string TAB replacement" lines
// (FormatOverrideSet.h). It owns the file's bytes, which the set points into, so it is neither
// copied nor moved; link its Set() into a context with a FormatOverrideScope.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/format/FormatOverrideSet.h"
#include "foundation/text/strings/CopiedUString.h"

#include <optional>
#include <vector>

class FormatOverrideFile {
public:
    // Reads the whole file at `path` and parses it; the set is named after the path. Throws
    // FormatOverrideFileError when the file cannot be opened or read, and (with EINVAL) for a path
    // that holds a zero byte.
    explicit FormatOverrideFile(const UStringRef<UTF8>& path);
    FormatOverrideFile(const FormatOverrideFile&) = delete;
    FormatOverrideFile& operator=(const FormatOverrideFile&) = delete;

    const FormatOverrideSet& Set() const { return *set_; }

private:
    std::vector<UTF8::Unit> text_;
    std::optional<FormatOverrideSet> set_;
};

// An override file could not be opened or read. The message names the file and the system's
// reason.
class FormatOverrideFileError : public DebuggableException {
public:
    FormatOverrideFileError(const UStringRef<UTF8>& path, int errorNumber);

    UStringRef<UTF8> Path() const { return path_.Ref(); }
    int ErrorNumber() const { return errorNumber_; }

    // The message, or the class name should it not have been built.
    const char* what() const noexcept override;
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    CopiedUString<UTF8> path_;
    int errorNumber_;
    std::string message_;
};
