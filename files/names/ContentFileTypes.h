// The kinds of content file that the agent keeps in its site and data folders, told apart by the
// extension of the file name: TarnelFileType names a kind, AdviceFileTypes holds the fixed table
// from extension to kind and reads it in both directions. The directory loops list the files of
// one kind with the pattern "*" and the kind's extension.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileName.h"

#include <cstdint>

class TarnelFileType {
public:
    explicit constexpr TarnelFileType(std::int32_t kind) noexcept : kind_(kind) {}

    constexpr std::int32_t Kind() const noexcept { return kind_; }

    // Equal when both kinds are the same and neither is Miscellany: a file of no listed kind
    // matches no kind that is asked for, not even Miscellany itself.
    friend bool operator==(const TarnelFileType& a, const TarnelFileType& b) noexcept;
    friend bool operator!=(const TarnelFileType& a, const TarnelFileType& b) noexcept {
        return !(a == b);
    }

private:
    std::int32_t kind_;
};

class AdviceFileTypes {
public:
    AdviceFileTypes() = delete;

    static constexpr TarnelFileType Masthead() noexcept { return TarnelFileType(1); }
    static constexpr TarnelFileType Pool() noexcept { return TarnelFileType(2); }
    static constexpr TarnelFileType Advice() noexcept { return TarnelFileType(3); }
    static constexpr TarnelFileType HTML() noexcept { return TarnelFileType(4); }
    static constexpr TarnelFileType Text() noexcept { return TarnelFileType(5); }
    static constexpr TarnelFileType Log() noexcept { return TarnelFileType(6); }
    static constexpr TarnelFileType BackLog() noexcept { return TarnelFileType(7); }
    static constexpr TarnelFileType Inspector() noexcept { return TarnelFileType(8); }
    static constexpr TarnelFileType Notation() noexcept { return TarnelFileType(9); }
    static constexpr TarnelFileType Site() noexcept { return TarnelFileType(10); }
    static constexpr TarnelFileType Profile() noexcept { return TarnelFileType(11); }
    static constexpr TarnelFileType Preferences() noexcept { return TarnelFileType(12); }
    static constexpr TarnelFileType Miscellany() noexcept { return TarnelFileType(13); }

    // The kind of the first table entry whose non-empty extension equals `extension` with ASCII
    // case folded, dot included (".LOG" is Log, "log" and "" are Miscellany); Miscellany when
    // none does. Site, Profile and Preferences have no extension and are never the answer.
    static TarnelFileType TypeOfExtension(const UStringRef<UTF8>& extension);
    // The extension of the first table entry of `type` (HTML gives ".htm"); empty for Site,
    // Profile and Preferences and for a kind not in the table. The view lives as long as the
    // process.
    static const UStringRef<UTF8>& ExtensionOfType(TarnelFileType type);
};

// The kind of the name's extension: the name from its last '.' to the end, dot included (the
// whole name when it has none), looked up with AdviceFileTypes::TypeOfExtension.
TarnelFileType ExtensionType(const FileName& name);
