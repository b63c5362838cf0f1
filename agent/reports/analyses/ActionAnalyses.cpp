// The resample passes, the two analysis runs and the clean-up of results files.
#include "agent/reports/analyses/ActionAnalyses.h"

#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/reports/ReportSelection.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/AnalysisProcessor.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/DravinRelevance.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/advice/RelevantMessage.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/content/OpenFileCache.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/fileerrors/FileErrorMessage.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/streams/LineMaker.h"

#include <array>
#include <memory>
#include <string>

namespace {

// Action state bits read here.
constexpr std::uint16_t cOfferAccepted = 0x100;
constexpr std::uint16_t cHasBeenActive = 0x400;
constexpr std::uint16_t cOldStyleAnalysisKind = 0x08;
constexpr std::uint16_t cActionKind = 0x10;
constexpr std::uint16_t cAnalysisKind = 0x40;
constexpr std::uint16_t cAnalysisTemplateKind = 0x80;

ContentAdviceList& List() {
    return ContentAdviceList::TheAdviceList();
}

bool NotEarlier(const Instant& changed, const Instant& analysed) {
    return !(changed < analysed);
}

bool ConstrainedWith(const ActionState& state, std::uint8_t code) {
    return (state.m_actionFlags & ActionState::constrained) != 0 && state.m_statusCode == code;
}

// Evaluates the message's relevance now and applies it: through the list's on-demand evaluator,
// or by reading the message when none is installed.
void Reevaluate(MessageLocation& location, std::uint32_t index, std::string_view phase) {
    RelevantMessageEvaluator reader(List());
    DravinRelevanceEvaluator* evaluator = List().Evaluator();
    ClientContentEvaluationTimer timer(phase, location);
    const DravinRelevance relevance = (evaluator ? *evaluator : reader).Evaluate(location, index);
    List().UpdateRelevance(location, index, relevance.result, relevance.outcome,
                           relevance.subAction);
}

std::string WithoutTrailingLineBreaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Hands changed results to the action manager and, for an action that has run, to the user
// interface. Its failures are dropped: the analysed date still moves.
void HandOverResults(std::uint64_t actionId, const ActionState& state, const Instant& now,
                     const std::string& results, bool offer) noexcept {
    try {
        ActionManagerServices::Current().UpdatePerActionInstantiationState(
            actionId, state.m_firstActiveCount, state.m_activeCount, now, state.m_activeLineNumber,
            results);
        if ((state.m_actionFlags & cHasBeenActive) == 0 && state.m_firstActiveCount == 0) return;
        const auto count =
            static_cast<std::uint16_t>(state.m_firstActiveCount + (state.m_activeCount == 0));
        WriteToIOMan(
            std::make_unique<UIActionProgressData>(actionId, count, 0, results, 0, 0, offer));
    } catch (...) {
        // The results file is saved; the next change hands the results over again.
    }
}

// The relevant value of a group with action content 70: it ran a line, it is held by status
// 220, or one of its sub-actions failed validly.
bool GroupRelevantValue(std::uint32_t index, const ActionState& state) {
    if (state.m_lastActiveLineNumber != 0 || ConstrainedWith(state, 220)) return true;
    for (std::uint32_t n = 0; n <= 0xFFFF; ++n) {
        const std::uint32_t sub = ActionManagerServices::Current().FindSubActionAdviceListIndex(
            index, static_cast<std::uint16_t>(n));
        if (sub >= List().Count()) return false;
        const MessageLocation& subAction = List()[sub];
        if (subAction.HasFlag(MessageFlag::failed) && subAction.HasFlag(MessageFlag::failedValid))
            return true;
    }
    return false;
}

// The property line of an action's analysis.
std::string ActionPropertyLine(std::uint64_t id, bool expired, bool relevant) {
    const std::string text = std::to_string(id);
    return "q" + text + ": action " + text + " as string & \"notexpired=\" & \"" +
           (expired ? "False" : "True") + "\" & \":relevant=\" & \"" +
           (relevant ? "True" : "False") + "\" & \":\"";
}

// Feeds the bytes [begin, end) of the message's file to `lines`, chunk by chunk.
void FeedBody(MessageFile& file, std::uint64_t begin, std::uint64_t end, LineMaker& lines) {
    std::array<std::uint8_t, 4096> block;
    for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(), begin, end);
         loop.Unfinished(); ++loop)
        lines.Receive(*loop);
}

// Re-evaluates the message that an old-style analysis names by its site and dravin context.
void EvaluateNamedMessage(std::string_view siteContext, std::string_view dravinContext) {
    std::uint64_t id = 0;
    if (!ConstDataToUint64(ConstData(dravinContext), id)) return;
    std::unique_ptr<URL> site;
    try {
        site = std::make_unique<URL>(StdToUTF8Ref(siteContext));
    } catch (const DebuggableException&) {
        return; // A site context that is no URL names no site.
    }
    List().EvaluateDravinRelevance(*site, id);
}

} // namespace

void ResampleActionAnalysis(bool force) {
    // Without an action site there are no action analyses to keep.
    if (!ActionManagerServices::Current().GetActionSite()) return;
    for (const bool groupPass : {false, true}) {
        std::uint32_t lastActionIndex = 0;
        const std::uint32_t count = List().Count();
        for (std::uint32_t index = 0; index < count && index < List().Count(); ++index) {
            ResampleOneActionAnalysis(force, index, groupPass, lastActionIndex);
            if (AbortReport()) return;
        }
    }
}

void ResampleOneActionAnalysis(bool force, std::uint32_t index, bool groupPass,
                               std::uint32_t& lastActionIndex) {
    MessageLocation& message = List()[index];
    if (!message.File().Owner().IsActionSite()) return;
    if (message.HasFlag(MessageFlag::suppressReporting)) return;
    const bool leader = List().IsMultiActionGroupLeader(index);
    if (leader != groupPass) return;
    const bool content70 = message.HasFlag(MessageFlag::actionContent70);
    const bool activated = message.HasFlag(MessageFlag::userNotify) &&
                           message.HasFlag(MessageFlag::leaf) && !content70;
    if (!activated) {
        if (leader && !NeedToRunGroupAnalysis(message, index)) return;
        if (!leader && !(content70 && NeedToRunSingleActionAnalysis(message, index))) return;
    }
    if (leader) {
        RunActionAnalysis(index, message, force, true, content70);
    } else if (content70) {
        RunActionAnalysis(index, message, force, false, true);
    } else {
        std::uint16_t kind = 0;
        {
            NotationReference notation(message);
            if ((notation->GetActionState().m_actionFlags & ActionState::contentKindMask) == 0)
                DetermineDravinType(message, notation);
            kind = notation->GetActionState().m_actionFlags & ActionState::contentKindMask;
        }
        if (kind & cActionKind) lastActionIndex = index;
        if (!(kind & (cAnalysisKind | cAnalysisTemplateKind)) && (kind & cOldStyleAnalysisKind))
            RunOldAnalysis(index, message, force, lastActionIndex);
    }
    Reporting().BalanceCpu();
}

bool NeedToRunSingleActionAnalysis(MessageLocation& location, std::uint32_t index) {
    if (List().IsSubAction(index)) {
        NotationReference leader(List().GetMultiActionGroupLeader(index));
        if ((leader->Flags() & MessageFlag::beenTargeted) == 0) return false;
    }
    NotationReference notation(location);
    if ((notation->Flags() & MessageFlag::beenTargeted) == 0) return false;
    return NotEarlier(notation->DateChanged(), notation->DateAnalyzed());
}

bool NeedToRunGroupAnalysis(MessageLocation& leader, std::uint32_t index) {
    if (!leader.HasFlag(MessageFlag::beenReceived) && leader.HasFlag(MessageFlag::applicable) &&
        !leader.HasFlag(MessageFlag::relevant))
        return false;
    NotationReference notation(leader);
    if ((notation->Flags() & MessageFlag::beenTargeted) == 0) return false;
    if (NotEarlier(notation->DateChanged(), notation->DateAnalyzed())) return true;
    const std::uint16_t line = notation->GetActionState().m_activeLineNumber;
    if (line == 0) return false;
    const std::uint32_t sub = ActionManagerServices::Current().FindSubActionAdviceListIndex(
        index, static_cast<std::uint16_t>(line - 1));
    if (sub >= List().Count()) return false;
    const Instant analysed = notation->DateAnalyzed();
    NotationReference subAction(List()[sub]);
    return NotEarlier(subAction->DateChanged(), analysed);
}

void RunActionAnalysis(std::uint32_t index, MessageLocation& location, bool force, bool isGroup,
                       bool actionContent70) {
    ActionState state;
    {
        NotationReference notation(location);
        state = notation->GetActionState();
    }
    if (!force && (state.m_actionFlags & cHasBeenActive) == 0) return;
    const bool offer = location.HasFlag(MessageFlag::offer);
    const bool accepted = (state.m_actionFlags & cOfferAccepted) != 0;
    const bool held = ConstrainedWith(state, 219);
    if (offer && !accepted && !held && !location.HasFlag(MessageFlag::beenRelevant)) return;
    Site* actionSite = ActionManagerServices::Current().GetActionSite();
    if (!actionSite) return;
    try {
        Reevaluate(location, index,
                   isGroup ? "Group Analysis Relevance" : "Single Action Analysis Relevance");
        NewEvaluationContext context(location.File().Owner().SiteMapEntry(), index, false);
        const std::uint64_t id = location.DravinID();
        AnalysisProcessor processor(id | cActionAnalysisBit, actionSite,
                                    AdviceListReceiver::context);
        const bool relevant = isGroup && actionContent70 ? GroupRelevantValue(index, state)
                                                         : location.HasFlag(MessageFlag::failed);
        const std::string line =
            ActionPropertyLine(id, location.HasFlag(MessageFlag::expired), relevant);
        LineReceiver& receiver = processor.GetLineReceiver();
        receiver.Start(0);
        receiver.Receive(ConstData(line));
        {
            ClientContentEvaluationTimer timer(
                isGroup ? "Group Analysis" : "Single Action Analysis", location, id);
            receiver.ReceiveEnd(line.size());
        }
        if (AbortReport()) return;
        const Instant now = Reporting().Now();
        if (processor.SaveDifferentResults() && (!offer || accepted || held))
            HandOverResults(id, state, now, WithoutTrailingLineBreaks(processor.ResultsText()),
                            offer);
        location.SetDateAnalyzed(now);
    } catch (const FileIOError&) {
        Reporting().LogEntry(std::string(isGroup ? "Error running group analysis: "
                                                 : "Error running single action analysis: ") +
                             UTF8ToStd(FileErrorMessage::GetErrorMessage()));
    }
}

void RunOldAnalysis(std::uint32_t index, MessageLocation& analysis, bool force,
                    std::uint32_t lastActionIndex) {
    const std::uint64_t analysisId = analysis.DravinID();
    const std::uint64_t actionId = analysisId & cActionIdMask;
    std::uint32_t actionIndex = 0;
    bool found = false;
    if (analysisId != actionId) {
        if (lastActionIndex < List().Count() && List()[lastActionIndex].DravinID() == actionId) {
            actionIndex = lastActionIndex;
            found = true;
        } else {
            found = ActionIndexFromAnalysis(analysisId, lastActionIndex, actionIndex);
        }
    }
    ActionState state;
    bool active = false, offer = false, accepted = false, held = false;
    if (found) {
        MessageLocation& action = List()[actionIndex];
        NotationReference notation(action);
        state = notation->GetActionState();
        active = (state.m_actionFlags & cHasBeenActive) != 0;
        offer = action.HasFlag(MessageFlag::offer);
        accepted = (state.m_actionFlags & cOfferAccepted) != 0;
        held = offer && !accepted && ConstrainedWith(state, 219);
    }
    if (!force && !active) return;
    if (offer && !accepted && !held && !analysis.HasFlag(MessageFlag::beenRelevant)) return;
    Site* actionSite = ActionManagerServices::Current().GetActionSite();
    if (!actionSite) return;
    try {
        Reevaluate(analysis, index, "Analysis Relevance");
        if (!analysis.HasFlag(MessageFlag::relevant)) {
            analysis.SetUserNotify(false);
            return;
        }
        MessageFile& file = analysis.File();
        ActionContent content;
        ActionContentFiller filler(content, file, analysis.Start(), analysis.GetRange().end);
        if (content.Count() != 0 || content.topType.Value() != ActionContentType::ridezeviAnalysis)
            return;
        NewEvaluationContext context(file.Owner().SiteMapEntry(), index, false);
        AnalysisProcessor processor(analysisId, actionSite, AdviceListReceiver::context);
        OpenFileUse use(file);
        LineMaker lines(processor.GetLineReceiver());
        const std::uint64_t bodyStart = analysis.Start() + content.descriptionStart;
        lines.Start(bodyStart);
        FeedBody(file, bodyStart, analysis.GetRange().end, lines);
        {
            ClientContentEvaluationTimer timer("Analysis", analysis, actionId);
            lines.ReceiveEnd();
        }
        if (AbortReport()) return;
        const Instant now = Reporting().Now();
        if (processor.SaveDifferentResults()) {
            EvaluateNamedMessage(filler.SiteContext(), filler.DravinContext());
            if (found && (!offer || accepted || held))
                HandOverResults(actionId, state, now,
                                WithoutTrailingLineBreaks(processor.ResultsText()), offer);
        }
        analysis.SetDateAnalyzed(now);
    } catch (const FileIOError&) {
        Reporting().LogEntry("Error running old style analysis: " +
                             UTF8ToStd(FileErrorMessage::GetErrorMessage()));
    }
}

bool ActionIndexFromAnalysis(std::uint64_t analysisId, std::uint32_t hint, std::uint32_t& index) {
    ContentAdviceList& list = List();
    const std::uint32_t count = list.Count();
    if (hint >= count) return false;
    const std::uint64_t wanted = analysisId & cActionIdMask;
    const MessageFileOwner* site = &list[hint].File().Owner();
    const auto matches = [&](std::uint32_t i) {
        return list[i].DravinID() == wanted && &list[i].File().Owner() == site;
    };
    const std::uint32_t start = hint >= 5 ? hint - 5 : 0;
    for (std::uint32_t i = start; i < count; ++i)
        if (matches(i)) return index = i, true;
    for (std::uint32_t i = 0; i < start; ++i)
        if (matches(i)) return index = i, true;
    return false;
}

void RemoveOldAnalyses() {
    if (ContentAdviceList::FilesMissing()) return;
    Site* actionSite = ActionManagerServices::Current().GetActionSite();
    if (!actionSite) return;
    for (const std::string_view extension :
         {AnalysisProcessor::cAnalysisTempExtension, AnalysisProcessor::cAnalysisExtension}) {
        const std::string pattern = std::string(cWildCardPattern) + std::string(extension);
        for (FileLoop loop(actionSite->DataFolder(), StdToUTF8Ref(pattern), false);
             loop.Unfinished(); ++loop) {
            const FileLocation file = loop->Location();
            if (!AnalysisHasValidDravin(file))
                ForceNonexistenceWithRetry(file, ClientFileRetryLog::The());
        }
    }
}

bool AnalysisHasValidDravin(const FileLocation& file) {
    UnixPlatform::FileItem item;
    if (item.Lookup(file) != 0 || !item.IsFile()) return false;
    // The name's bytes: a name that is no text in the local encoding is still judged.
    const std::string path = reinterpret_cast<const char*>(file.LibPath().begin());
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string base = name.substr(0, name.rfind('.'));
    const std::string marker = UTF8ToStd(cRESERVED_MARKER);
    if (base.size() <= marker.size() || base.compare(0, marker.size(), marker) != 0) return false;
    std::uint64_t number = 0;
    if (TryReadAsciiDecimalNumeral(ConstData(std::string_view(base).substr(marker.size())),
                                   number) != ReadNumeralResult::Success)
        return false;
    ContentAdviceList& list = List();
    for (std::uint32_t i = 0; i < list.Count(); ++i) {
        MessageLocation& location = list[i];
        const std::uint64_t id = location.DravinID();
        if ((id == number || id == (number & cActionIdMask)) &&
            location.HasFlag(MessageFlag::complete) && location.File().Owner().IsActionSite() &&
            list.IsLeafOrGroupLeader(location, i))
            return true;
    }
    return false;
}
