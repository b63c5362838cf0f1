// The package database value and its fingerprint.
#include "relevance/inspectors/svr4/PackageValues.h"

#include "relevance/engine/registry/NoSuchObject.h"

// Refreshing and reading are kept apart: only this constructor runs the builder, and every other
// method reads the share of the generation it stored. A count and an index taken from one
// packagedb thus agree even when the cache is rebuilt in between. The throw on null lets the
// accessors dereference without a check.
packagedb::packagedb() {
    const PackageCacheBuilder builder;
    generation = builder.Generation();
    if (!generation) throw NoSuchObject();
}

std::uint32_t packagedb::GetCount() const {
    return static_cast<std::uint32_t>(generation->packages.size());
}

packageinfo packagedb::GetElement(std::uint32_t index) const {
    if (index >= generation->packages.size()) throw NoSuchObject();
    // The element takes its own share of the generation, which keeps the record behind its pointer
    // alive.
    return packageinfo(generation, *generation->packages[index]);
}

std::string_view packagedb::GetPackageDir() const {
    return generation->packageDir;
}

const std::vector<std::string_view>& packagedb::GetPatchIdArray() const {
    return generation->patchIds;
}

std::uint32_t packagedb::GetPatchIdCount() const {
    return static_cast<std::uint32_t>(generation->patchIds.size());
}

std::string_view packagedb::GetPatchId(std::uint32_t index) const {
    if (index >= generation->patchIds.size()) throw NoSuchObject();
    return generation->patchIds[index];
}

std::uint32_t packagedb::GetPackageDirChangeTime() const {
    return generation->changeTime;
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const packagedb& db) {
    const std::string_view directory = db.GetPackageDir();
    Fingerprint_Byte_Range(&fingerprinter, directory.data(), directory.data() + directory.size());
    const std::uint32_t changeTime = db.GetPackageDirChangeTime();
    // The pointer arithmetic counts whole integers, so the range covers four bytes in the
    // machine's byte order.
    Fingerprint_Byte_Range(&fingerprinter, &changeTime, &changeTime + 1);
    return fingerprinter;
}
