// NotationFile: the notation store of one content file, as the sites and the cache entries reach
// it: create, read and write the notation of one message of the file, keyed by the message's index
// within the file; restore the file's rows into the advice list and write them back when the site
// is saved. The store itself is installed by the agent (SetFactory); MessageFile makes its
// NotationFile through that factory on first use.
//
// The conversions of older stored notation forms, which the migration of legacy site data runs,
// are a service of the same store, installed apart (SetLegacyConversions) since they work on a
// file id rather than a content file.
#pragma once

#include "agent/sites/notation/Notation.h"

#include "foundation/core/textview/UStringRef.h"

#include <cstdint>
#include <functional>
#include <memory>

class AdviceList;
class DataReader;
class DataReceiver;
class DataWriter;
class FileLocation;
class MessageFile;
struct sqlite3;

// What validating converted notation records found; a conversion sets a flag, never clears one.
struct NotationFaults {
    // A record holds a bad date (Site::IsBadDate).
    bool badDate = false;
    // A record whose state lacks bit 0x10 has non-zero action counters or fields.
    bool stateFields = false;
    // A record's 64-bit value exceeds 0xFFFFFFFF.
    bool largeValue = false;
};

class LegacyNotationConversions;

// No notation store is installed, so a content file cannot reach its notations.
class NoNotationStore : public DebuggableException {};

class NotationFile {
public:
    using Factory = std::function<std::unique_ptr<NotationFile>(MessageFile&)>;

    virtual ~NotationFile() = default;

    // Makes room for the notation of message `index`; nothing is written yet.
    virtual void New(Notation& notation, std::uint32_t index) = 0;
    // Reads the stored notation of message `index` into `notation`.
    virtual void Read(Notation& notation, std::uint32_t index) = 0;
    // Stores `notation` as that of message `index`.
    virtual void Write(const Notation& notation, std::uint32_t index) = 0;

    // Reads the file's rows (file id `fileId`) of the site database into `list`, feeding every
    // notation record to `checksum`; NoNotationStore from a store without a site database.
    virtual void RestoreNotations(DataReceiver& checksum, std::uint32_t fileId,
                                  AdviceList& list) = 0;
    // Writes the file's rows under `fileId` (with `dirtyOnly`, the changed notations) and sets
    // the file's notation check value; NoNotationStore from a store without a site database.
    virtual void WriteNotations(std::uint32_t fileId, bool dirtyOnly) = 0;
    // The file's notations now live in the site database: the store closes and deletes the
    // file's legacy notation file.
    virtual void SiteDataContainsNotations() = 0;
    // The content file goes: the store is closed for good and its legacy notation file deleted
    // from disk.
    virtual void DeleteOnDisk() = 0;

    // RestoreNotations of the store of `file`.
    static void RestoreNotations(MessageFile& file, DataReceiver& checksum, std::uint32_t fileId,
                                 AdviceList& list);

    // The conversions of older notation forms (LegacyNotationConversions), through the installed
    // service; NoNotationStore when none is installed.
    static void TransformLegacyNotations(DataWriter& out, DataReader& in, std::uint32_t bufferType,
                                         bool clearBits, NotationFaults& faults);
    static void TransformFileNotations(sqlite3* db, DataReader& in, DataReceiver& fileChecksum,
                                       const UStringRef<UTF8>& siteName, std::uint32_t fileId,
                                       NotationFaults& faults);
    static void TransformNotations(sqlite3* db, DataReceiver& fileChecksum,
                                   const UStringRef<UTF8>& siteName, std::uint32_t bufferType,
                                   std::uint32_t fileId, NotationFaults& faults);
    // Installs the conversions (not owned; null removes them).
    static void SetLegacyConversions(LegacyNotationConversions* conversions);
    static bool HasLegacyConversions();

    // Installs the maker of every file's store (an empty function removes it).
    static void SetFactory(Factory factory);
    // A new store for `file`; NoNotationStore when none is installed.
    static std::unique_ptr<NotationFile> Make(MessageFile& file);
    // Installs the question whether a store is open for a notation file location (an empty
    // function: none is).
    static void SetOpenCheck(std::function<bool(const FileLocation&)> isOpen);
    // A store of the installed kind is open for the notation file at `location` (computed only
    // when a check is installed).
    static bool IsOpen(const std::function<FileLocation()>& location);
};

// The conversions of stored notations from older forms into the current 96-byte file record.
class LegacyNotationConversions {
public:
    virtual ~LegacyNotationConversions() = default;

    // Reads the u32 count of a legacy notation section from `in` and writes it to `out`, then
    // each record converted from the layout of `bufferType` (0-4: older layouts; 6: the file
    // layout already); with `clearBits` each record's state word keeps only the bits of 0x7807.
    virtual void TransformLegacyNotations(DataWriter& out, DataReader& in, std::uint32_t bufferType,
                                          bool clearBits, NotationFaults& faults) = 0;
    // Reads a u32 count and that many file records from `in` and inserts them as the rows of
    // file `fileId` of the site, sequence numbers from 0; feeds the complement of their CRC as 4
    // bytes to `fileChecksum`.
    virtual void TransformFileNotations(sqlite3* db, DataReader& in, DataReceiver& fileChecksum,
                                        const UStringRef<UTF8>& siteName, std::uint32_t fileId,
                                        NotationFaults& faults) = 0;
    // Rewrites the rows of file `fileId` of the site in the current form (rows of type 5 are
    // converted, type 6 kept); feeds the complement of their CRC as 4 bytes to `fileChecksum`.
    virtual void TransformNotations(sqlite3* db, DataReceiver& fileChecksum,
                                    const UStringRef<UTF8>& siteName, std::uint32_t bufferType,
                                    std::uint32_t fileId, NotationFaults& faults) = 0;
};
