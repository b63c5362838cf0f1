// MergeAdvisoryReceiver: reads a content file again into the advice list while the notations of
// its previous version are carried over. Every message gets its entry at its body's start, with
// the few header fields that classify it; each leaf's kind of content (new-style or old-style
// analysis, analysis template, action whose first script part is a ridezevi action) is learnt
// on the way, and at the message's end the entry goes to AdviceTransferEnd with the notation
// holder, which finds the stored notation by the message's id.
//
//     NotationHolder holder(file);
//     MergeAdvisoryReceiver merge(holder, list, file);
//     list.ReadAdviceFile(merge);   // commits the holder when the whole file was read
#pragma once

#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/HeaderValueBuffer.h"
#include "agent/sites/notation/NotationStore.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/mime/IntegerMaker.h"

#include <cstdint>
#include <memory>

class NotationHolder;

// A merge reader met a message without a notation holder (no file was started).
class NoNotationHolder : public DebuggableException {};

class MergeAdvisoryReceiver : public AdviceListReceiver {
public:
    // Registers with `list` and starts `file`; the holder carries the stored notations.
    MergeAdvisoryReceiver(NotationHolder& holder, ContentAdviceList& list, MessageFile& file);
    ~MergeAdvisoryReceiver() override;

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t position) override;
    // Enters the message in the list. RequiredValueWouldOverflow for positions past 32 bits.
    LineReceiver& StartBody(std::uint64_t position) override;
    // Ends the entry and transfers its notation. RequiredValueWouldOverflow as above.
    void ReceiveEnd(std::uint64_t position) override;
    // Makes the transferred notations permanent; called once the whole file was read.
    void Commit() override;

protected:
    // For a reader that makes its own holder for each file.
    explicit MergeAdvisoryReceiver(ContentAdviceList& list);
    void UseHolder(NotationHolder* holder) { holder_ = holder; }

private:
    NotationHolder* holder_ = nullptr;
    HeaderValueBuffer dravinId_{32};
    HeaderValueBuffer urgent_{32};
    HeaderValueBuffer componentType_{32};
    HeaderValueBuffer minimumVersion_{32};
    HeaderValueBuffer includeApplicability_{32};
    IntegerMaker integer_;
    std::uint32_t offer_ = 0;
    std::uint32_t suppressReporting_ = 0;
    // The kind of the current leaf.
    bool newStyleAnalysis_ = false;
    bool oldStyleAnalysis_ = false;
    bool templateFirst_ = false;
    bool actionFirst_ = false;
    // Reads the parts of a multipart/related leaf, from its body's start to its end.
    std::unique_ptr<LeafContentFiller> leaf_;
};

// Reads `file` again into `list` through a merge reader: with an empty holder when its stored
// records are unusable (`fromScratch`), otherwise with a holder of its records, committed once
// the whole file was read. False (nothing committed) when a stop was requested; a file that
// cannot be read is MessageFileError, after its entries were dropped (Problematic) and its held
// records put back.
bool RereadThroughMerge(ContentAdviceList& list, MessageFile& file, bool fromScratch);

// What restoring stored notations reaches beyond the notation store: entries rebuilt in the
// advice list, and content files that changed or whose records are unusable read again through
// the merge reader.
class AdviceListRestoreTarget : public NotationRestoreTarget {
public:
    explicit AdviceListRestoreTarget(ContentAdviceList& list) : m_list(list) {}

    void RestoreAdvice(MessageFile& file, std::uint32_t index,
                       const PersistentMessageLocationData& data,
                       const InspectionFingerprint& fingerprint, std::uint64_t id, bool notAction,
                       bool clearAnalyzed) override;
    bool FileChanged(MessageFile& file) override;
    void RereadThroughMerge(MessageFile& file, bool fromScratch) override;

private:
    ContentAdviceList& m_list;
};
