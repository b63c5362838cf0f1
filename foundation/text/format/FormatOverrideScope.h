// FormatOverrideScope: links an override set into a context for as long as the scope lives. The
// scope made last takes precedence; destroying it uncovers the earlier ones. The set must outlive
// the scope, and the scope should be destroyed before its context.
#pragma once

#include "foundation/text/format/FormatOverrideContext.h"

class FormatOverrideScope {
public:
    FormatOverrideScope(const FormatOverrideSet& set, FormatOverrideContext& context);
    // Unlinks the set from the context.
    virtual ~FormatOverrideScope();
    FormatOverrideScope(const FormatOverrideScope&) = delete;
    FormatOverrideScope& operator=(const FormatOverrideScope&) = delete;

private:
    FormatOverrideLink link_;
    FormatOverrideContext* context_;
};
