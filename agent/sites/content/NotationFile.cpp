// The installed maker of notation stores.
#include "agent/sites/content/NotationFile.h"

#include "agent/sites/content/MessageFile.h"

#include <utility>

namespace {

NotationFile::Factory& InstalledFactory() {
    static NotationFile::Factory factory;
    return factory;
}

std::function<bool(const FileLocation&)>& InstalledOpenCheck() {
    static std::function<bool(const FileLocation&)> isOpen;
    return isOpen;
}

LegacyNotationConversions*& InstalledConversions() {
    static LegacyNotationConversions* conversions = nullptr;
    return conversions;
}

LegacyNotationConversions& Conversions() {
    if (!InstalledConversions()) throw NoNotationStore();
    return *InstalledConversions();
}

} // namespace

void NotationFile::SetFactory(Factory factory) {
    InstalledFactory() = std::move(factory);
}

void NotationFile::SetOpenCheck(std::function<bool(const FileLocation&)> isOpen) {
    InstalledOpenCheck() = std::move(isOpen);
}

bool NotationFile::IsOpen(const std::function<FileLocation()>& location) {
    return InstalledOpenCheck() && InstalledOpenCheck()(location());
}

std::unique_ptr<NotationFile> NotationFile::Make(MessageFile& file) {
    if (!InstalledFactory()) throw NoNotationStore();
    return InstalledFactory()(file);
}

void NotationFile::RestoreNotations(MessageFile& file, DataReceiver& checksum, std::uint32_t fileId,
                                    AdviceList& list) {
    file.GetNotationFile().RestoreNotations(checksum, fileId, list);
}

void NotationFile::TransformLegacyNotations(DataWriter& out, DataReader& in,
                                            std::uint32_t bufferType, bool clearBits,
                                            NotationFaults& faults) {
    Conversions().TransformLegacyNotations(out, in, bufferType, clearBits, faults);
}

void NotationFile::TransformFileNotations(sqlite3* db, DataReader& in, DataReceiver& fileChecksum,
                                          const UStringRef<UTF8>& siteName, std::uint32_t fileId,
                                          NotationFaults& faults) {
    Conversions().TransformFileNotations(db, in, fileChecksum, siteName, fileId, faults);
}

void NotationFile::TransformNotations(sqlite3* db, DataReceiver& fileChecksum,
                                      const UStringRef<UTF8>& siteName, std::uint32_t bufferType,
                                      std::uint32_t fileId, NotationFaults& faults) {
    Conversions().TransformNotations(db, fileChecksum, siteName, bufferType, fileId, faults);
}

void NotationFile::SetLegacyConversions(LegacyNotationConversions* conversions) {
    InstalledConversions() = conversions;
}

bool NotationFile::HasLegacyConversions() {
    return InstalledConversions() != nullptr;
}
