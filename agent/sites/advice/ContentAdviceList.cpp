// The advice list: its segmented entries, the filling by the content readers, the results of
// evaluation and their hand-over to the action and offer managers, the removal of a file's
// entries, and the group, child and lookup walks over the entries.
#include "agent/sites/advice/ContentAdviceList.h"

#include "agent/sites/Site.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageCache.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageReference.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/NotationHolder.h"
#include "agent/sites/notation/NotationStore.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>

namespace {

ContentAdviceList*& TheList() {
    static ContentAdviceList* list = nullptr;
    return list;
}

// The segment that holds entry `index`, and the index of that segment's first entry.
unsigned SegmentOf(std::uint32_t index) {
    return static_cast<unsigned>(std::bit_width(index / ContentAdviceList::firstSegmentSize + 1u)) -
           1;
}

std::uint64_t SegmentStart(unsigned segment) {
    return std::uint64_t{ContentAdviceList::firstSegmentSize} * ((std::uint64_t{1} << segment) - 1);
}

// The flag bits that the content file decides when a message's earlier state is carried over.
constexpr MessageFlags fileDecidedFlags = MessageFlag::leaf | MessageFlag::urgent |
                                          MessageFlag::multiActionGroup | MessageFlag::offer |
                                          MessageFlag::suppressReporting;

// Action state flags read when a relevant action is handed over.
constexpr std::uint16_t keepListedActionFlag = 0x1000;
constexpr std::uint8_t keepListedStatusCode = 220;

// The action state's content-kind bits.
constexpr std::uint16_t kindOldStyleAnalysis = 0x08;
constexpr std::uint16_t kindOther = 0x20;
constexpr std::uint16_t kindNewStyleAnalysis = 0x40;
constexpr std::uint16_t kindAnalysisTemplate = 0x80;

std::uint16_t ContentKind(const TransferredContent& content) {
    if (content.newStyleAnalysis) return kindNewStyleAnalysis;
    if (content.oldStyleAnalysis) return kindOldStyleAnalysis;
    if (content.analysisTemplate) return kindAnalysisTemplate;
    if (content.action) return ActionState::actionKind;
    return kindOther;
}

constexpr std::uint32_t readChunk = 1024;
constexpr std::uint32_t flushBalanceEvery = 8;
constexpr std::uint32_t groupProgressAfter = 10;

} // namespace

ContentAdviceList::ContentAdviceList() = default;

ContentAdviceList::~ContentAdviceList() {
    ShrinkTo(0);
    ActionManagerServices::Current().ClearRelevantActionList();
    ++m_changeCount;
    m_receivers.clear();
    if (TheList() == this) {
        TheList() = nullptr;
        AdviceList::Install(nullptr);
    }
}

ContentAdviceList& ContentAdviceList::TheAdviceList() {
    if (!TheList()) {
        TheList() = new ContentAdviceList;
        AdviceList::Install(TheList());
    }
    return *TheList();
}

void ContentAdviceList::ReleaseAll() {
    delete TheList();
}

void ContentAdviceList::Register(AdviceListReceiver* receiver) {
    m_receivers.insert(m_receivers.begin(), receiver);
}

void ContentAdviceList::Unregister(AdviceListReceiver* receiver) {
    std::erase(m_receivers, receiver);
}

// ---- Entries ----

ContentAdviceList::Slot* ContentAdviceList::SlotAt(std::uint32_t index) const {
    const unsigned segment = SegmentOf(index);
    const std::uint64_t position = index - SegmentStart(segment);
    Slot* base =
        segment == 0 ? const_cast<Slot*>(m_firstSegment.data()) : m_segments[segment].get();
    return base + position;
}

MessageLocation& ContentAdviceList::operator[](std::uint32_t index) {
    return *std::launder(reinterpret_cast<MessageLocation*>(SlotAt(index)->bytes));
}

const MessageLocation& ContentAdviceList::operator[](std::uint32_t index) const {
    return *std::launder(reinterpret_cast<const MessageLocation*>(SlotAt(index)->bytes));
}

MessageLocation& ContentAdviceList::Append(MessageFile& file, std::uint32_t fileIndex,
                                           const MessageLocation::Range& range,
                                           std::uint32_t parentDistance,
                                           const InspectionFingerprint& fingerprint,
                                           std::uint64_t id) {
    const unsigned segment = SegmentOf(m_count);
    if (segment >= maxSegments || m_count == noIndex) throw AdviceListBadIndex();
    if (segment > 0 && !m_segments[segment])
        m_segments[segment] = std::make_unique<Slot[]>(std::size_t{firstSegmentSize} << segment);
    auto* entry = new (SlotAt(m_count)->bytes)
        MessageLocation(file, fileIndex, range, parentDistance, fingerprint, id);
    ++m_count;
    return *entry;
}

void ContentAdviceList::ShrinkTo(std::uint32_t count) {
    while (m_count > count)
        std::destroy_at(&(*this)[--m_count]);
    for (unsigned segment = 1; segment < maxSegments; ++segment)
        if (SegmentStart(segment) >= count) m_segments[segment].reset();
}

// ---- Filling ----

std::uint32_t ContentAdviceList::StartFile(MessageFile& file) {
    // A file's entries are one run: where the last start found still begins it, that is the
    // answer without a walk over every site's entries.
    const std::uint32_t known = file.m_startIndex;
    if (known < m_count && &(*this)[known].File() == &file &&
        (known == 0 || &(*this)[known - 1].File() != &file))
        return known;
    std::uint32_t index = 0;
    while (index < m_count && &(*this)[index].File() != &file)
        ++index;
    file.m_startIndex = index;
    return index;
}

void ContentAdviceList::AdviceStart(MessageFile& file, std::uint32_t index,
                                    std::uint32_t parentIndex, const NewAdvice& advice) {
    // A file's entries are one run: its first entry starts it, every other follows its own.
    // Only an entry that exists is looked at: an index past the end is refused below.
    const bool continuesRun = index > 0 && index <= m_count && &(*this)[index - 1].File() == &file;
    if (index != m_count || parentIndex > index || file.m_startIndex > index ||
        (!continuesRun && file.m_startIndex != index))
        throw AdviceListBadIndex();
    MessageLocation& entry = Append(file, index - file.m_startIndex, advice.range,
                                    index - parentIndex, advice.fingerprint, advice.id);
    ++m_changeCount;
    MessageFlags flags = 0;
    if (advice.analysis) flags |= MessageFlag::analysis;
    if (advice.leaf) flags |= MessageFlag::leaf;
    if (advice.urgent) flags |= MessageFlag::urgent;
    if (advice.multiActionGroup) flags |= MessageFlag::multiActionGroup;
    if (advice.offer) flags |= MessageFlag::offer;
    if (advice.actionContent70) flags |= MessageFlag::actionContent70;
    if (advice.suppressReporting) flags |= MessageFlag::suppressReporting;
    if (advice.includeApplicability) flags |= MessageFlag::includeApplicability;
    entry.PatchFlags(flags);
}

void ContentAdviceList::AdviceEnd(std::uint32_t index, std::uint32_t end, MessageFlags flags) {
    MessageLocation& entry = (*this)[index];
    entry.SetRangeEnd(end);
    entry.PatchFlags(flags | MessageFlag::complete);
    AddRelevantAction(false, (flags & MessageFlag::relevant) != 0, entry, index, false);
}

void ContentAdviceList::AdviceTransferEnd(const TransferredContent& content, NotationHolder& holder,
                                          std::uint32_t index, std::uint32_t end) {
    MessageLocation& entry = (*this)[index];
    entry.SetRangeEnd(end);
    const bool leader = IsMultiActionGroupLeader(index);
    const MessageFlags stored = holder.TransferNotation(
        entry.File(), entry.DravinID(), entry.FileIndex(), entry.PersistentData(), leader);
    entry.PatchFlags((entry.Flags() & fileDecidedFlags) | (stored & ~fileDecidedFlags) |
                     MessageFlag::complete);

    std::uint16_t actionFlags = 0;
    {
        NotationReference notation(entry);
        const std::uint16_t kind = ContentKind(content);
        actionFlags = notation->GetActionState().m_actionFlags;
        if ((actionFlags & kind) == 0) {
            actionFlags |= kind;
            notation.SetMutable()->GetActionState().m_actionFlags = actionFlags;
        }
    }
    if (content.newStyleAnalysis && !entry.HasFlag(MessageFlag::analysis)) entry.SetAnalysis(true);
    const bool noActionCandidate = (actionFlags & ActionState::contentKindMask) != 0 &&
                                   (actionFlags & ActionState::actionKind) == 0 && !leader;
    AddRelevantAction(noActionCandidate, entry.HasFlag(MessageFlag::relevant), entry, index, false);
}

void ContentAdviceList::RestoreAdvice(MessageFile& file, std::uint32_t fileIndex,
                                      const MessageLocation::Range& range,
                                      std::uint32_t parentDistance, MessageFlags flags,
                                      const InspectionFingerprint& fingerprint, std::uint64_t id,
                                      bool noActionCandidate, bool clearDateAnalyzed) {
    if (parentDistance > m_count) throw AdviceListBadIndex();
    const std::uint32_t index = m_count;
    MessageLocation& entry = Append(file, fileIndex, range, parentDistance, fingerprint, id);
    ++m_changeCount;
    entry.PatchFlags(flags | MessageFlag::complete);
    if (clearDateAnalyzed) entry.SetDateAnalyzed(Instant());
    AddRelevantAction(noActionCandidate && !IsMultiActionGroupLeader(index),
                      entry.HasFlag(MessageFlag::relevant), entry, index, false);
}

bool ContentAdviceList::ReadAdviceFile(AdviceListReceiver& receiver) {
    MessageFile& file = receiver.File();
    try {
        OpenFileUse use(file);
        AdviceMaker maker(receiver);
        maker.StartFile();
        std::array<std::uint8_t, readChunk> block;
        for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(), 0);
             loop.Unfinished(); ++loop) {
            if (AdviceControlServices::Current().GetStopRequest()) return false;
            maker.Receive(*loop);
        }
        maker.EndFile();
        file.FileInSync();
        return true;
    } catch (...) {
        const MessageFileError error = MessageFileError::FromCurrentException(file);
        ContentLog::MakeEntry(error.TurningText("ReadAdviceFile"));
        throw error;
    }
}

// ---- Results of evaluation ----

void ContentAdviceList::ApplyRelevance(MessageLocation& entry, std::uint32_t index, bool relevant) {
    entry.SetRelevant(relevant, index, 0);
    if (!relevant)
        entry.SetDisplayState(entry.DisplayState() & ~MessageLocation::relevantActionMark);
}

void ContentAdviceList::ApplyOutcome(MessageLocation& entry, const EvaluationOutcome& outcome) {
    if (outcome.targeted && !entry.HasFlag(MessageFlag::beenTargeted)) entry.SetBeenTargeted();
    if (outcome.failed != entry.HasFlag(MessageFlag::failed)) entry.SetFailed(outcome.failed);
    if (outcome.expired != entry.HasFlag(MessageFlag::expired)) entry.SetExpired(outcome.expired);
    if (outcome.applicable != entry.HasFlag(MessageFlag::applicable))
        entry.SetApplicable(outcome.applicable);
    if (outcome.becameApplicable != entry.HasFlag(MessageFlag::becameApplicable))
        entry.SetBecameApplicable(outcome.becameApplicable);
}

void ContentAdviceList::EasyBackgroundAdvice(MessageFile&, std::uint32_t index, bool relevant,
                                             const InspectionFingerprint& fingerprint,
                                             bool multiActionGroup, bool actionContent70,
                                             const EvaluationOutcome& outcome) {
    MessageLocation& entry = (*this)[index];
    if (multiActionGroup != entry.HasFlag(MessageFlag::multiActionGroup))
        entry.SetMultiActionGroup(multiActionGroup);
    if (actionContent70 != entry.HasFlag(MessageFlag::actionContent70))
        entry.SetActionContent70(actionContent70);
    const bool changed = relevant != entry.HasFlag(MessageFlag::relevant);
    if (changed) ApplyRelevance(entry, index, relevant);
    ApplyOutcome(entry, outcome);
    AddRelevantAction(false, relevant, entry, index, changed);
    entry.SetFingerprint(fingerprint);
}

void ContentAdviceList::UpdateRelevance(MessageLocation& entry, std::uint32_t index,
                                        const GuardResult& result, const EvaluationOutcome& outcome,
                                        bool reevaluateLeader) {
    const bool changed = result.relevant != entry.HasFlag(MessageFlag::relevant);
    if (changed) ApplyRelevance(entry, index, result.relevant);
    ApplyOutcome(entry, outcome);
    if (entry.HasFlag(MessageFlag::actionContent70) && reevaluateLeader) {
        if (!m_evaluator) throw NoDravinRelevanceEvaluator();
        try {
            const std::uint32_t leaderIndex = GetMultiActionGroupLeaderIndex(index);
            MessageLocation& leader = (*this)[leaderIndex];
            const DravinRelevance leaderResult = m_evaluator->Evaluate(leader, leaderIndex);
            if (leaderResult.clearChildApplicability) ClearAllChildApplicable(leaderIndex);
            UpdateRelevance(leader, leaderIndex, leaderResult.result, leaderResult.outcome, false);
        } catch (const NoGroupLeader&) {
            // An action-content-70 message outside any group has no leader to update.
        }
    }
    AddRelevantAction(false, result.relevant, entry, index, changed);
    entry.SetFingerprint(result.fingerprint);
}

void ContentAdviceList::AddRelevantAction(bool noActionCandidate, bool relevant,
                                          MessageLocation& entry, std::uint32_t index,
                                          bool relevanceChanged) {
    if (!entry.HasFlag(MessageFlag::complete) ||
        (entry.DisplayState() & MessageLocation::relevantActionMark) != 0 ||
        !entry.File().Owner().IsActionSite())
        return;
    const bool leader = IsMultiActionGroupLeader(index);
    if (noActionCandidate && !leader) {
        if (relevant)
            entry.SetDisplayState(entry.DisplayState() | MessageLocation::relevantActionMark);
        return;
    }
    if (entry.HasFlag(MessageFlag::offer) &&
        (relevanceChanged || (entry.DisplayState() & MessageLocation::offerMark) == 0))
        OfferManagerServices::Current().AddVUPOffer(entry, index, relevanceChanged);

    BufferedNotationReference notation(entry);
    const ActionState& state = notation->GetActionState();
    const bool keptListed = entry.HasFlag(MessageFlag::beenRelevant) && leader &&
                            (state.m_lastActiveLineNumber != 0 ||
                             ((state.m_actionFlags & ActionState::constrained) != 0 &&
                              state.m_statusCode == keepListedStatusCode));
    if (!relevant && (state.m_actionFlags & keepListedActionFlag) == 0 && !keptListed) return;
    HandOver(entry, index, leader, relevanceChanged);
}

void ContentAdviceList::HandOver(MessageLocation& entry, std::uint32_t index, bool leader,
                                 bool relevanceChanged) {
    ActionManagerServices& actions = ActionManagerServices::Current();
    if (!entry.HasFlag(MessageFlag::leaf)) {
        if (leader) actions.AddRelevantAction(entry, index, relevanceChanged);
        return;
    }
    if (!entry.HasFlag(MessageFlag::multiActionGroup)) {
        actions.AddRelevantAction(entry, index, relevanceChanged);
        return;
    }
    try {
        const std::uint32_t leaderIndex = GetMultiActionGroupLeaderIndex(index);
        MessageLocation& leaderEntry = (*this)[leaderIndex];
        actions.AddRelevantAction(leaderEntry, leaderIndex, relevanceChanged);
        if (leaderEntry.HasFlag(MessageFlag::offer))
            OfferManagerServices::Current().AddVUPOffer(leaderEntry, leaderIndex, relevanceChanged);
        if (relevanceChanged) actions.PurgeActivationConstraintOptimization(leaderIndex);
    } catch (const NoGroupLeader&) {
        // A sub-action whose group is broken is not handed over.
    }
}

std::uint32_t ContentAdviceList::FindDravin(const MessageFileOwner* site, std::uint64_t id,
                                            bool complete) {
    for (std::uint32_t index = 0; index < m_count; ++index) {
        MessageLocation& entry = (*this)[index];
        if (&entry.File().Owner() != site || entry.DravinID() != id) continue;
        if (complete && !entry.HasFlag(MessageFlag::complete)) continue;
        if (IsLeafOrGroupLeader(entry, index)) return index;
    }
    return m_count;
}

bool ContentAdviceList::EvaluateAndUpdate(std::uint32_t index, const char* failureText,
                                          DravinRelevance& out) {
    MessageLocation& entry = (*this)[index];
    if (!m_evaluator) throw NoDravinRelevanceEvaluator();
    MessageFile& file = entry.File();
    const std::uint64_t id = entry.DravinID();
    try {
        out = m_evaluator->Evaluate(entry, index);
        UpdateRelevance(entry, index, out.result, out.outcome, out.subAction);
        return true;
    } catch (const MessageFileError&) {
        ContentLog::MakeEntry(std::string(failureText) + " file " +
                              ContentLog::PathText(file.Location()) + " dravin " +
                              std::to_string(id));
        Problematic(file, false);
    } catch (const InspectorInterruption& interruption) {
        // The control manager's hand-back: the main loop takes over and the message is
        // evaluated another time.
        if (!AdviceControlServices::Current().IsControlAction(interruption)) throw;
    }
    return false;
}

std::uint32_t ContentAdviceList::EvaluateDravinRelevance(const URL& siteURL, std::uint64_t id) {
    const Site* site = id == 0 ? nullptr : Site::FindSite(siteURL);
    if (site == nullptr) return m_count;
    const std::uint32_t index = FindDravin(site, id, false);
    if (index == m_count) return m_count;
    DravinRelevance result;
    return EvaluateAndUpdate(index, "AdviceList::EvaluateDravinRelevance Problematic", result)
               ? index
               : m_count;
}

bool ContentAdviceList::EvaluateDravinRelevance(const MessageFileOwner* site, std::uint64_t id,
                                                bool& hasTryDelay, bool& runToCompletion,
                                                bool& continueOnError) {
    hasTryDelay = runToCompletion = continueOnError = false;
    if (site == nullptr || id == 0) return false;
    const std::uint32_t index = FindDravin(site, id, true);
    if (index == m_count) return false;
    DravinRelevance result;
    if (!EvaluateAndUpdate(index, "AdviceList::EvaluateDravinRelevance by id Problematic", result))
        return false;
    hasTryDelay = result.hasTryDelay;
    runToCompletion = result.runToCompletion;
    continueOnError = result.continueOnError;
    return true;
}

// ---- Removal and maintenance ----

void ContentAdviceList::Problematic(MessageFile& file, bool adjust) {
    if (file.FileMissing()) return;
    file.SetFileMissing(true);
    const std::uint32_t first = StartFile(file);
    if (first == m_count) return;
    try {
        NotationCache::TheNotationCache().ReleaseAll(file);
    } catch (...) {
        // A notation that cannot be written back stays on its entry, whose destruction below
        // tries once more and logs the lost change: the file's entries must go all the same,
        // since its site deletes the file next.
    }
    MessageCache::TheMessageCache().ReleaseAll(file);
    std::uint32_t end = first;
    while (end < m_count && &(*this)[end].File() == &file)
        ++end;

    ActionManagerServices::Current().RemoveAdviceIndices(first, end);
    bool invalid = false;
    for (AdviceListReceiver* receiver : std::vector<AdviceListReceiver*>(m_receivers)) {
        try {
            receiver->AdjustIndices(first, end, adjust);
        } catch (const InvalidIndex&) {
            invalid = true;
        }
    }

    // The run's entries go first (with whatever is still cached on them); each later entry is
    // then rebuilt one run lower and takes its cached message and notation along.
    const std::uint32_t length = end - first;
    for (std::uint32_t index = first; index < end; ++index)
        std::destroy_at(&(*this)[index]);
    for (std::uint32_t index = end; index < m_count; ++index) {
        MessageLocation& from = (*this)[index];
        auto* to = new (SlotAt(index - length)->bytes)
            MessageLocation(from.File(), from.FileIndex(), from.GetRange(), from.ParentDistance(),
                            from.Fingerprint(), from.DravinID());
        MessageLocation::Transfer(from, *to);
        std::destroy_at(&from);
    }
    m_count -= length;
    ShrinkTo(m_count);
    ++m_changeCount;
    if (invalid) throw InvalidIndex();
}

void ContentAdviceList::InvalidateFingerprints() {
    for (std::uint32_t index = 0; index < m_count; ++index)
        (*this)[index].SetFingerprint(InspectionFingerprint::Opaque());
}

void ContentAdviceList::FlushDirty(const MessageFileOwner& site) {
    if (m_budget) m_budget->Balance();
    StoredNotationFile::SetBufferedWrite(true);
    struct BufferedOff {
        ~BufferedOff() { StoredNotationFile::SetBufferedWrite(false); }
    } off;
    for (std::uint32_t index = 0; index < m_count; ++index) {
        MessageLocation& entry = (*this)[index];
        CachedNotation* notation = entry.GetCachedNotation();
        if (&entry.File().Owner() == &site && notation && notation->Dirty()) notation->Flush();
        if ((index + 1) % flushBalanceEvery == 0 && m_budget) m_budget->Balance();
    }
}

void ContentAdviceList::MarkForAnalysis(std::uint32_t index) {
    if (index >= m_count) return;
    MessageLocation& entry = (*this)[index];
    if (!entry.HasFlag(MessageFlag::userNotify)) entry.SetUserNotify(true);
}

bool ContentAdviceList::FilesMissing() {
    for (const Site* site = Site::m_list; site; site = site->Next())
        if (site->FileMissingCount() != 0) return true;
    return false;
}

bool ContentAdviceList::ContextGetGroupFromId(std::uint64_t id, const UStringRef<UTF8>& siteURL,
                                              InspectorGroupData& out, void (*progress)()) {
    return TheAdviceList().GetGroupFromId(id, siteURL, &out, progress);
}

// ---- Groups and children ----

bool ContentAdviceList::IsMultiActionGroupLeader(std::uint32_t index) const {
    const MessageLocation& entry = (*this)[index];
    const std::uint32_t distance = entry.ParentDistance();
    return entry.HasFlag(MessageFlag::multiActionGroup) && distance != 0 && distance <= index &&
           !(*this)[index - distance].HasFlag(MessageFlag::multiActionGroup);
}

bool ContentAdviceList::IsSubAction(std::uint32_t index) const {
    const MessageLocation& entry = (*this)[index];
    const std::uint32_t distance = entry.ParentDistance();
    return entry.HasFlag(MessageFlag::multiActionGroup) && distance != 0 && distance <= index &&
           (*this)[index - distance].HasFlag(MessageFlag::multiActionGroup);
}

std::uint32_t ContentAdviceList::GetMultiActionGroupLeaderIndex(std::uint32_t index) const {
    while (index != 0) {
        const MessageLocation& entry = (*this)[index];
        const std::uint32_t distance = entry.ParentDistance();
        if (!entry.HasFlag(MessageFlag::multiActionGroup) || distance == 0 || distance > index)
            break;
        if (!(*this)[index - distance].HasFlag(MessageFlag::multiActionGroup)) return index;
        index -= distance;
    }
    throw NoGroupLeader();
}

MessageLocation& ContentAdviceList::GetMultiActionGroupLeader(std::uint32_t index) {
    return (*this)[GetMultiActionGroupLeaderIndex(index)];
}

bool ContentAdviceList::IsLeafOrGroupLeader(const MessageLocation& entry, std::uint32_t index) {
    return entry.HasFlag(MessageFlag::leaf) || IsMultiActionGroupLeader(index);
}

std::uint32_t ContentAdviceList::ChildrenEnd(std::uint32_t index) const {
    const MessageLocation::Range& outer = (*this)[index].GetRange();
    const auto inside = [&outer](std::uint32_t at) { return at >= outer.begin && at < outer.end; };
    std::uint32_t end = index + 1;
    while (end < m_count) {
        const MessageLocation::Range& range = (*this)[end].GetRange();
        if (!inside(range.begin) || !inside(range.end)) break;
        ++end;
    }
    return end;
}

template <class Visit>
void ContentAdviceList::ForEachLeafChild(std::uint32_t index, Visit visit) {
    const std::uint32_t end = ChildrenEnd(index);
    for (std::uint32_t child = index + 1; child < end; ++child) {
        MessageLocation& entry = (*this)[child];
        if (entry.HasFlag(MessageFlag::leaf)) visit(entry);
    }
}

bool ContentAdviceList::ChildApplicability(std::uint32_t index, bool became) const {
    const MessageFlags counted = MessageFlag::leaf | MessageFlag::includeApplicability;
    const MessageFlags satisfied =
        counted | MessageFlag::applicable | (became ? MessageFlag::becameApplicable : 0);
    bool anyCounted = false;
    const std::uint32_t end = ChildrenEnd(index);
    for (std::uint32_t child = index + 1; child < end; ++child) {
        const MessageFlags flags = (*this)[child].Flags();
        if ((flags & satisfied) == satisfied) return true;
        if ((flags & counted) == counted) anyCounted = true;
    }
    return !anyCounted;
}

bool ContentAdviceList::ChildApplicabilityBecameSatisfied(std::uint32_t index) const {
    return ChildApplicability(index, true);
}

bool ContentAdviceList::ChildApplicabilitySatisfied(std::uint32_t index) const {
    return ChildApplicability(index, false);
}

void ContentAdviceList::ClearAllChildBecameApplicable(std::uint32_t index) {
    ForEachLeafChild(index, [](MessageLocation& child) {
        if (child.HasFlag(MessageFlag::becameApplicable)) child.SetBecameApplicable(false);
    });
}

void ContentAdviceList::ClearAllChildApplicable(std::uint32_t index) {
    ForEachLeafChild(index, [](MessageLocation& child) {
        if (child.HasFlag(MessageFlag::becameApplicable)) child.SetBecameApplicable(false);
        if (child.HasFlag(MessageFlag::applicable)) child.SetApplicable(false);
    });
}

bool ContentAdviceList::AnyChildFailed(std::uint32_t index) const {
    const MessageFlags failed = MessageFlag::leaf | MessageFlag::failedValid | MessageFlag::failed;
    const std::uint32_t end = ChildrenEnd(index);
    for (std::uint32_t child = index + 1; child < end; ++child)
        if (((*this)[child].Flags() & failed) == failed) return true;
    return false;
}

void ContentAdviceList::ClearAllChildFailedValid(std::uint32_t index) {
    ForEachLeafChild(index, [](MessageLocation& child) {
        if (child.HasFlag(MessageFlag::failedValid)) child.SetFailedValid(false);
    });
}

// ---- Lookups ----

bool ContentAdviceList::GroupCandidate(std::uint32_t index, std::uint64_t id,
                                       const UStringRef<UTF8>& url) const {
    const MessageLocation& entry = (*this)[index];
    const MessageFileOwner& site = entry.File().Owner();
    return entry.DravinID() == id && std::ranges::equal(site.SiteLocatorText(), url);
}

bool ContentAdviceList::GetGroupFromId(std::uint64_t id, const UStringRef<UTF8>& siteURL,
                                       InspectorGroupData* out, void (*progress)(), bool) {
    if (out == nullptr) return false;
    const auto candidate = [this](std::uint32_t index) {
        const MessageLocation& entry = (*this)[index];
        const MessageFileOwner& site = entry.File().Owner();
        return entry.HasFlag(MessageFlag::complete) && entry.HasFlag(MessageFlag::leaf) &&
               (site.IsActionSite() || site.IsCustomSite());
    };
    const auto answer = [&](std::uint32_t index) {
        out->member = (*this)[index].HasFlag(MessageFlag::relevant);
        out->id = id;
        m_lastGroupIndex = index;
        m_lastGroupId = id;
        return true;
    };
    if (m_lastGroupIndex < m_count && id == m_lastGroupId && candidate(m_lastGroupIndex) &&
        GroupCandidate(m_lastGroupIndex, id, siteURL))
        return answer(m_lastGroupIndex);

    const auto look = [&](std::uint32_t index) {
        if (!candidate(index)) return false;
        if (progress && m_groupCandidates++ > groupProgressAfter) {
            m_groupCandidates = 0;
            progress();
        }
        return GroupCandidate(index, id, siteURL);
    };
    const std::uint32_t start = std::min(m_currentEvaluationIndex, m_count);
    for (std::uint32_t index = start; index-- > 0;)
        if (look(index)) return answer(index);
    for (std::uint32_t index = start; index < m_count; ++index)
        if (look(index)) return answer(index);
    return false;
}

std::string ContentAdviceList::GetWindowTitle(std::uint32_t index) {
    MessageReference message((*this)[index]);
    const char* title = message->Subject();
    return title ? std::string(title) : std::string();
}

void ContentAdviceList::SetInDisplay(std::uint32_t index, bool on) {
    MessageLocation& entry = (*this)[index];
    const std::uint8_t state = entry.DisplayState();
    entry.SetDisplayState(on ? state | MessageLocation::inDisplay
                             : state & ~MessageLocation::inDisplay);
}
