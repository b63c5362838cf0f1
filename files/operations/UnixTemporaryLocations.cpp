// Unique names through mkostemp and mkdtemp, which pick the six characters and create the entry
// exclusively in one step, so that nothing can be planted at the name in between.
#include "files/operations/UnixTemporaryLocations.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace UnixPlatform {

namespace {

constexpr std::size_t templateLimit = 1024;

// The bytes of `folder`/`hint`XXXXXX as the system takes them.
std::string TemplateOf(const FileLocation& folder, const UStringRef<UTF8>& hint) {
    std::string path;
    if (folder.IsBinary()) {
        const UStringRef<Binary8Bit> bytes = folder.BinaryPathRef();
        path.assign(bytes.begin(), bytes.end());
    } else {
        path = EncodingCast<std::string>(ToLocal8Bit(folder.PathRef()).Ref());
    }
    path += '/';
    path += EncodingCast<std::string>(ToLocal8Bit(hint).Ref());
    path += "XXXXXX";
    return path;
}

FileLocation LocationOf(const FileLocation& folder, const std::string& made) {
    if (!folder.IsBinary()) return FileLocation(UnixPlatform::FileLocation(made.c_str()));
    const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(made.data());
    return FileLocation(
        UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + made.size())));
}

// `near` itself when it is a folder, else the folder that holds it ("." for a single relative
// component, which names no folder of its own).
FileLocation FolderFor(const FileLocation& near) {
    if (IsDirectoryThroughLinks(StatusOf(near))) return near;
    try {
        return near.Parent();
    } catch (const InvalidFileLocation&) {
        return FileLocation(U8("."));
    }
}

} // namespace

FileLocation TemporaryFileDirLocation() {
    static const FileLocation folder = [] {
        FileLocation made(U8("/var/tmp/"));
        CreateDirectoryTree(made);
        return made;
    }();
    return folder;
}

char* mkdtemp(char* templ) {
    return ::mkdtemp(templ);
}

FileLocation CreateUniqueFileOrDirLocation(const FileLocation& folder, const UStringRef<UTF8>& hint,
                                           CreateType::Value kind) {
    std::string made = TemplateOf(folder, hint);
    if (made.size() >= templateLimit || made.find('\0') != std::string::npos)
        throw CreateUniqueFileLocationFailed(0);
    if (kind == CreateType::file) {
        const int descriptor = ::mkostemp(made.data(), O_CLOEXEC);
        if (descriptor == -1) throw CreateUniqueFileLocationFailed(errno);
        ::close(descriptor);
    } else if (!UnixPlatform::mkdtemp(made.data())) {
        throw CreateUniqueFileLocationFailed(errno);
    }
    return LocationOf(folder, made);
}

FileLocation CreateUniqueFileLocation(const FileLocation& folder, const UStringRef<UTF8>& hint) {
    return CreateUniqueFileOrDirLocation(folder, hint, CreateType::file);
}

FileLocation CreateUniqueDirLocation(const FileLocation& folder, const UStringRef<UTF8>& hint) {
    return CreateUniqueFileOrDirLocation(folder, hint, CreateType::directory);
}

FileLocation CreateUniquePipeLocation(const FileLocation& near, const UStringRef<UTF8>& hint) {
    const FileLocation pipe = CreateUniqueFileLocation(FolderFor(near), hint);
    ForceNonexistence(pipe);
    CreateFifo(pipe, FileCreatingInfo{0666});
    return pipe;
}

} // namespace UnixPlatform

FileLocation TemporaryFileDirLocation() {
    return UnixPlatform::TemporaryFileDirLocation();
}

void InitializeTemporaryFileDirLocation() {
    UnixPlatform::CreateDirectoryTree(TemporaryFileDirLocation());
}

FileLocation UISessionDefaultDirectory(const UStringRef<UTF8>& name) {
    const FileLocation base = TemporaryFileDirLocation().Child(U8("ZEL/ClientUI"));
    if (name.IsEmpty()) return base;
    AutoUString<UTF8> path = MakeUString(base.PathRef());
    path += U8("/.");
    path += name;
    return FileLocation(path);
}

FileLocation CreateUniqueFileLocation(const FileLocation& folder, const UStringRef<UTF8>& hint) {
    folder.RequireNonEmpty();
    return UnixPlatform::CreateUniqueFileLocation(folder, hint);
}

FileLocation CreateUniqueDirLocation(const FileLocation& folder, const UStringRef<UTF8>& hint) {
    folder.RequireNonEmpty();
    return UnixPlatform::CreateUniqueDirLocation(folder, hint);
}

FileLocation CreateUniquePipeLocation(const FileLocation& near, const UStringRef<UTF8>& hint) {
    near.RequireNonEmpty();
    return UnixPlatform::CreateUniquePipeLocation(near, hint);
}

FileLocation CreateUniqueFileLocation(const UStringRef<UTF8>& hint) {
    InitializeTemporaryFileDirLocation();
    return CreateUniqueFileLocation(TemporaryFileDirLocation(), hint);
}

FileLocation CreateUniquePipeLocation(const UStringRef<UTF8>& hint) {
    InitializeTemporaryFileDirLocation();
    return CreateUniquePipeLocation(TemporaryFileDirLocation(), hint);
}

FileLocation CreateUniqueFileLocationWithHint(const FileLocation& near,
                                              const UStringRef<UTF8>& hint) {
    return CreateUniqueFileLocation(UnixPlatform::FolderFor(near), hint);
}

FileLocation LocationForTemporaryFile() {
    const FileLocation location = CreateUniqueFileLocation(TemporaryFileDirLocation(), U8("temp"));
    ForceNonexistence(location);
    return location;
}

FileLocation LocationForTemporaryFile(const FileLocation& near) {
    near.RequireNonEmpty();
    const FileLocation location = CreateUniqueFileLocationWithHint(near, U8("temp"));
    ForceNonexistence(location);
    return location;
}

bool MakeTemporaryFileLocation(FileLocation& out, const UStringRef<UTF8>& hint) {
    try {
        out = CreateUniqueFileLocation(hint.IsEmpty() ? U8("tarnel") : hint);
        return true;
    } catch (...) {
        return false;
    }
}
