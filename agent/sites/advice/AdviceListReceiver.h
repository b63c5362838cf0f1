// AdviceListReceiver: the base of the content readers that work with the advice list. While it
// walks a content file it numbers every message with its advice index and keeps the index of the
// enclosing (parent) message, so that a subclass can ask for the parent's state at any point. It
// is registered with the list from construction to destruction and follows the index shifts the
// list tells it of.
//
// AdviceMaker feeds a whole file's bytes, in pieces of any size, into any DigestReceiver.
// ActionExistsReceiver answers whether a file holds a leaf message with a given content id.
#pragma once

#include "agent/sites/content/DigestReceiver.h"
#include "agent/sites/content/SideLinedState.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>

class ContentAdviceList;
class InspectorContext;
class MessageFile;

// One of a receiver's advice indices lay in a removed range: its own file was removed.
class InvalidIndex : public DebuggableException {};

class AdviceListReceiver : public DigestReceiver {
public:
    explicit AdviceListReceiver(ContentAdviceList& list);
    // Registers, then selects `file` (through StartFile).
    AdviceListReceiver(ContentAdviceList& list, MessageFile& file);
    ~AdviceListReceiver() override;

    // Positions the receiver at its file's first advice index.
    void Reset() override;
    void Start(std::uint64_t position) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

    // Selects the file to read next.
    virtual void StartFile(MessageFile& file) { m_file = &file; }
    // optional: a reader that keeps no state per file has nothing to close when its file ends
    virtual void EndFile() {}
    // From now until the next Reset, index shifts are ignored.
    virtual void ReleaseAll() { m_released = true; }
    // optional: only a reader that stages changes (the merge) has any to commit; others write as
    // they read
    virtual void Commit() {}
    // optional: only a reader that evaluates (the background receiver) holds inspector caches to
    // clear
    virtual void ClearCaches(bool) {}
    // optional: only the background receiver decides eligibility; a reader that evaluates nothing
    // makes no file eligible
    virtual bool GetEligible() const { return false; }
    // optional: only the background receiver has evaluation shortcuts to prepare; other readers
    // evaluate nothing
    virtual void PrepareForOptimizations() {}

    // The file being read; it must have been selected.
    MessageFile& File() const { return *m_file; }
    bool HasFile() const { return m_file != nullptr; }
    ContentAdviceList& List() const { return m_list; }
    std::uint32_t AdviceListIndex() const { return m_currentIndex; }
    std::uint32_t ParentAdviceListIndex() const { return m_parentIndex; }
    std::uint32_t ContainerIndex() const { return m_containerIndex; }
    std::uint32_t BaseIndex() const { return m_baseIndex; }
    std::uint32_t MessageCount() const { return m_messageCount; }
    bool Released() const { return m_released; }

    // The parent's relevant flag; true for a message without a parent.
    bool ParentIsRelevant() const;
    // The parent's multi-action-group and action-content-70 flags; both false without a parent.
    void GetParentAttributes(bool& multiActionGroup, bool& actionContent70) const;

    // The advice indices [first, end) were removed: indices behind the range move down by its
    // length; an index inside it throws InvalidIndex. Nothing once released.
    void AdjustIndices(std::uint32_t first, std::uint32_t end, bool adjust);

    // Leading decimal digits up to the first non-digit; a value above 255 gives 0.
    static std::uint8_t ConstDataToUint8(ConstData text);
    // Spaces are skipped; any other non-digit, or a value above 32 bits, gives 0.
    static std::uint32_t ConstDataToUint32(ConstData text);
    // The floor of t / p for a positive p, in whole units of p.
    static std::int64_t tfloor(const TimeInterval& t, const TimeInterval& p);

    // The clock of background evaluation, running from the start of the process.
    static Stopwatch backgroundTimer;
    // The inspector context in which guards are evaluated (not owned).
    static InspectorContext* context;

protected:
    // The inspection fingerprints the background reader keeps while it reads.
    SideLinedState m_sideLinedState;

private:
    ContentAdviceList& m_list;
    MessageFile* m_file = nullptr;
    std::uint32_t m_containerIndex = 0;
    std::uint32_t m_parentIndex = 0;
    std::uint32_t m_messageCount = 0;
    std::uint32_t m_baseIndex = 0;
    std::uint32_t m_currentIndex = 0;
    bool m_released = false;
    // A message was started since the last message end (shared by all receivers).
    static bool s_gotStart;
};

// Feeds one file's bytes to a receiver: StartFile resets the receiver, the bytes go to Receive,
// EndFile ends the last message and resets the receiver again.
class AdviceMaker : public DigestMaker {
public:
    explicit AdviceMaker(DigestReceiver& receiver) : DigestMaker(receiver) {}
    void StartFile() { Start(); }
    void EndFile() { ReceiveEnd(); }
};

// Finds whether a content file holds a leaf message whose x-dravin-id is the wanted id.
class ActionExistsReceiver : public DigestReceiver {
public:
    explicit ActionExistsReceiver(std::uint64_t id);

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}

    bool Found() const { return m_found; }

private:
    std::uint64_t m_wanted;
    // The id of the current message; anything but the wanted id until one is read.
    std::uint64_t m_id;
    Uint64Maker m_idMaker;
    bool m_found = false;
};
