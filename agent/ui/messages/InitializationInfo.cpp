// InitializationInfo: the base directory, the support files with the limit of one frame, and
// the look-ups of the well-known files.
#include "agent/ui/messages/InitializationInfo.h"

#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/UIFrames.h"
#include "files/operations/UnixTemporaryLocations.h"
#include "foundation/text/textops/TextComparison.h"

namespace {

UStringRef<UTF8> BytesAsText(const FileName& name) {
    const UStringRef<Binary8Bit> bytes = name.NameBinaryRef();
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

std::size_t DocumentLength(const InitializationInfo& info) {
    return ConvertToXML(info).SizeInUnits();
}

} // namespace

bool FileInFolderOrder::operator()(const std::pair<FileLocation, FileName>& a,
                                   const std::pair<FileLocation, FileName>& b) const {
    if (const int order = a.first.Compare(b.first); order != 0) return order < 0;
    return a.second.Compare(b.second) < 0;
}

bool NamesEqualIgnoringCase(const FileName& a, const FileName& b) {
    // The bytes, so that a name that is no valid text compares too instead of failing.
    return EqualIgnoringCase(BytesAsText(a), BytesAsText(b));
}

InitializationInfo::InitializationInfo(const SupportFileSet& files,
                                       const SupportFileInFolderSet& filesInFolders,
                                       const FileLocation& baseDirectory,
                                       const UStringRef<UTF8>& sessionName,
                                       const InitialUISettings& settings)
    : settings(settings) {
    if (baseDirectory.IsEmpty()) {
        this->baseDirectory = UISessionDefaultDirectory(sessionName);
    } else {
        CopiedUString<UTF8> child(U8("."));
        child += sessionName;
        this->baseDirectory = baseDirectory.Child(child);
    }
    // The base directory is part of the document whose length the files must fit in, so it is
    // set before them.
    LoadSupportFiles(files, filesInFolders);
}

void InitializationInfo::LoadSupportFiles(const SupportFileSet& files,
                                          const SupportFileInFolderSet& filesInFolders) {
    std::size_t length = DocumentLength(*this);
    for (const FileLocation& location : files)
        AddSupportFile(FileTransfer(location, location.Name(), FileName()), length);
    for (const auto& [location, folder] : filesInFolders)
        AddSupportFile(FileTransfer(location, location.Name(), folder), length);
}

void InitializationInfo::AddSupportFile(FileTransfer file, std::size_t& length) {
    // A support file's element reads the same in any document, so its length is the difference
    // it makes to a document that holds nothing else.
    InitializationInfo alone;
    const std::size_t empty = DocumentLength(alone);
    alone.supportFiles.push_back(std::move(file));
    const std::size_t element = DocumentLength(alone) - empty;
    if (length + element > cMaxUIFrameLength) {
        leftOut_.push_back(alone.supportFiles.back().name);
        return;
    }
    length += element;
    supportFiles.push_back(std::move(alone.supportFiles.back()));
}

const FileTransfer* InitializationInfo::FindTopLevel(const UStringRef<UTF8>& name) const {
    for (const FileTransfer& file : supportFiles) {
        if (!file.subfolder.IsEmpty()) continue;
        if (EqualIgnoringCase(BytesAsText(file.name), name)) return &file;
    }
    return nullptr;
}

const FileTransfer* InitializationInfo::BrandIcon() const {
    return FindTopLevel(U8(cBrandIcon));
}

const FileTransfer* InitializationInfo::BrandTranslation() const {
    return FindTopLevel(U8(cBrandTranslation));
}

const FileTransfer* InitializationInfo::NoSelectionPage() const {
    return FindTopLevel(U8(cNoSelectionPage));
}

const FileTransfer* InitializationInfo::Dashboard() const {
    return FindTopLevel(U8(cDashboard));
}

const FileTransfer* InitializationInfo::TechnicianPage() const {
    return FindTopLevel(U8(cTechnicianPage));
}

const FileTransfer*
InitializationInfo::GetLocalization(const UStringRef<UTF8>& prefix,
                                    const UStringRef<UTF8>& language,
                                    const UStringRef<UTF8>& fallbackLanguage) const {
    for (const UStringRef<UTF8>& wanted : {language, fallbackLanguage}) {
        if (wanted.IsEmpty()) continue;
        CopiedUString<UTF8> name(prefix);
        name += wanted;
        name += U8(cTranslateExtension);
        if (const FileTransfer* found = FindTopLevel(name)) return found;
    }
    return nullptr;
}

const FileTransfer*
InitializationInfo::LocalizedBrandTranslation(const UStringRef<UTF8>& language,
                                              const UStringRef<UTF8>& fallbackLanguage) const {
    return GetLocalization(U8(cBrandPrefix), language, fallbackLanguage);
}

const FileTransfer*
InitializationInfo::GeneralLocalization(const UStringRef<UTF8>& language,
                                        const UStringRef<UTF8>& fallbackLanguage) const {
    return GetLocalization(UStringRef<UTF8>(), language, fallbackLanguage);
}

void InitializationInfo::CopyPersistentData(const InitializationInfo& other) {
    baseDirectory = other.baseDirectory;
    settings = other.settings;
}
