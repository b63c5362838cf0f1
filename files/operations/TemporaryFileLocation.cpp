// The shared use count and the temporary file's life cycle.
#include "files/operations/TemporaryFileLocation.h"

#include "files/operations/UnixTemporaryLocations.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/UnixFileKinds.h"

ReferenceCounterPL::ReferenceCounterPL(const ReferenceCounterPL& other) {
    Share(other);
}

ReferenceCounterPL::~ReferenceCounterPL() {
    Release();
}

ReferenceCounterPL& ReferenceCounterPL::operator=(const ReferenceCounterPL& other) {
    if (this == &other) return *this;
    Release();
    Share(other);
    return *this;
}

void ReferenceCounterPL::Share(const ReferenceCounterPL& other) {
    if (!other.count_) other.count_ = new std::uint32_t(1);
    count_ = other.count_;
    ++*count_;
}

void ReferenceCounterPL::Release() noexcept {
    if (count_ && --*count_ == 0) delete count_;
    count_ = nullptr;
}

TemporaryFileLocation::TemporaryFileLocation() : location(CreateUniqueFileLocation()) {}

TemporaryFileLocation::TemporaryFileLocation(const FileLocation& folder)
    : location(CreateUniqueFileLocation(folder)) {}

TemporaryFileLocation& TemporaryFileLocation::operator=(const TemporaryFileLocation& other) {
    if (this == &other) return *this;
    if (IsLastHolder()) Delete();
    ReferenceCounterPL::operator=(other);
    location = other.location;
    return *this;
}

TemporaryFileLocation::~TemporaryFileLocation() {
    if (!IsLastHolder()) return;
    try {
        Delete();
    } catch (...) {
        // A destructor cannot report; the file stays in the temporary folder.
    }
}

void TemporaryFileLocation::Delete() const {
    if (location.IsEmpty()) return;
    if (UnixPlatform::IsRealDirectory(UnixPlatform::StatusOf(location)))
        ForceDeleteRecursive(location);
    else
        ForceNonexistence(location);
}
