// ConfigFlag: which programs application-usage summaries track, with the two switches of the
// statistics configuration. The list text is a sign and colon-terminated names: "+:a:b:" tracks
// only a and b, "-:a:b:" every program but a and b; any other first character tracks nothing.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

class ConfigFlag {
public:
    // Replaces the list; true only when the text differs from the current one.
    bool Set(const UStringRef<UTF8>& list);
    // Whether the program named `name` is tracked. The name is taken without its last extension
    // (everything before its last '.'), and compared byte for byte with the listed names.
    bool IsFlagged(const UStringRef<UTF8>& name) const;

    bool summaryEnabled = false;
    bool pathTracking = false;

private:
    CopiedUString<UTF8> list_;
};
