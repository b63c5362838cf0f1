// FileRetryLog: the observer to which the retrying file operations report. The base class
// records nothing and is the default log of every retrying operation; the agent passes
// subclasses that write to its log.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>

class FileRetryLog {
public:
    virtual ~FileRetryLog() = default;

    // Called once when an operation (its name, its location, its second location for
    // two-location operations or null) succeeded at attempt number `attempts`, 2 or more.
    // optional: the base log records nothing: it is the log of every retrying operation whose
    // caller gives none.
    virtual void LogRetrySuccess(UStringRef<UTF8> /*operation*/, const FileLocation& /*location*/,
                                 const FileLocation* /*second*/, std::uint32_t /*attempts*/) const {
    }
    // Called once when the last allowed attempt, number `attempts`, failed, just before its
    // failure is rethrown.
    // optional: as above, the base log records nothing; the failure itself is rethrown.
    virtual void LogRetryFailure(UStringRef<UTF8> /*operation*/, const FileLocation& /*location*/,
                                 const FileLocation* /*second*/, std::uint32_t /*attempts*/) const {
    }
};
