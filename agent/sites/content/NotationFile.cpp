// The installed maker of notation stores.
#include "agent/sites/content/NotationFile.h"

#include "agent/sites/content/MessageFile.h"

#include <utility>

namespace {

NotationConversions*& InstalledConversions() {
    static NotationConversions* conversions = nullptr;
    return conversions;
}

NotationConversions& Conversions() {
    if (!InstalledConversions()) throw NoNotationStore();
    return *InstalledConversions();
}

NotationFile::Factory& InstalledFactory() {
    static NotationFile::Factory factory;
    return factory;
}

} // namespace

void NotationFile::SetFactory(Factory factory) {
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<NotationFile> NotationFile::Make(MessageFile& file) {
    if (!InstalledFactory()) throw NoNotationStore();
    return InstalledFactory()(file);
}

void NotationFile::SetConversions(NotationConversions* conversions) {
    InstalledConversions() = conversions;
}

void NotationFile::TransformLegacyNotations(DataWriter& out, DataReader& in,
                                            std::uint32_t bufferType, bool clearBits,
                                            NotationFaults& faults) {
    Conversions().TransformLegacyNotations(out, in, bufferType, clearBits, faults);
}

void NotationFile::TransformFileNotations(sqlite3* db, DataReader& in,
                                          ChecksumReceiver& fileReceiver,
                                          const UStringRef<UTF8>& siteName, std::uint32_t fileId,
                                          NotationFaults& faults) {
    Conversions().TransformFileNotations(db, in, fileReceiver, siteName, fileId, faults);
}

void NotationFile::TransformNotations(sqlite3* db, ChecksumReceiver& fileReceiver,
                                      const UStringRef<UTF8>& siteName, std::uint32_t bufferType,
                                      std::uint32_t fileId, NotationFaults& faults) {
    Conversions().TransformNotations(db, fileReceiver, siteName, bufferType, fileId, faults);
}

void NotationFile::RestoreNotations(DataReceiver&, std::uint32_t, AdviceList&) {
    throw NoNotationStore();
}

void NotationFile::WriteNotations(std::uint32_t, bool) {
    throw NoNotationStore();
}

void NotationFile::RestoreNotations(MessageFile& file, DataReceiver& checksum, std::uint32_t fileId,
                                    AdviceList& list) {
    file.GetNotationFile().RestoreNotations(checksum, fileId, list);
}
