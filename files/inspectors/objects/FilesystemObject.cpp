// Filesystem objects: building the location, reading the status, the type checks, the lookups
// of files, folders and applications, and the name and path properties.
#include "files/inspectors/objects/FilesystemObject.h"

#include "files/storage/ReservedNames.h"
#include "foundation/io/filelocation/FileLocationErrors.h"
#include "foundation/io/fileutil/DiskUsage.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <sys/stat.h>

#include <limits>

namespace {

UStringRef<UTF8> TextOf(const inspector_string& text) {
    return text.Text();
}

UStringRef<Binary8Bit> BytesOf(const binary_string& bytes) {
    return bytes.Bytes();
}

bool IsEmpty(const inspector_string& text) {
    return text.Text().IsEmpty();
}

bool IsEmpty(const binary_string& bytes) {
    return bytes.Length() == 0;
}

FileLocation LocationOfPath(const inspector_string& path) {
    return FileLocation(TextOf(path));
}

FileLocation LocationOfPath(const binary_string& path) {
    return FileLocation(UnixPlatform::FileLocation(BytesOf(path)));
}

FileLocation ChildOf(const FileLocation& parent, const inspector_string& name) {
    return FileLocation(UnixPlatform::FileLocation(parent, TextOf(name)));
}

FileLocation ChildOf(const FileLocation& parent, const binary_string& name) {
    return FileLocation(UnixPlatform::FileLocation(parent, BytesOf(name)));
}

mode_t TypeBits(const filesystem_object& object) {
    return object.Info().Stats().targetStatus.st_mode & S_IFMT;
}

bool Dangles(const filesystem_object& object) {
    return object.Info().State() == FileStats::danglingLink;
}

template <class T>
T FileChecked(T value) {
    if (!value.PassesFileCheck()) throw NoSuchObject();
    return value;
}

template <class T>
T FolderChecked(T value) {
    if (!value.PassesFolderCheck()) throw NoSuchObject();
    return value;
}

FileLocation WithEncoding(FileLocation location, const encoding& textEncoding) {
    location.SetEncoding(textEncoding.Value());
    return location;
}

inspector_string StringOfText(UStringRef<UTF8> text) {
    return AsPlainInspectorString(ConstData(text.begin(), text.end()));
}

} // namespace

filesystem_object::filesystem_object(const inspector_string& path)
    : filesystem_object(true, FromValidObjName(path)) {}

filesystem_object::filesystem_object(const binary_string& path)
    : filesystem_object(true, FromValidObjName(path)) {}

filesystem_object::filesystem_object(const folder& parent, const inspector_string& name)
    : filesystem_object(true, OfFolder(parent, name)) {}

filesystem_object::filesystem_object(const folder& parent, const binary_string& name)
    : filesystem_object(true, OfFolder(parent, name)) {}

filesystem_object::filesystem_object(const FileLocation& location)
    : filesystem_object(true, location) {}

filesystem_object::filesystem_object(bool mustExist, const FileLocation& location)
    : mustExist_(mustExist), location_(location), info_(location) {
    info_.init(mustExist, false);
}

filesystem_object::filesystem_object(const FileLocation& location, int folder, const char* name)
    : mustExist_(true), location_(location), info_(location) {
    info_.init(true, false, folder, name);
}

filesystem_object::~filesystem_object() = default;

void filesystem_object::ValidateName(const inspector_string& name) {
    if (IsEmpty(name)) throw NoSuchObject();
}

void filesystem_object::ValidateName(const binary_string& name) {
    if (IsEmpty(name)) throw NoSuchObject();
}

FileLocation filesystem_object::FromValidObjName(const inspector_string& path) {
    return LocationOfPath(path);
}

FileLocation filesystem_object::FromValidObjName(const binary_string& path) {
    return LocationOfPath(path);
}

FileLocation filesystem_object::OfWorld(const inspector_string& path) {
    ValidateName(path);
    return FromValidObjName(path);
}

FileLocation filesystem_object::OfWorld(const binary_string& path) {
    ValidateName(path);
    return FromValidObjName(path);
}

FileLocation filesystem_object::OfFolder(const folder& parent, const inspector_string& name) {
    ValidateName(name);
    return ChildOf(parent.Location(), name);
}

FileLocation filesystem_object::OfFolder(const folder& parent, const binary_string& name) {
    ValidateName(name);
    return ChildOf(parent.Location(), name);
}

std::uint64_t filesystem_object::FileSize() const {
    if (Dangles(*this) || TypeBits(*this) != S_IFREG) throw NoSuchObject();
    return static_cast<std::uint64_t>(info_.Stats().targetStatus.st_size);
}

bool filesystem_object::PassesFileCheck() const {
    return !mustExist_ || (!Dangles(*this) && TypeBits(*this) == S_IFREG);
}

bool filesystem_object::PassesFolderCheck() const {
    return !Dangles(*this) && TypeBits(*this) == S_IFDIR;
}

file FileOfWorld(const inspector_string& path) {
    return FileChecked(file(filesystem_object::OfWorld(path)));
}

file FileOfWorldBinaryName(const binary_string& path) {
    return FileChecked(file(filesystem_object::OfWorld(path)));
}

file FileOfFolder(const inspector_string& name, Of, const folder& parent) {
    return FileChecked(file(parent, name));
}

file FileOfFolderBinaryName(const binary_string& name, Of, const folder& parent) {
    return FileChecked(file(parent, name));
}

file FileOfEncoding(const inspector_string& path, Of, const encoding& textEncoding) {
    return FileChecked(file(WithEncoding(LocationOfPath(path), textEncoding)));
}

file FileOfEncodingBinaryName(const binary_string& path, Of, const encoding& textEncoding) {
    return FileChecked(file(WithEncoding(LocationOfPath(path), textEncoding)));
}

folder FolderOfWorld(const inspector_string& path) {
    return FolderChecked(folder(filesystem_object::OfWorld(path)));
}

folder FolderOfWorldBinaryName(const binary_string& path) {
    return FolderChecked(folder(filesystem_object::OfWorld(path)));
}

folder FolderOfFolder(const inspector_string& name, Of, const folder& parent) {
    return FolderChecked(folder(parent, name));
}

folder FolderOfFolderBinaryName(const binary_string& name, Of, const folder& parent) {
    return FolderChecked(folder(parent, name));
}

folder FolderOfEncoding(const inspector_string& path, Of, const encoding& textEncoding) {
    return FolderChecked(folder(WithEncoding(LocationOfPath(path), textEncoding)));
}

folder FolderOfEncodingBinaryName(const binary_string& path, Of, const encoding& textEncoding) {
    return FolderChecked(folder(WithEncoding(LocationOfPath(path), textEncoding)));
}

application ApplicationOfWorld(const inspector_string& path) {
    return FileChecked(application(filesystem_object::OfWorld(path)));
}

application ApplicationOfWorldBinaryName(const binary_string& path) {
    return FileChecked(application(filesystem_object::OfWorld(path)));
}

application ApplicationOfFolder(const inspector_string& name, Of, const folder& parent) {
    return FileChecked(application(parent, name));
}

application ApplicationOfFolderBinaryName(const binary_string& name, Of, const folder& parent) {
    return FileChecked(application(parent, name));
}

folder folder_of(const inspector_string& name, Of, const folder& parent) {
    return FolderOfFolder(name, Of{}, parent);
}

folder rootfolder_of_world() {
    static const inspector_string root = AsPlainInspectorString(ConstData("/"));
    return FolderOfWorld(root);
}

download_storage_folder DownloadStorageFolderOfWorld() {
    const auto* storage =
        dynamic_cast<const InspectorStorageContext*>(Get_Generic_Inspector_Context());
    if (storage == nullptr) throw NoInspectorContext();
    if (storage->GetStorageLocation == nullptr) throw InspectorStorageContextError();
    const FileLocation downloads =
        storage->GetStorageLocation().Child(cRESERVED_DIRECTORY_DOWNLOAD);
    return FolderChecked(download_storage_folder(downloads));
}

inspector_string Name(Of, const filesystem_object& object) {
    return object.Info().Name();
}

binary_string BinaryName(Of, const filesystem_object& object) {
    return object.Info().BinaryName();
}

inspector_string Path(Of, const filesystem_object& object) {
    return StringOfText(object.Info().Location().PathRef());
}

binary_string BinaryPath(Of, const filesystem_object& object) {
    return binary_string(object.Info().Location().BinaryPathRef());
}

folder ParentFolder(Of, const filesystem_object& object) {
    const FileLocation& location = object.Info().Location();
    if (location.IsRoot()) throw NoSuchObject();
    return FolderChecked(folder(location.Parent()));
}

inspector_string Location(Of, const filesystem_object& object) {
    return Path(Of{}, ParentFolder(Of{}, object));
}

binary_string BinaryLocation(Of, const filesystem_object& object) {
    return BinaryPath(Of{}, ParentFolder(Of{}, object));
}

inspector_string AsString(const filesystem_object& object) {
    return Path(Of{}, object);
}

integer size_of_file(Of, const file& value) {
    if (Dangles(value)) throw NoSuchObject();
    return integer_of(static_cast<std::uint64_t>(value.Info().Stats().targetStatus.st_size));
}

integer totalSize_of(Of, const download_storage_folder& value) {
    return integer_of(DiskUsageRecursive(value.Location()));
}

FileLocation* InspectorFileLocation(const FileLocation& base, const UStringRef<UTF8>& name) {
    return new FileLocation(base.Child(name));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const file& value) {
    return fingerprinter << value.Info();
}
