// ContentFileLoop: a directory loop (foundation/io/fileio/FileLoop.h) over the files of one
// content kind, those whose names end in the kind's extension:
//
//     for (ContentFileLoop loop(siteFolder, AdviceFileTypes::Advice()); loop.Unfinished(); ++loop)
//         Gather(loop->Location());
//
// The match is the loop's wildcard match, so it is case-sensitive (".ZQV" is not ".zqv"), and a
// kind without an extension lists every entry.
#pragma once

#include "files/names/ContentFileTypes.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

// The name pattern of the files of `type`: "*" followed by the extension that
// AdviceFileTypes::ExtensionOfType gives ("*.htm" for HTML), so "*" alone for Site, Profile,
// Preferences and Miscellany.
AutoUString<UTF8> ContentFilePattern(TarnelFileType type);

class ContentFileLoop : public FileLoop {
public:
    ContentFileLoop() = default;
    // Starts at once; see Start.
    ContentFileLoop(const FileLocation& folder, TarnelFileType type) { Start(folder, type); }

    using FileLoop::Start;
    // WildcardStart with the pattern of `type`: a missing folder, or one that is not a folder,
    // leaves the loop unstarted, as with every start of FileLoop.
    void Start(const FileLocation& folder, TarnelFileType type);
};
