// Which content messages go into a report: the classification of a message's content kind, the
// decisions for messages of the advice list and of missing or changed content files, the last
// reported state of an action, and the notices of deleted messages and left sites.
#include "agent/reports/ReportSelection.h"
#include "agent/reports/ReportFolders.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"

#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"

#include <iterator>
#include <system_error>

namespace {

constexpr std::uint16_t oldStyleAnalysisKind = 0x08;
constexpr std::uint16_t otherContentKind = 0x20;
constexpr std::uint16_t analysisKind = 0x40;
constexpr std::uint16_t analysisTemplateKind = 0x80;

std::uint16_t KindOf(const Notation& notation) {
    return notation.GetActionState().m_actionFlags & ActionState::contentKindMask;
}

// The file's name begins with "question", letter case ignored.
bool QuestionFile(const MessageFile& file) {
    return file.Location().Name().HasPrefix(U8("question"), true);
}

bool ActionTypeSite(ReportedSite* site) {
    return site && site->IsActionType();
}

std::string ResultFileName(std::uint64_t id, std::string_view extension) {
    return "__" + std::to_string(id) + std::string(extension);
}

} // namespace

void DetermineDravinType(MessageLocation& location, NotationReference& notation) {
    const MessageContentKind content = Reporting().ReadContentKind(location);
    std::uint16_t kind = otherContentKind;
    if (content.foundNewStyleAnalysis)
        kind = analysisKind;
    else if (content.foundAnalysisTemplate)
        kind = analysisTemplateKind;
    else if (content.topType == "application/x-tarnel-ridezevi-analysis")
        kind = oldStyleAnalysisKind;
    else if (content.topType == "multipart/related" && content.itemCount == 1 &&
             content.firstItemType == "application/x-tarnel-ridezevi-action")
        kind = ActionState::actionKind;
    if ((notation->GetActionState().m_actionFlags & kind) == 0)
        notation.Set()->GetActionState().m_actionFlags |= kind;
    if (kind == analysisKind && !location.HasFlag(MessageFlag::analysis))
        location.SetAnalysis(true);
}

bool ReportManager::KindTest(MessageLocation& location) {
    NotationReference notation(location);
    if (KindOf(*notation) == 0) DetermineDravinType(location, notation);
    if (QuestionFile(location.File())) return false;
    const std::uint16_t kind = KindOf(*notation);
    if (kind & analysisKind) return !Reporting().IsActivationsCompatible();
    if (kind & analysisTemplateKind) return Reporting().IsActivationsCompatible();
    if (kind & (ActionState::actionKind | oldStyleAnalysisKind)) return false;
    return !location.HasFlag(MessageFlag::multiActionGroup);
}

bool ReportManager::ReportThisDravin(bool all, MessageLocation& location,
                                     std::uint32_t rangeStart) {
    const bool notify = location.HasFlag(MessageFlag::userNotify);
    if (all) {
        {
            const NotationReference notation(location);
            if (!notify && notation->ReportSequence() < rangeStart) return false;
            if (!location.HasFlag(MessageFlag::relevant) && notation->DateFalse() == Instant(0))
                return false;
        }
    } else if (!notify) {
        return false;
    }
    if (!ActionTypeSite(Reporting().SiteOf(location.File().Owner()))) return true;
    return KindTest(location);
}

bool ReportManager::ReportThisProblematicDravin(ReportedSite* site, const Notation& notation) {
    if ((notation.Flags() & MessageFlag::relevant) == 0 && notation.DateFalse() == Instant(0))
        return false;
    if (!ActionTypeSite(site)) return true;
    const std::uint16_t kind = KindOf(notation);
    if (kind == 0) return false;
    if (kind & analysisKind) return true;
    if (kind & analysisTemplateKind) return Reporting().IsActivationsCompatible();
    return (kind & (ActionState::actionKind | oldStyleAnalysisKind)) == 0;
}

std::string ReportManager::GetLastActionStateString(std::uint64_t id) {
    const std::uint64_t analysisId = id | 0x80000000u;
    ReportedSite* actionSite = Reporting().ActionSite();
    if (!actionSite) throw ReportFileUnreadable();
    const std::filesystem::path folder = ReportPath(actionSite->DataFolder());
    std::filesystem::path file = folder / ResultFileName(analysisId, ".qtp");
    std::error_code error;
    if (!std::filesystem::exists(file, error)) file = folder / ResultFileName(analysisId, ".qid");
    CloseOnExecInputFile stream(file);
    if (!stream) throw ReportFileUnreadable();
    const std::string text((std::istreambuf_iterator<char>(stream)),
                           std::istreambuf_iterator<char>());
    const auto white = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    std::size_t at = 0;
    while (at < text.size() && !white(text[at]) && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    while (at < text.size() && white(text[at]))
        ++at;
    std::size_t end = text.size();
    while (end > at && white(text[end - 1]))
        --end;
    return text.substr(at, end - at);
}

void ReportManager::NotifyDeletionAction(std::uint64_t id, ReportedSite*) {
    ReportedSite* actionSite = Reporting().ActionSite();
    if (!actionSite) return;
    const std::filesystem::path folder = ReportPath(actionSite->DataFolder());
    const auto removeResults = [&](std::uint64_t which) {
        RemoveQuietly(folder / ResultFileName(which, ".qtp"));
        RemoveQuietly(folder / ResultFileName(which, ".qid"));
    };
    removeResults(id);
    if ((id & 0x80000000u) == 0) removeResults(id | 0x80000000u);
}
