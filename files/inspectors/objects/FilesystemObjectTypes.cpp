// The relevance vocabulary of filesystem objects: the five types, the cast to "string", the name
// and path properties, and the phrases that find files, folders and applications. Registered at
// static initialisation, in this order, and withdrawn at exit in the reverse order.
#include "files/inspectors/objects/FilesystemObject.h"

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"

namespace {

using FC = FingerprintingChoice;

// The registered types form a tree: file and folder stand under this one, application under file
// and the download folder under folder. Only file and application are registered as fingerprinted.
const Type<filesystem_object, FC::notFingerprinted> filesystemObjectType;
const DerivedType<file, filesystem_object, FC::fingerprinted> fileType;
// Registered before its parent "folder": the registry links parents by name afterwards.
const DerivedType<download_storage_folder, folder, FC::notFingerprinted> downloadFolderType;
const DerivedType<folder, filesystem_object, FC::notFingerprinted> folderType;
// Derived from file rather than from the root type, so the registry sees an application as a kind
// of file.
const DerivedType<application, file, FC::fingerprinted> applicationType;

const Cast<filesystem_object, inspector_string> asString("string", &AsString,
                                                         DependsOnlyOnParameters);

const Prop name("name", "names", &Name);
const Prop binaryName("binary name", "binary names", &BinaryName);
const Prop pathname("pathname", "pathnames", &Path);
const Prop binaryPathname("binary pathname", "binary pathnames", &BinaryPath);
const Prop location("location", "locations", &Location);
const Prop binaryLocation("binary location", "binary locations", &BinaryLocation);
const Prop parentFolder("parent folder", "parent folders", &ParentFolder);

// One phrase carries several registrations, told apart by the signature of the function: the name
// is text or binary, and the object is the world, a folder or an encoding. A new form therefore
// needs a signature of its own.
const Prop fileOfWorld("file", "files", &FileOfWorld);
const Prop fileOfWorldBinary("file", "files", &FileOfWorldBinaryName);
const Prop fileOfFolder("file", "files", &FileOfFolder);
const Prop fileOfFolderBinary("file", "files", &FileOfFolderBinaryName);
const Prop fileOfEncoding("file", "files", &FileOfEncoding);
const Prop fileOfEncodingBinary("file", "files", &FileOfEncodingBinaryName);
// The folder phrases mirror the file phrases above form for form; a change to one set usually has
// a counterpart in the other.
const Prop folderOfWorld("folder", "folders", &FolderOfWorld);
const Prop folderOfWorldBinary("folder", "folders", &FolderOfWorldBinaryName);
const Prop folderOfFolder("folder", "folders", &FolderOfFolder);
const Prop folderOfFolderBinary("folder", "folders", &FolderOfFolderBinaryName);
const Prop folderOfEncoding("folder", "folders", &FolderOfEncoding);
const Prop folderOfEncodingBinary("folder", "folders", &FolderOfEncodingBinaryName);
// Applications come in the world and folder forms only; there is no form that takes an encoding.
const Prop applicationOfWorld("application", "applications", &ApplicationOfWorld);
const Prop applicationOfWorldBinary("application", "applications", &ApplicationOfWorldBinaryName);
const Prop applicationOfFolder("application", "applications", &ApplicationOfFolder);
const Prop applicationOfFolderBinary("application", "applications", &ApplicationOfFolderBinaryName);

// "root folder" and "system folder" share one function, so the two phrases give the same answer,
// and a change to that function changes both.
const Prop rootFolder("root folder", "root folders", &rootfolder_of_world);
const Prop systemFolder("system folder", "system folders", &rootfolder_of_world);
const Prop downloadStorageFolder("download storage folder", "download storage folders",
                                 &DownloadStorageFolderOfWorld);
// "total size" and "size" rest on different functions, and only "size" is marked
// DependsOnlyOnParameters.
const Prop totalSize("total size", "total sizes", &totalSize_of);
const Prop size("size", "sizes", &size_of_file, DependsOnlyOnParameters);

} // namespace
