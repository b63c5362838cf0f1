// TemporaryFileLocation: a fresh, empty, uniquely named file that is deleted when the last of
// the objects naming it goes. Copies share the file and one use count:
//
//     TemporaryFileLocation body;                          // /var/tmp/tarnelAb3xYz, empty
//     FileWritingPath path(body.location, FileWritingPath::OpenExistingFileOrNewFile());
//     ...
//     // the file is deleted with the last copy of `body`
//
// ReferenceCounterPL is the shared use count. It is a plain integer: copies that share one count
// must stay on one thread.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>

class ReferenceCounterPL {
public:
    ReferenceCounterPL() noexcept = default;
    // Shares the other's count, giving it one first when it has none.
    ReferenceCounterPL(const ReferenceCounterPL& other);
    // Drops this object's share; the count is freed with its last share.
    virtual ~ReferenceCounterPL();
    ReferenceCounterPL& operator=(const ReferenceCounterPL& other);

    // Whether no other object shares this one's count.
    bool IsLastHolder() const noexcept { return !count_ || *count_ == 1; }

private:
    void Share(const ReferenceCounterPL& other);
    void Release() noexcept;

    // Null while the object has never been shared; set in a source when it is first copied.
    mutable std::uint32_t* count_ = nullptr;
};

class TemporaryFileLocation : public ReferenceCounterPL {
public:
    // Creates the file in the temporary folder ("tarnel" and six characters).
    TemporaryFileLocation();
    // Creates it in `folder`.
    explicit TemporaryFileLocation(const FileLocation& folder);
    TemporaryFileLocation(const TemporaryFileLocation& other) = default;
    // Deletes this object's file first when this was its last holder, then names the other's.
    TemporaryFileLocation& operator=(const TemporaryFileLocation& other);
    // Deletes the file when this is its last holder.
    ~TemporaryFileLocation() override;

    // Removes the file, or a folder tree put at its location, when something is there.
    void Delete() const;

    FileLocation location;
};
