// The self-service offer manager: the sorted list of offers, announcing, sending scripts,
// relevance changes with the re-evaluation of correlated offers, acceptance and withdrawal.
#include "agent/actions/offers/VUPOfferManager.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/offers/ActionOfferHeaderReader.h"
#include "agent/actions/offers/OfferAgentServices.h"
#include "agent/actions/offers/OfferHeaderReader.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/OpenFileCache.h"
#include "agent/sites/notation/NotationStore.h"
#include "agent/ui/UIData.h"
#include "agent/ui/pages/PreprocessRelevance.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

// The offer bit of an action state's flags: the user accepted the offer.
constexpr std::uint16_t cOfferAccepted = 0x100;
constexpr const char* cScriptUnreadable = "Error collecting action script";

VUPOfferManager*& InstalledOfferManager() {
    static VUPOfferManager* manager = nullptr;
    return manager;
}

// The script is longer than an action script may be.
class ActionScriptTooLong : public DebuggableException {};

ContentAdviceList* List() {
    return dynamic_cast<ContentAdviceList*>(&AdviceList::TheAdviceList());
}

bool IsGroupLeader(std::uint32_t adviceIndex) {
    const ContentAdviceList* list = List();
    return list != nullptr && list->IsMultiActionGroupLeader(adviceIndex);
}

std::uint16_t TotalActiveCount(MessageLocation& location) {
    BufferedNotationReference notation(location);
    return notation->GetActionState().m_firstActiveCount;
}

bool OfferAcceptedInState(MessageLocation& location) {
    BufferedNotationReference notation(location);
    return (notation->GetActionState().m_actionFlags & cOfferAccepted) != 0;
}

// A group header's text, percent-decoded in the content exchange character set; a character the
// set does not define becomes "?".
std::string Decoded(const std::string& text) {
    std::string name;
    GetClientTranscodeZqvSetName(name);
    const IANANamedTextEncoding encoding(name.empty() ? std::string("UTF-8") : name);
    return UTF8ToStd(
        PercentDecodeToUTF8WithEncoding(StdToUTF8Ref(text), encoding, CharacterSet::Substitute)
            .Ref());
}

// The script's bytes [begin, end) of the message file; none when they cannot be read.
std::optional<std::string> ReadScript(MessageFile& file, std::uint64_t begin, std::uint64_t end) {
    std::string bytes;
    try {
        std::array<std::uint8_t, 4096> block;
        for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(), begin, end);
             loop.Unfinished(); ++loop) {
            const ConstData piece = *loop;
            bytes.append(reinterpret_cast<const char*>(piece.Start()), piece.Size());
        }
    } catch (const FileIOError&) {
        return std::nullopt;
    } catch (const FileReadingLoopEndOfFileError&) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

VUPOfferManager::VUPOfferManager(OfferAgentServices& services) : services_(services) {}

VUPOfferManager::~VUPOfferManager() = default;

VUPOfferManager& VUPOfferManager::The() {
    static VUPOfferManager own(AgentOfferServices());
    VUPOfferManager* installed = InstalledOfferManager();
    return installed != nullptr ? *installed : own;
}

void VUPOfferManager::Install(VUPOfferManager* manager) {
    InstalledOfferManager() = manager;
}

std::uint32_t VUPOfferManager::AdviceCount() const {
    return AdviceList::TheAdviceList().Count();
}

OfferHeaderReader& VUPOfferManager::Reader() const {
    static ActionOfferHeaderReader own;
    return reader_ != nullptr ? *reader_ : own;
}

void VUPOfferManager::SetVUPV3(bool on) {
    v3_ = on;
    correlating_ = false;
    if (on) {
        offersChanged_ = true;
        return;
    }
    offersChanged_ = false;
    // The messages are no longer known to the manager: the content store hands them over again
    // when the mode is switched back on.
    AdviceList& list = AdviceList::TheAdviceList();
    for (const VUPOfferItem& entry : offers_)
        if (entry.adviceIndex < list.Count()) {
            MessageLocation& location = list[entry.adviceIndex];
            location.SetDisplayState(location.DisplayState() & ~MessageLocation::offerMark);
        }
    offers_.clear();
    correlationMap_.clear();
}

void VUPOfferManager::AddVUPOffer(MessageLocation& location, std::uint32_t adviceIndex,
                                  bool relevanceChanged) {
    if (!v3_) return;
    location.SetDisplayState(location.DisplayState() | MessageLocation::offerMark);
    const std::uint64_t id = location.DravinID();
    auto at = offers_.begin();
    for (; at != offers_.end(); ++at) {
        if (services_.GetStopRequest()) {
            at = offers_.end();
            break;
        }
        if (at->actionId < id || (at->actionId == id && at->adviceIndex < adviceIndex)) continue;
        if (at->actionId > id || at->adviceIndex > adviceIndex) break;
        // Tracked already.
        if (!relevanceChanged) return;
        const bool relevant = location.HasFlag(MessageFlag::relevant);
        // Relevant again while accepted: a new instance, which must be accepted again.
        if (relevant == at->relevant && !(at->accepted && at->relevant)) return;
        at->relevant = relevant;
        SendOfferRelevanceChanges(*at);
        offersChanged_ = true;
        return;
    }
    VUPOfferItem entry;
    entry.adviceIndex = adviceIndex;
    entry.actionId = id;
    entry.relevant = location.HasFlag(MessageFlag::relevant);
    entry.accepted = OfferAcceptedInState(location);
    offers_.insert(at, std::move(entry));
    offersChanged_ = true;
}

void VUPOfferManager::DoWork() {
    if (!v3_ || !offersChanged_) return;
    for (VUPOfferItem& entry : offers_) {
        if (services_.GetStopRequest()) {
            offersChanged_ = false;
            return;
        }
        if (entry.adviceIndex >= AdviceCount()) continue;
        const bool announce = !entry.offerSent;
        entry.offerSent = true;
        MessageLocation& location = AdviceList::TheAdviceList()[entry.adviceIndex];
        if (!location.HasFlag(MessageFlag::actionContent70)) continue;
        const bool sendBody =
            !entry.bodySent && (entry.accepted || TotalActiveCount(location) != 0);
        if (!announce && !sendBody) continue;
        OfferGroupHeaders headers;
        std::string endUserGroup;
        try {
            headers = Reader().ReadGroupHeaders(location);
            endUserGroup = Decoded(headers.actionUIEndUserGroup);
        } catch (const std::exception&) {
            services_.DebugMessage("Error reading group headers for VUP offer.");
            continue;
        }
        const bool leader = IsGroupLeader(entry.adviceIndex);
        const bool remoteConsoles = headers.actionUIRemoteConsoles == 1;
        if (announce)
            SendOfferAvailable(entry, location, leader, remoteConsoles, endUserGroup, headers);
        if (sendBody) {
            entry.bodySent = true;
            SendActionBody(entry.adviceIndex, leader, remoteConsoles, endUserGroup);
        }
        services_.Balance();
    }
    offersChanged_ = false;
}

void VUPOfferManager::SendOfferAvailable(VUPOfferItem& entry, const MessageLocation& location,
                                         bool groupLeader, bool remoteConsoles,
                                         const std::string& endUserGroup,
                                         const OfferGroupHeaders& headers) {
    try {
        ActionData action;
        OfferActionRange range;
        if (!groupLeader && ParseAction(location, range)) {
            OpenFileUse use(location.File());
            Reader().ReadActionFields(location.File(), range.start, range.end,
                                      location.HasFlag(MessageFlag::actionContent70), action);
        }
        auto offer = std::make_unique<UIOfferData>();
        offer->title = Decoded(headers.actionUIName);
        if (offer->title.empty()) offer->title = Decoded(headers.postActionUIMessageTitle);
        offer->category = Decoded(headers.offerUICategory);
        offer->description = PreprocessHTMLEscapedRelevance(Decoded(headers.offerUIHTML));
        action.postActionShutdown = headers.postActionShutdown;
        action.endUserGroup = endUserGroup;
        action.offerAnnounce = headers.offerAnnounce == 1;

        const ActionManager& actions = ActionManager::The();
        bool hasDelay = false;
        std::uint32_t delay = 0;
        std::uint32_t postAction = actions.IncludedRestartCommand(0, action, 0, hasDelay, delay);
        bool issueDateValid = false;
        Instant issueDate = actions.GetActionIssueDate(action, issueDateValid);
        std::uint32_t members = 0;
        std::string memberIds;
        if (groupLeader)
            actions.GetSubActionIds(entry.adviceIndex, members, memberIds, postAction,
                                    issueDateValid ? nullptr : &issueDate);

        if (!headers.dravinCorrelation.empty()) {
            correlationMap_.emplace(headers.dravinCorrelation, entry.actionId);
            entry.correlationTag = headers.dravinCorrelation;
        }
        offer->offerId = entry.actionId;
        offer->endUserGroup = endUserGroup;
        offer->metaData = headers.actionUIMetaData;
        offer->subActionIds = memberIds;
        offer->correlationTag = entry.correlationTag;
        offer->actionState = services_.GetLastActionStateString(entry.actionId);
        offer->postActionCommand = postAction;
        offer->issueDate = issueDate;
        offer->isGroup = groupLeader;
        offer->subActionCount = members;
        offer->remoteConsoles = remoteConsoles;
        offer->announce = action.offerAnnounce;
        offer->relevant = entry.relevant;
        offer->beenAccepted = location.HasFlag(MessageFlag::beenAccepted);
        services_.WriteToIOMan(std::move(offer));
    } catch (const std::exception&) {
        services_.DebugMessage("Error sending OfferAvailable to VUP.");
    }
}

void VUPOfferManager::SendActionBody(VUPOfferItem& entry) {
    if (!v3_ || entry.bodySent) return;
    entry.bodySent = true;
    if (entry.adviceIndex >= AdviceCount()) return;
    MessageLocation& location = AdviceList::TheAdviceList()[entry.adviceIndex];
    if (!location.HasFlag(MessageFlag::actionContent70)) return;
    OfferGroupHeaders headers;
    std::string endUserGroup;
    try {
        headers = Reader().ReadGroupHeaders(location);
        endUserGroup = Decoded(headers.actionUIEndUserGroup);
    } catch (const std::exception&) {
        services_.DebugMessage("Error reading group headers for VUP action body.");
        return;
    }
    SendActionBody(entry.adviceIndex, IsGroupLeader(entry.adviceIndex),
                   headers.actionUIRemoteConsoles == 1, endUserGroup);
}

void VUPOfferManager::SendActionBody(std::uint32_t adviceIndex, bool groupLeader,
                                     bool remoteConsoles, const std::string& endUserGroup) {
    AdviceList& list = AdviceList::TheAdviceList();
    if (!groupLeader) {
        SendTheAction(list[adviceIndex], remoteConsoles, endUserGroup);
        return;
    }
    if (services_.GetStopRequest()) return;
    ActionManagerServices& actions = ActionManagerServices::Current();
    for (std::uint32_t member = 0; member <= std::numeric_limits<std::uint16_t>::max(); ++member) {
        const std::uint32_t index =
            actions.FindSubActionAdviceListIndex(adviceIndex, static_cast<std::uint16_t>(member));
        if (index >= AdviceCount()) return;
        SendTheAction(list[index], remoteConsoles, endUserGroup);
        services_.Balance();
        if (services_.GetStopRequest()) return;
    }
}

void VUPOfferManager::SendTheAction(MessageLocation& location, bool remoteConsoles,
                                    const std::string& endUserGroup) {
    try {
        OfferActionRange range;
        if (!ParseAction(location, range)) return;
        MessageFile& file = location.File();
        OpenFileUse use(file);
        ActionData action;
        Reader().ReadActionFields(file, range.start, range.end,
                                  location.HasFlag(MessageFlag::actionContent70), action);
        const char* typeName = action.contentType.Name();
        const std::string scriptType = typeName != nullptr ? typeName : "";
        const std::uint64_t begin = range.start + action.bodyBegin;
        if (begin > range.end || range.end - begin > 4294967295u) throw ActionScriptTooLong();
        std::string utf8;
        if (std::optional<std::string> script = ReadScript(file, begin, range.end)) {
            if (!ClientZqvToUTF8(*script, utf8, "VUPOfferManager")) return;
        } else {
            utf8 = cScriptUnreadable;
        }
        services_.WriteToIOMan(std::make_unique<UIActionScriptData>(
            location.DravinID(), scriptType, utf8, endUserGroup, remoteConsoles));
    } catch (const std::exception&) {
        services_.DebugMessage("Error sending ActionScript to VUP.");
    }
}

void VUPOfferManager::SendOfferRelevanceChange(const MessageLocation& location,
                                               VUPOfferItem& entry) {
    // A newly relevant offer must be accepted again.
    if (entry.relevant) entry.accepted = false;
    OfferGroupHeaders headers;
    std::string endUserGroup;
    try {
        headers = Reader().ReadGroupHeaders(location);
        endUserGroup = Decoded(headers.actionUIEndUserGroup);
    } catch (const std::exception&) {
        services_.DebugMessage("Error reading group headers for VUP offer relevance change.");
        return;
    }
    services_.WriteToIOMan(std::make_unique<UIOfferRelevanceChangeData>(
        entry.actionId, entry.relevant, endUserGroup, headers.actionUIRemoteConsoles == 1));
}

void VUPOfferManager::SendOfferRelevanceChanges(VUPOfferItem& entry) {
    try {
        if (entry.adviceIndex < AdviceCount()) {
            const MessageLocation& location = AdviceList::TheAdviceList()[entry.adviceIndex];
            if (location.HasFlag(MessageFlag::actionContent70))
                SendOfferRelevanceChange(location, entry);
        }
        if (correlating_) return;
        correlating_ = true;
        // Each other action announced with the tag, once; the evaluations may change the list.
        std::set<std::uint64_t> correlated;
        const auto [first, last] = correlationMap_.equal_range(entry.correlationTag);
        for (auto at = first; at != last; ++at)
            if (at->second != entry.actionId) correlated.insert(at->second);
        for (const std::uint64_t actionId : correlated)
            EvaluateCorrelatedOffer(actionId);
        correlating_ = false;
    } catch (const std::exception&) {
        services_.DebugMessage("Error evaluating correlated offers.");
        correlating_ = false;
    }
}

void VUPOfferManager::EvaluateCorrelatedOffer(std::uint64_t actionId) {
    ContentAdviceList* list = List();
    for (VUPOfferItem& entry : offers_) {
        if (entry.actionId != actionId || entry.adviceIndex >= AdviceCount()) continue;
        const std::uint32_t index = entry.adviceIndex;
        MessageLocation& location = AdviceList::TheAdviceList()[index];
        if (!location.HasFlag(MessageFlag::actionContent70)) continue;
        {
            const ClientContentEvaluationTimer timer("Evaluate Correlated Offer State", location);
            if (list != nullptr && list->Evaluator() != nullptr) {
                const DravinRelevance relevance = list->Evaluator()->Evaluate(location, index);
                list->UpdateRelevance(location, index, relevance.result, relevance.outcome,
                                      relevance.subAction);
            }
        }
        offersChanged_ = true;
        services_.Balance();
    }
}

void VUPOfferManager::OfferAccepted(MessageLocation& location, std::uint32_t adviceIndex) {
    if (!v3_) return;
    const std::uint64_t id = location.DravinID();
    for (VUPOfferItem& entry : offers_) {
        if (services_.GetStopRequest() || entry.actionId > id) return;
        if (entry.actionId != id || entry.adviceIndex != adviceIndex) continue;
        entry.accepted = true;
        SendActionBody(entry);
        offersChanged_ = true;
        return;
    }
}

void VUPOfferManager::RemoveAdviceIndices(std::uint32_t first, std::uint32_t last) {
    if (!v3_) return;
    for (auto at = offers_.begin(); at != offers_.end();) {
        if (at->adviceIndex < first) {
            ++at;
            continue;
        }
        if (at->adviceIndex >= last) {
            at->adviceIndex -= last - first;
            ++at;
            continue;
        }
        RemoveFromCorrelationMap(at->actionId);
        services_.WriteToIOMan(std::make_unique<UIRemoveOfferData>(at->actionId, true));
        at = offers_.erase(at);
        offersChanged_ = true;
    }
}

void VUPOfferManager::RemoveFromCorrelationMap(std::uint64_t actionId) {
    for (auto at = correlationMap_.begin(); at != correlationMap_.end(); ++at)
        if (at->second == actionId) {
            correlationMap_.erase(at);
            return;
        }
}

bool ParseAction(const MessageLocation& location, OfferActionRange& range) {
    ActionContent content;
    try {
        const ActionContentFiller filler(content, location.File(), location.Start(),
                                         location.GetRange().end);
    } catch (const MessageFormatError&) {
        return false;
    }
    if (content.topType != MIMEType(MIMEType::multipartRelated) || content.Count() != 1 ||
        content[0].type != MIMEType(ActionContentType::ridezeviAction))
        return false;
    range.start = location.Start() + content[0].bodyPosition;
    range.end = location.Start() + content[0].endPosition;
    return true;
}
