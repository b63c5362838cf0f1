// filesystem_object: the relevance "filesystem object", a location with the status of what is
// there, read once when the value is made; and its kinds "file", "folder", "application" and
// "download storage folder", which share its layout. Lookups that find nothing, or something of
// another kind, have no value (NoSuchObject); a value never reads the status again.
//
// Also here: the lookups that other inspector families build on (by path, by name in a folder,
// by location), the type checks, and the error of a host without a storage folder.
#pragma once

#include "files/inspectors/objects/UnixFilesystemInfo.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/binary/BinaryString.h"
#include "relevance/types/binary/Encoding.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class folder;

// The host's storage context offers no storage folder.
class InspectorStorageContextError : public DebuggableException {};

class filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "filesystem object";

    // The object at a path (UTF-8 text or bytes), without the emptiness check: an empty path
    // finds nothing.
    explicit filesystem_object(const inspector_string& path);
    explicit filesystem_object(const binary_string& path);
    // The object of `name` inside `parent` (the child rule of locations; a binary folder or name
    // gives a binary child). An empty name has no value.
    filesystem_object(const folder& parent, const inspector_string& name);
    filesystem_object(const folder& parent, const binary_string& name);
    // The object at `location`, which must exist.
    explicit filesystem_object(const FileLocation& location);
    // The object at `location`; with `mustExist` false an absent object is a value too (kind 3).
    filesystem_object(bool mustExist, const FileLocation& location);
    // The object at `location`, which must exist, found as the entry `name` of the open folder
    // `folder` that holds it (a walk's or a listing's): its status is read relative to the
    // folder, so that a location longer than the system takes is no obstacle.
    filesystem_object(const FileLocation& location, int folder, const char* name);

    filesystem_object(const filesystem_object&) = default;
    filesystem_object& operator=(const filesystem_object&) = default;
    virtual ~filesystem_object();

    // NoSuchObject for an empty name or path.
    static void ValidateName(const inspector_string& name);
    static void ValidateName(const binary_string& name);
    // The location of a path, without the emptiness check.
    static FileLocation FromValidObjName(const inspector_string& path);
    static FileLocation FromValidObjName(const binary_string& path);
    // ValidateName, then FromValidObjName.
    static FileLocation OfWorld(const inspector_string& path);
    static FileLocation OfWorld(const binary_string& path);
    // The child location of `name` in the folder; NoSuchObject for an empty name.
    static FileLocation OfFolder(const folder& parent, const inspector_string& name);
    static FileLocation OfFolder(const folder& parent, const binary_string& name);

    // The size of a regular file (followed status); NoSuchObject for anything else.
    std::uint64_t FileSize() const;

    // Following links: a regular file (a folder) that the value may stand for as a "file" (a
    // "folder"). The file check passes anything when the value need not exist.
    bool PassesFileCheck() const;
    bool PassesFolderCheck() const;

    bool MustExist() const noexcept { return mustExist_; }
    const FileLocation& Location() const noexcept { return location_; }
    const UnixPlatform::FilesystemInfo& Info() const noexcept { return info_; }

private:
    bool mustExist_;
    FileLocation location_;
    UnixPlatform::FilesystemInfo info_;
};

class file : public filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "file";
    using filesystem_object::filesystem_object;
    // The same object and status, typed as a file (no check, no system call).
    explicit file(const filesystem_object& object) : filesystem_object(object) {}
};

class folder : public filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "folder";
    using filesystem_object::filesystem_object;
    // The same object and status, typed as a folder (no check, no system call).
    explicit folder(const filesystem_object& object) : filesystem_object(object) {}
};

class application : public file {
public:
    static constexpr const char* inspectorTypeName = "application";
    using file::file;
};

class download_storage_folder : public folder {
public:
    static constexpr const char* inspectorTypeName = "download storage folder";
    using folder::folder;
};

// The lookups of the phrases "file", "folder" and "application".
file FileOfWorld(const inspector_string& path);
file FileOfWorldBinaryName(const binary_string& path);
file FileOfFolder(const inspector_string& name, Of, const folder& parent);
file FileOfFolderBinaryName(const binary_string& name, Of, const folder& parent);
file FileOfEncoding(const inspector_string& path, Of, const encoding& textEncoding);
file FileOfEncodingBinaryName(const binary_string& path, Of, const encoding& textEncoding);
folder FolderOfWorld(const inspector_string& path);
folder FolderOfWorldBinaryName(const binary_string& path);
folder FolderOfFolder(const inspector_string& name, Of, const folder& parent);
folder FolderOfFolderBinaryName(const binary_string& name, Of, const folder& parent);
folder FolderOfEncoding(const inspector_string& path, Of, const encoding& textEncoding);
folder FolderOfEncodingBinaryName(const binary_string& path, Of, const encoding& textEncoding);
application ApplicationOfWorld(const inspector_string& path);
application ApplicationOfWorldBinaryName(const binary_string& path);
application ApplicationOfFolder(const inspector_string& name, Of, const folder& parent);
application ApplicationOfFolderBinaryName(const binary_string& name, Of, const folder& parent);
// The folder of the name in the folder (FolderOfFolder).
folder folder_of(const inspector_string& name, Of, const folder& parent);
// "root folder" and "system folder": the folder "/".
folder rootfolder_of_world();
// The "__Download" folder inside the host's storage folder: NoInspectorContext without a
// storage context, InspectorStorageContextError when it has no storage folder, NoSuchObject
// when the download folder is not there.
download_storage_folder DownloadStorageFolderOfWorld();

// The properties every filesystem object answers.
inspector_string Name(Of, const filesystem_object& object);
binary_string BinaryName(Of, const filesystem_object& object);
inspector_string Path(Of, const filesystem_object& object);
binary_string BinaryPath(Of, const filesystem_object& object);
// A fresh lookup of the folder holding the object: NoSuchObject at the root or when that folder
// is gone; InvalidFileLocation for a relative path without '/'.
folder ParentFolder(Of, const filesystem_object& object);
inspector_string Location(Of, const filesystem_object& object);
binary_string BinaryLocation(Of, const filesystem_object& object);
// The cast "string": the pathname.
inspector_string AsString(const filesystem_object& object);
integer size_of_file(Of, const file& value);
// The sizes of the regular files below the folder, sub-folders included.
integer totalSize_of(Of, const download_storage_folder& value);

// A new location of `name` inside `base`, owned by the caller: the location maker that the
// host's storage context operations are handed.
FileLocation* InspectorFileLocation(const FileLocation& base, const UStringRef<UTF8>& name);

// The fingerprint of "file" and "application" values: their status record's.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const file& value);
