// Every type, cast and property of filesystem objects, links and special files is in the global
// registry with the types it was registered with: a registration the linker dropped, or one that
// names a wrong type, fails here.
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <string>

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
        // The status of every filesystem object.
        {"filesystem object", "modification time", "modification times", "", "time", nullptr},
        {"filesystem object", "accessed time", "accessed times", "", "time", nullptr},
        {"filesystem object", "change time", "change times", "", "time", nullptr},
        {"filesystem object", "user name", "user names", "", "string", nullptr},
        {"filesystem object", "group name", "group names", "", "string", nullptr},
        {"filesystem object", "uid", "uids", "", "integer", nullptr},
        {"filesystem object", "gid", "gids", "", "integer", nullptr},
        {"filesystem object", "mode", "modes", "", "mode", nullptr},
        {"filesystem object", "user read", "user reads", "", "boolean", nullptr},
        {"filesystem object", "user write", "user writes", "", "boolean", nullptr},
        {"filesystem object", "user execute", "user executes", "", "boolean", nullptr},
        {"filesystem object", "group read", "group reads", "", "boolean", nullptr},
        {"filesystem object", "group write", "group writes", "", "boolean", nullptr},
        {"filesystem object", "group execute", "group executes", "", "boolean", nullptr},
        {"filesystem object", "other read", "other reads", "", "boolean", nullptr},
        {"filesystem object", "other write", "other writes", "", "boolean", nullptr},
        {"filesystem object", "other execute", "other executes", "", "boolean", nullptr},
        {"filesystem object", "setuid", "setuids", "", "boolean", nullptr},
        {"filesystem object", "setgid", "setgids", "", "boolean", nullptr},
        {"filesystem object", "user mask", "user masks", "", "integer", nullptr},
        {"filesystem object", "group mask", "group masks", "", "integer", nullptr},
        {"filesystem object", "other mask", "other masks", "", "integer", nullptr},
        {"filesystem object", "link count", "link counts", "", "integer", parameters},
        {"filesystem object", "has extended acl", "has extended acls", "", "boolean", nullptr},
        // Links: lookups, what they lead to, their own status, listings and ancestors.
        {"symlink", "name", "names", "", "string", nullptr},
        {"symlink", "pathname", "pathnames", "", "string", nullptr},
        {"symlink", "location", "locations", "", "string", nullptr},
        {"symlink", "value", "values", "", "string", nullptr},
        {"symlink", "value accessible", "values accessible", "", "boolean", nullptr},
        {"symlink", "parent folder", "parent folders", "", "folder", nullptr},
        {"", "symlink", "symlinks", "string", "symlink", nullptr},
        {"", "symlink", "symlinks", "binary_string", "symlink", nullptr},
        {"folder", "symlink", "symlinks", "string", "symlink", nullptr},
        {"folder", "symlink", "symlinks", "binary_string", "symlink", nullptr},
        {"encoding", "symlink", "symlinks", "string", "symlink", nullptr},
        {"encoding", "symlink", "symlinks", "binary_string", "symlink", nullptr},
        {"", "symlink", "symlinks", "filesystem object", "symlink", nullptr},
        {"", "file", "files", "symlink", "file", nullptr},
        {"", "folder", "folders", "symlink", "folder", nullptr},
        {"", "symlink", "symlinks", "symlink", "symlink", nullptr},
        {"symlink", "modification time", "modification times", "", "time", nullptr},
        {"symlink", "accessed time", "accessed times", "", "time", nullptr},
        {"symlink", "change time", "change times", "", "time", nullptr},
        {"symlink", "user name", "user names", "", "string", nullptr},
        {"symlink", "group name", "group names", "", "string", nullptr},
        {"symlink", "uid", "uids", "", "integer", nullptr},
        {"symlink", "gid", "gids", "", "integer", nullptr},
        {"symlink", "link count", "link counts", "", "integer", parameters},
        {"folder", "symlink", "symlinks", "", "symlink", nullptr},
        {"symlink", "ancestor", "ancestors", "", "folder", nullptr},
        // Special files.
        {"device file", "device type", "device types", "", "string", nullptr},
        {"device file", "major", "majors", "", "integer", nullptr},
        {"device file", "minor", "minors", "", "integer", nullptr},
    });
    for (const char* special : {"device file", "fifo file", "socket file"}) {
        SCOPED_TRACE(special);
        const std::string plural = std::string(special) + "s";
        ExpectProperties({
            {"", special, plural.c_str(), "filesystem object", special, nullptr},
            {"", special, plural.c_str(), "string", special, nullptr},
            {"folder", special, plural.c_str(), "string", special, nullptr},
            {"folder", special, plural.c_str(), "", special, nullptr},
        });
        EXPECT_TRUE(PropertyOf("folder", plural.c_str()).iterated);
        // By "symlink" there are two registrations (from a copy of the link's location and from
        // its path text); the singular and the plural phrase may reach different ones.
        for (const char* phrase : {special, plural.c_str()}) {
            EXPECT_EQ(PropertyOf("", phrase, "symlink").resultType, &TypeNamed(special));
            EXPECT_EQ(PropertyOf("", phrase, "symlink").indexType, &TypeNamed("symlink"));
        }
    }
    EXPECT_TRUE(PropertyOf("folder", "files").iterated);
    EXPECT_FALSE(PropertyOf("folder", "files", "string").iterated);
}

TEST(FilesystemObjectVocabulary, CastsToStringDependOnlyOnTheValue) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectCasts({
        {"filesystem object", "string", "string", parameters},
        {"symlink", "string", "string", parameters},
        {"symlink", "binary_string", "binary_string", parameters},
    });
}

TEST(FilesystemObjectVocabulary, LinksCastToWhatTheyLeadTo) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectCasts({
        {"filesystem object", "symlink", "symlink", parameters},
        {"symlink", "file", "file", parameters},
        {"symlink", "folder", "folder", parameters},
        {"symlink", "symlink", "symlink", parameters},
        {"symlink", "device file", "device file", parameters},
        {"symlink", "fifo file", "fifo file", parameters},
        {"symlink", "socket file", "socket file", parameters},
        {"filesystem object", "device file", "device file", parameters},
        {"filesystem object", "fifo file", "fifo file", parameters},
        {"filesystem object", "socket file", "socket file", parameters},
    });
}

} // namespace
