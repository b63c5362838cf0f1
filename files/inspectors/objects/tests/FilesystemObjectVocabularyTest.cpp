// Every type, cast and property of filesystem objects, links and special files is in the global
// registry with the types it was registered with: a registration the linker dropped, or one that
// names a wrong type, fails here.
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

namespace {

TEST(FilesystemObjectVocabulary, TypesAreRegisteredWithTheirParents) {
    EXPECT_EQ(TypeNamed("filesystem object").Parent(), nullptr);
    EXPECT_EQ(TypeNamed("file").Parent(), &TypeNamed("filesystem object"));
    EXPECT_EQ(TypeNamed("folder").Parent(), &TypeNamed("filesystem object"));
    EXPECT_EQ(TypeNamed("application").Parent(), &TypeNamed("file"));
    EXPECT_EQ(TypeNamed("download storage folder").Parent(), &TypeNamed("folder"));
    EXPECT_EQ(TypeNamed("symlink").Parent(), nullptr);
    for (const char* special : {"device file", "fifo file", "socket file"})
        EXPECT_EQ(TypeNamed(special).Parent(), &TypeNamed("filesystem object")) << special;
}

TEST(FilesystemObjectVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"filesystem object", "name", "names", "", "string", nullptr},
        {"filesystem object", "binary name", "binary names", "", "binary_string", nullptr},
        {"filesystem object", "pathname", "pathnames", "", "string", nullptr},
        {"filesystem object", "binary pathname", "binary pathnames", "", "binary_string"},
        {"filesystem object", "location", "locations", "", "string"},
        {"filesystem object", "binary location", "binary locations", "", "binary_string"},
        {"filesystem object", "parent folder", "parent folders", "", "folder"},
        {"", "file", "files", "string", "file", nullptr},
        {"", "file", "files", "binary_string", "file"},
        {"folder", "file", "files", "string", "file"},
        {"folder", "file", "files", "binary_string", "file"},
        {"encoding", "file", "files", "string", "file"},
        {"encoding", "file", "files", "binary_string", "file"},
        {"", "folder", "folders", "string", "folder"},
        {"", "folder", "folders", "binary_string", "folder"},
        {"folder", "folder", "folders", "string", "folder"},
        {"folder", "folder", "folders", "binary_string", "folder"},
        {"encoding", "folder", "folders", "string", "folder"},
        {"encoding", "folder", "folders", "binary_string", "folder"},
        {"", "application", "applications", "string", "application"},
        {"", "application", "applications", "binary_string", "application"},
        {"folder", "application", "applications", "string", "application"},
        {"folder", "application", "applications", "binary_string", "application"},
        {"", "root folder", "root folders", "", "folder"},
        {"", "system folder", "system folders", "", "folder"},
        {"", "download storage folder", "download storage folders", "", "download storage folder",
         nullptr},
        {"download storage folder", "total size", "total sizes", "", "integer", nullptr},
        {"file", "size", "sizes", "", "integer", parameters},
        // Listings of a folder, by its own name phrases and by pattern.
        {"folder", "file", "files", "", "file", nullptr},
        {"folder", "string named file", "string named files", "", "file", nullptr},
        {"folder", "binary named file", "binary named files", "", "file", nullptr},
        {"folder", "find file", "find files", "string", "file", nullptr},
        {"folder", "folder", "folders", "", "folder", nullptr},
        {"folder", "string named folder", "string named folders", "", "folder", nullptr},
        {"folder", "binary named folder", "binary named folders", "", "folder", nullptr},
        {"folder", "find folder", "find folders", "string", "folder", nullptr},
        // Up and down the tree.
        {"filesystem object", "ancestor", "ancestors", "", "folder", nullptr},
        {"folder", "descendant", "descendants", "", "file", nullptr},
        {"folder", "descendant folder", "descendant folders", "", "folder", nullptr},
        // Links and special files by path.
        {"", "symlink", "symlinks", "string", "symlink"},
        {"", "device file", "device files", "string", "device file"},
        {"", "fifo file", "fifo files", "string", "fifo file"},
        {"", "socket file", "socket files", "string", "socket file"},
    });
    EXPECT_TRUE(PropertyOf("folder", "files").iterated);
    EXPECT_FALSE(PropertyOf("folder", "files", "string").iterated);
}

TEST(FilesystemObjectVocabulary, CastsToStringDependOnlyOnTheValue) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectCasts({
        {"filesystem object", "string", "string", parameters},
        {"symlink", "string", "string", parameters},
    });
}

} // namespace
