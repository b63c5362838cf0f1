// The archive folders and their reserved names.
#include "agent/reports/archive/ArchiveFolders.h"

#include "files/storage/ClientFileRetryLog.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/text/textops/TextComparison.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr std::uint32_t privateFolderMode = 0700;

} // namespace

void ForcePrivateDirectory(const FileLocation& location) {
    UnixPlatform::ForceDirectoryExistence(location,
                                          UnixPlatform::DirectoryCreatingInfo{privateFolderMode});
    const auto path = location.LibPath();
    if (::chmod(reinterpret_cast<const char*>(path.begin()), privateFolderMode) != 0) {
        ThrowFileError(location, errno);
    }
}

void ArchiveFolders::CreateDirectories() const {
    UnixPlatform::CreateDirectoryTree(archive.Parent());
    ForcePrivateDirectory(archive);
    ForcePrivateDirectory(last);
    ForcePrivateDirectory(next);
}

void ArchiveFolders::CleanNextArchive() const {
    EmptyFolder(next);
}

void ArchiveFolders::CleanArchive() const {
    EmptyFolder(last);
    EmptyFolder(next);
}

ArchiveFolders CreateArchiveFileLocations(const FileLocation& globalFolder) {
    ArchiveFolders folders;
    folders.archive = globalFolder.Child(U8("Archive"));
    folders.last = folders.archive.Child(U8("Last"));
    folders.next = folders.archive.Child(U8("Next"));
    folders.lastIndex = folders.last.Child(U8("Index.txt"));
    folders.nextIndex = folders.next.Child(U8("Index.txt"));
    folders.nextIndexTmp = folders.next.Child(U8("Index.tmp"));
    folders.nextArchive = folders.next.Child(U8("Archive.dat"));
    folders.CreateDirectories();
    return folders;
}

void EmptyFolder(const FileLocation& folder) {
    for (FileLoop loop(folder, U8(""), false); loop.Unfinished(); ++loop) {
        if (!loop->IsFile()) continue;
        ForceNonexistenceWithRetry(loop->Location(), ClientFileRetryLog::The());
    }
}

bool HoldsEntry(const FileLocation& location, bool folder) {
    UnixPlatform::FileItem item;
    if (item.Lookup(location) != 0) return false;
    return folder ? item.IsDirectory() : item.IsFile();
}

bool ArchivedReservedName(const UStringRef<UTF8>& name) {
    if (name.SizeInUnits() > 0 && *name.begin() == '_') return true;
    for (const auto reserved : {U8("Index.txt"), U8("Archive.dat"), U8("Index.tmp")}) {
        if (EqualIgnoringCase(name, reserved)) return true;
    }
    return false;
}
