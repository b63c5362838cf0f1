// The loop over one content kind: its pattern, handed to the directory loop's wildcard start.
#include "files/names/ContentFileLoop.h"

AutoUString<UTF8> ContentFilePattern(TarnelFileType type) {
    AutoUString<UTF8> pattern = MakeUString(U8("*"));
    pattern += AdviceFileTypes::ExtensionOfType(type);
    return pattern;
}

void ContentFileLoop::Start(const FileLocation& folder, TarnelFileType type) {
    WildcardStart(folder, ContentFilePattern(type).Ref());
}
