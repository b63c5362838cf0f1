// MessageFileOwner: what a site is to its content files. The site holds the head of its chain of
// MessageFiles and its count of unprocessed files here; the content store tells it through the
// virtual operations when its files changed, when its unsaved state changed, and asks it whether
// it is marked for evaluation. The site object derives from it.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <cstdint>

class FileLocation;
class MessageFile;
class SiteMap;

class MessageFileOwner {
public:
    MessageFileOwner() = default;
    MessageFileOwner(const MessageFileOwner&) = delete;
    MessageFileOwner& operator=(const MessageFileOwner&) = delete;
    // The owner must have destroyed its files first (they unlink themselves).
    virtual ~MessageFileOwner() = default;

    MessageFile* FirstMessageFile() const { return m_firstMessageFile; }
    std::uint32_t UnprocessedCount() const { return m_unprocessedCount; }

    // The process-wide number of unprocessed files of sites marked for evaluation.
    static std::uint32_t UnprocessedSum() { return s_unprocessedSum; }
    // The owner's evaluation mark turns to `marked`: its unprocessed files move into the
    // process-wide sum (true) or out of it (false). Called once per change, before the owner
    // answers MarkedForEvaluation with the new value.
    void MoveUnprocessedForMark(bool marked) {
        if (marked)
            s_unprocessedSum += m_unprocessedCount;
        else
            s_unprocessedSum -= m_unprocessedCount;
    }

    // A file was side-lined or let back in.
    virtual void MessageFileChanged() = 0;
    // The site's state differs from what is saved (the site's m_changed).
    virtual void MarkChanged() = 0;
    // The site is marked for evaluation: its unprocessed files count in the process-wide sum.
    virtual bool MarkedForEvaluation() const = 0;
    // The unprocessed count changed: the site copies it into its site-map entry, where the
    // site inspectors read it.
    virtual void UnprocessedCountChanged(std::uint32_t count) = 0;
    // The site's entry in the site map, and the text of its locator URL.
    virtual const SiteMap* SiteMapEntry() const = 0;
    virtual UStringRef<UTF8> SiteLocatorText() const = 0;
    // The site carries actions (the action-site flag of its type), or is a custom site.
    virtual bool IsActionSite() const = 0;
    virtual bool IsCustomSite() const = 0;
    // The site's storage folder, where its content files keep their legacy notation files (the
    // default: an empty location).
    virtual FileLocation StorageFolder() const;
    // Drops the content file `file` of the site (the default deletes it, which unlinks it).
    virtual void DeleteMessageFile(MessageFile* file);

private:
    friend class MessageFile;

    MessageFile* m_firstMessageFile = nullptr;
    std::uint32_t m_unprocessedCount = 0;
    static inline std::uint32_t s_unprocessedSum = 0;
};
