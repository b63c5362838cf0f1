// PendingRestartInspectorContext: the restarts of the computer that the host's actions have
// asked for and that have not happened yet.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

class PendingRestartInspectorContext {
public:
    virtual ~PendingRestartInspectorContext() = default;

    virtual bool IsAnyRestartPending() const = 0;
    // Whether a restart of that name is pending (names compared ignoring case); false whenever
    // no restart is pending at all.
    virtual bool IsRestartPending(const UStringRef<UTF8>& name) const = 0;
    // The name at `index` of the named pending restarts; an index past the end raises the
    // host's failure for it.
    virtual AutoUString<UTF8> GetPendingRestartName(std::uint32_t index) const = 0;
};
