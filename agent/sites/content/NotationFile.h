// NotationFile: the notation store of one content file, as the sites and the cache entries reach
// it: create, read and write the notation of one message of the file, keyed by the message's index
// within the file; restore the file's rows into the advice list and write them back when the site
// is saved; and the conversions of stored notations of older forms that the migration of site
// data runs. The store itself is installed by the agent (SetFactory, SetConversions); MessageFile
// makes its NotationFile through that factory on first use.
#pragma once

#include "agent/sites/notation/Notation.h"

#include "foundation/core/textview/UStringRef.h"

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>

class AdviceList;
class ChecksumReceiver;
class DataReader;
class DataReceiver;
class DataWriter;
class MessageFile;

// What the conversions of stored notations found; each flag is only ever set, never cleared.
struct NotationFaults {
    // A record holds a bad date.
    bool badDate = false;
    // A record's content does not fit its state (action fields of a record that is no action).
    bool content = false;
    // A 64-bit value does not fit 32 bits.
    bool overflow = false;
};

// The conversions of the notation store, as installed by the agent.
class NotationConversions {
public:
    virtual ~NotationConversions() = default;
    virtual void TransformLegacyNotations(DataWriter& out, DataReader& in, std::uint32_t bufferType,
                                          bool clearBits, NotationFaults& faults) = 0;
    virtual void TransformFileNotations(sqlite3* db, DataReader& in, ChecksumReceiver& fileReceiver,
                                        const UStringRef<UTF8>& siteName, std::uint32_t fileId,
                                        NotationFaults& faults) = 0;
    virtual void TransformNotations(sqlite3* db, ChecksumReceiver& fileReceiver,
                                    const UStringRef<UTF8>& siteName, std::uint32_t bufferType,
                                    std::uint32_t fileId, NotationFaults& faults) = 0;
};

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
    // notation record to `checksum`. The default throws NoNotationStore.
    virtual void RestoreNotations(DataReceiver& checksum, std::uint32_t fileId, AdviceList& list);
    // Writes the file's rows under `fileId` (with `dirtyOnly`, the changed notations) and sets
    // the file's notation check value. The default throws NoNotationStore.
    virtual void WriteNotations(std::uint32_t fileId, bool dirtyOnly);
    // The file's notations now live in the site database: the store closes and deletes the
    // file's legacy notation file. The default does nothing.
    virtual void SiteDataContainsNotations() {}

    // RestoreNotations of the store of `file`.
    static void RestoreNotations(MessageFile& file, DataReceiver& checksum, std::uint32_t fileId,
                                 AdviceList& list);

    // Installs the maker of every file's store (an empty function removes it).
    static void SetFactory(Factory factory);
    // A new store for `file`; NoNotationStore when none is installed.
    static std::unique_ptr<NotationFile> Make(MessageFile& file);

    // Installs the conversions (not owned; null removes them).
    static void SetConversions(NotationConversions* conversions);
    // The conversions below throw NoNotationStore when none are installed.
    //
    // Copies the notation section of a legacy content file: reads its u32 count and writes it,
    // then each record of the layout `bufferType` (0-4 older layouts, 6 the current one) in the
    // current file layout; with `clearBits` each record's state word keeps only the bits 0x7807.
    static void TransformLegacyNotations(DataWriter& out, DataReader& in, std::uint32_t bufferType,
                                         bool clearBits, NotationFaults& faults);
    // Reads a u32 count and that many records of the current file layout, inserts them as the
    // NOTATION_FILE rows 0, 1, ... of the file, and feeds the complement of their CRC (4 bytes)
    // to `fileReceiver`.
    static void TransformFileNotations(sqlite3* db, DataReader& in, ChecksumReceiver& fileReceiver,
                                       const UStringRef<UTF8>& siteName, std::uint32_t fileId,
                                       NotationFaults& faults);
    // Converts the file's NOTATION_FILE rows from `bufferType` (5 or 6) to the current record and
    // feeds the complement of their CRC (4 bytes) to `fileReceiver`.
    static void TransformNotations(sqlite3* db, ChecksumReceiver& fileReceiver,
                                   const UStringRef<UTF8>& siteName, std::uint32_t bufferType,
                                   std::uint32_t fileId, NotationFaults& faults);
};
