// ContentAdviceList: the one in-memory index of every content message of every subscribed site.
// An entry's position is its advice index, by which the rest of the agent names the message.
//
// The entries of one content file are contiguous, in reading order; a message nested in another
// follows its container and its range lies inside the container's. The entries live in up to 24
// segments of 20, 40, 80, ... entries: growing never moves an entry, so a reference to one stays
// valid while entries are added. Only Problematic moves entries (down, over a removed file's run),
// and the cached message and notation of each moved entry learn its new address.
//
// Readers fill the list (StartFile, AdviceStart, then AdviceEnd or AdviceTransferEnd); the
// notation store restores entries at start-up (RestoreAdvice); evaluation results come in through
// EasyBackgroundAdvice and UpdateRelevance, which keep the flags and notations in step and hand
// complete relevant actions of action sites to the action and offer managers. Main thread only;
// no locks.
#pragma once

#include "agent/sites/advice/DravinRelevance.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageLocation.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AdviceListReceiver;
class CpuBudget;
class MessageFile;
class MessageFileOwner;
class NotationHolder;
class URL;
struct InspectorGroupData;

// The entry is no multi-action group member, or its parent chain breaks.
class NoGroupLeader {};

// An on-demand evaluation was asked for while no evaluator is installed (SetEvaluator).
class NoDravinRelevanceEvaluator : public DebuggableException {};

// What a reader knows of a message when it starts it; each true field sets the flag of the same
// name (analysis 0x4, leaf 0x10, urgent 0x80, multi-action group 0x200, offer 0x2000, action
// content 70 0x4000, suppress reporting 0x8000, include applicability 0x80000).
struct NewAdvice {
    MessageLocation::Range range;
    InspectionFingerprint fingerprint;
    std::uint64_t id = 0;
    bool analysis = false;
    bool leaf = false;
    bool urgent = false;
    bool multiActionGroup = false;
    bool actionContent70 = false;
    bool offer = false;
    bool suppressReporting = false;
    bool includeApplicability = false;
};

// The kind of content the merge reader found in a message.
struct TransferredContent {
    bool newStyleAnalysis = false;
    bool oldStyleAnalysis = false;
    bool analysisTemplate = false;
    bool action = false;
};

class ContentAdviceList final : public AdviceList {
public:
    static constexpr std::uint32_t firstSegmentSize = 20;
    static constexpr std::uint32_t maxSegments = 24;
    // The current evaluation index when no message is being evaluated.
    static constexpr std::uint32_t noIndex = 0xFFFFFFFF;

    ContentAdviceList();
    ContentAdviceList(const ContentAdviceList&) = delete;
    ContentAdviceList& operator=(const ContentAdviceList&) = delete;
    // Releases every entry, clears the action manager's relevant-action list, counts one change,
    // forgets the receivers and frees the segments.
    ~ContentAdviceList() override;

    // The process-wide list, made and installed as the AdviceList on the first call.
    static ContentAdviceList& TheAdviceList();
    // Destroys the process-wide list when there is one.
    static void ReleaseAll();

    // Receivers are told of index shifts newest first; Unregister drops every occurrence.
    void Register(AdviceListReceiver* receiver);
    void Unregister(AdviceListReceiver* receiver);
    // The registered receivers, in the order they are told.
    const std::vector<AdviceListReceiver*>& Receivers() const { return m_receivers; }

    std::uint32_t Count() const override { return m_count; }
    // No range check: `index` must be below the count.
    MessageLocation& operator[](std::uint32_t index) override;
    const MessageLocation& operator[](std::uint32_t index) const;

    // ---- Filling ----

    // The advice index of the file's first entry, or the count when it has none; also stored as
    // the file's start index.
    std::uint32_t StartFile(MessageFile& file);
    // Appends an incomplete entry at `index`, which must be the count; `parentIndex` is the
    // enclosing message's index, or `index` itself. The entry must continue its file's run, or
    // start it at the index StartFile gave. AdviceListBadIndex otherwise.
    void AdviceStart(MessageFile& file, std::uint32_t index, std::uint32_t parentIndex,
                     const NewAdvice& advice);
    // The message read from its file ended at `end`: its flags become `flags` plus complete.
    void AdviceEnd(std::uint32_t index, std::uint32_t end, MessageFlags flags);
    // The message ended at `end` and takes over the state `holder` keeps of its earlier version.
    void AdviceTransferEnd(const TransferredContent& content, NotationHolder& holder,
                           std::uint32_t index, std::uint32_t end);
    // Appends a complete entry rebuilt from its stored notation.
    void RestoreAdvice(MessageFile& file, std::uint32_t fileIndex,
                       const MessageLocation::Range& range, std::uint32_t parentDistance,
                       MessageFlags flags, const InspectionFingerprint& fingerprint,
                       std::uint64_t id, bool noActionCandidate, bool clearDateAnalyzed);
    // Reads the receiver's whole file into it in 1,024-byte pieces. False, with nothing more
    // read, when a stop is requested; any failure of the reading is MessageFileError.
    bool ReadAdviceFile(AdviceListReceiver& receiver);

    // ---- Results of evaluation ----

    // A background evaluation's result for the entry at `index`.
    void EasyBackgroundAdvice(MessageFile& file, std::uint32_t index, bool relevant,
                              const InspectionFingerprint& fingerprint, bool multiActionGroup,
                              bool actionContent70, const EvaluationOutcome& outcome);
    // An on-demand result; with `reevaluateLeader` the group leader of an action-content-70
    // entry is evaluated again and updated too.
    void UpdateRelevance(MessageLocation& entry, std::uint32_t index, const GuardResult& result,
                         const EvaluationOutcome& outcome, bool reevaluateLeader);
    // Hands a complete relevant entry of an action site to the action and offer managers.
    void AddRelevantAction(bool noActionCandidate, bool relevant, MessageLocation& entry,
                           std::uint32_t index, bool relevanceChanged);
    // Evaluates the first leaf or group leader of the site with the id and returns its index;
    // the count when there is no such site or entry, the id is 0, or the evaluation fails.
    std::uint32_t EvaluateDravinRelevance(const URL& site, std::uint64_t id);
    // The same for a complete entry, with the message's three action options; all false when
    // nothing matches.
    bool EvaluateDravinRelevance(const MessageFileOwner* site, std::uint64_t id, bool& hasTryDelay,
                                 bool& runToCompletion, bool& continueOnError);
    // The evaluator of on-demand evaluations (not owned). Without one, an on-demand evaluation
    // raises NoDravinRelevanceEvaluator instead of counting as done.
    void SetEvaluator(DravinRelevanceEvaluator* evaluator) { m_evaluator = evaluator; }
    DravinRelevanceEvaluator* Evaluator() const { return m_evaluator; }

    // ---- Removal and maintenance ----

    // Drops the entries of a bad or missing file and tells every holder of advice indices. When
    // a receiver's own indices lay in the removed run, the removal is still completed and the
    // first receiver's InvalidIndex leaves afterwards. A notation that cannot be written back
    // does not keep the entries (its loss is logged).
    void Problematic(MessageFile& file, bool adjust) override;
    // Every entry is evaluated again (its fingerprint becomes one no evaluation produces).
    void InvalidateFingerprints();
    void FlushDirty(const MessageFileOwner& site) override;
    void MarkForAnalysis(std::uint32_t index);
    // The budget FlushDirty yields to (not owned; null: none).
    void SetCpuBudget(CpuBudget* budget) { m_budget = budget; }
    // Some subscribed site has content files marked missing.
    static bool FilesMissing();

    // ---- Groups and children ----

    bool IsMultiActionGroupLeader(std::uint32_t index) const;
    bool IsSubAction(std::uint32_t index) const;
    // A leader yields itself, a sub-action its leader; anything else NoGroupLeader.
    std::uint32_t GetMultiActionGroupLeaderIndex(std::uint32_t index) const;
    MessageLocation& GetMultiActionGroupLeader(std::uint32_t index);
    bool IsLeafOrGroupLeader(const MessageLocation& entry, std::uint32_t index) override;

    bool ChildApplicabilityBecameSatisfied(std::uint32_t index) const;
    bool ChildApplicabilitySatisfied(std::uint32_t index) const;
    void ClearAllChildBecameApplicable(std::uint32_t index);
    void ClearAllChildApplicable(std::uint32_t index);
    bool AnyChildFailed(std::uint32_t index) const;
    void ClearAllChildFailedValid(std::uint32_t index);

    // ---- Lookups ----

    // The membership of the computer-group message with the id on the site with the URL. False
    // when `out` is null or nothing matches. `progress` (when given) is called once per 12
    // candidates looked at.
    bool GetGroupFromId(std::uint64_t id, const UStringRef<UTF8>& siteURL, InspectorGroupData* out,
                        void (*progress)(), bool unused = false);
    // The message's title, empty when it has none.
    std::string GetWindowTitle(std::uint32_t index);

    void SetUserRead(std::uint32_t index, bool on) { (*this)[index].SetUserRead(on); }
    void SetUserNotify(std::uint32_t index, bool on) { (*this)[index].SetUserNotify(on); }
    void SetInTrash(std::uint32_t index, bool on) { (*this)[index].SetInTrash(on); }
    void SetAnalysis(std::uint32_t index, bool on) { (*this)[index].SetAnalysis(on); }
    void SetInDisplay(std::uint32_t index, bool on);

    // ---- State read by the inspector context ----

    std::uint32_t CurrentEvaluationIndex() const { return m_currentEvaluationIndex; }
    void SetCurrentEvaluationIndex(std::uint32_t index) { m_currentEvaluationIndex = index; }
    // Raised on every append and removal.
    std::uint32_t ChangeCount() const { return m_changeCount; }
    bool EvaluatingRelevance() const { return m_evaluatingRelevance; }
    void SetEvaluatingRelevance(bool on) { m_evaluatingRelevance = on; }

    // The same of the process's list, as the agent's inspector context hands them to inspectors.
    static bool ContextGetGroupFromId(std::uint64_t id, const UStringRef<UTF8>& siteURL,
                                      InspectorGroupData& out, void (*progress)());
    static bool ContextFilesMissing() { return FilesMissing(); }
    static bool ContextGetEvaluatingDravinRelevance() {
        return TheAdviceList().EvaluatingRelevance();
    }
    static std::uint32_t ContextGetChangeCount() { return TheAdviceList().ChangeCount(); }

private:
    struct Slot {
        alignas(MessageLocation) std::byte bytes[sizeof(MessageLocation)];
    };

    MessageLocation& Append(MessageFile& file, std::uint32_t fileIndex,
                            const MessageLocation::Range& range, std::uint32_t parentDistance,
                            const InspectionFingerprint& fingerprint, std::uint64_t id);
    Slot* SlotAt(std::uint32_t index) const;
    // Destroys the entries from `count` on and frees the segments wholly beyond it.
    void ShrinkTo(std::uint32_t count);
    void ApplyOutcome(MessageLocation& entry, const EvaluationOutcome& outcome);
    void ApplyRelevance(MessageLocation& entry, std::uint32_t index, bool relevant);
    void HandOver(MessageLocation& entry, std::uint32_t index, bool leader, bool relevanceChanged);
    // The end of the run of children of the entry at `index`.
    std::uint32_t ChildrenEnd(std::uint32_t index) const;
    template <class Visit>
    void ForEachLeafChild(std::uint32_t index, Visit visit);
    bool ChildApplicability(std::uint32_t index, bool became) const;
    bool GroupCandidate(std::uint32_t index, std::uint64_t id, const UStringRef<UTF8>& url) const;
    std::uint32_t FindDravin(const MessageFileOwner* site, std::uint64_t id, bool complete);
    // Evaluates the entry now and applies the result; false when the evaluation failed (the
    // failure is logged with `failureText`).
    bool EvaluateAndUpdate(std::uint32_t index, const char* failureText, DravinRelevance& out);

    std::array<Slot, firstSegmentSize> m_firstSegment;
    std::array<std::unique_ptr<Slot[]>, maxSegments> m_segments;
    std::uint32_t m_count = 0;
    std::uint32_t m_currentEvaluationIndex = noIndex;
    std::uint32_t m_changeCount = 0;
    bool m_evaluatingRelevance = true;
    std::vector<AdviceListReceiver*> m_receivers;
    DravinRelevanceEvaluator* m_evaluator = nullptr;
    CpuBudget* m_budget = nullptr;
    // GetGroupFromId's memory across calls.
    std::uint32_t m_lastGroupIndex = noIndex;
    std::uint64_t m_lastGroupId = 0;
    std::uint32_t m_groupCandidates = 0;
};
