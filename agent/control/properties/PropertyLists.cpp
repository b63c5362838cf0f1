// Building the lists of retrieved properties from the content store. The lists are rebuilt only
// when their sources changed, in two phases, each with a SHA-1 fingerprint of what it read:
//
// 1. the relevant analyses of the action-family sites and the universal properties of the master
//    action site (their content files and the files' times): the analyses activate templates and
//    add the properties they reference, the universal properties add themselves;
// 2. the analyses the action list's properties refer to (site URL and analysis id): their
//    templates supply the definitions of the action list's properties.
//
// Also the lookups of a property's message and the inspector's view of the message whose
// properties are being evaluated.
#include "agent/control/properties/PropertyListFiles.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/eval/analysis/AnalysisReceiver.h"
#include "agent/eval/analysis/AnalysisTemplateReceiver.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/fileutil/SameFileContent.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"

#include <array>
#include <exception>
#include <set>
#include <utility>

namespace {

constexpr std::uint32_t cRebuildBalanceEvery = 4;
constexpr std::string_view cQuestionDefinitions = "columns_qid";

RevisedQuestionPurge& PropertyRevisionPurge() {
    static RevisedQuestionPurge purge;
    return purge;
}

bool CompleteMessage(const MessageLocation& location) {
    return location.HasFlag(MessageFlag::complete);
}

// SHA-1 over what is fed to it; an empty text when the crypto library cannot make it.
class PropertyFingerprint {
public:
    PropertyFingerprint() {
        try {
            digest_(nidSHA1);
            digest_.Start();
        } catch (const std::exception&) {
            failed_ = true;
        }
    }
    void Add(ConstData bytes) {
        if (failed_) return;
        try {
            digest_.Receive(bytes);
        } catch (const std::exception&) {
            failed_ = true;
        }
    }
    void AddNumber(std::uint64_t value) {
        std::array<std::uint8_t, 8> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
        Add(ConstData(bytes.data(), bytes.size()));
    }
    std::string Value() {
        if (failed_) return {};
        try {
            digest_.ReceiveEnd();
            const ConstData value = digest_.Value().Bytes();
            return {reinterpret_cast<const char*>(value.begin()), value.Size()};
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    OpenSSLHashReceiver digest_;
    bool failed_ = false;
};

} // namespace

bool ContentPropertyServices::RebuildLists(PropertyManager& manager) {
    return manager.LoadAnalysisPropertyList();
}

bool ContentPropertyServices::IsMasterActionSite(const MessageFileOwner& owner) {
    const auto* site = dynamic_cast<const Site*>(&owner);
    if (!site) return false;
    const SiteType& type = site->m_siteType;
    return type.IsActionSite() && !type.IsOperatorSite() && !type.IsCustomSite() &&
           !type.IsMailboxSite();
}

bool ContentPropertyServices::IsActionFamilySite(const MessageFileOwner& owner) {
    const auto* site = dynamic_cast<const Site*>(&owner);
    if (!site) return false;
    const SiteType& type = site->m_siteType;
    return IsMasterActionSite(owner) || type.IsOperatorSite() || type.IsMailboxSite();
}

FileLocation ContentPropertyServices::SiteDataFolder(const MessageFileOwner& owner) {
    const auto* site = dynamic_cast<const Site*>(&owner);
    return site ? site->DataFolder() : FileLocation();
}

bool ContentPropertyServices::QuestionDefinitionFiles(FileLocation& gathered,
                                                      FileLocation& current) {
    for (std::uint32_t i = 0, count = AdviceList::TheAdviceList().Count(); i < count; ++i) {
        const auto* site =
            dynamic_cast<const Site*>(&AdviceList::TheAdviceList()[i].File().Owner());
        if (!site || !IsMasterActionSite(*site)) continue;
        gathered = site->m_gatherFolder.Child(StdToUTF8Ref(cQuestionDefinitions));
        current = site->m_siteFolder.Child(StdToUTF8Ref(cQuestionDefinitions));
        return true;
    }
    return false;
}

std::string ContentPropertyServices::ReadPropertyText(const AnalysisPropertyList& list,
                                                      const AnalysisProperty& property,
                                                      std::uint32_t& index) {
    if (property.siteIndex >= list.siteList.size()) throw NoSuchSite();
    index = PropertyManager::FindDravinMessageLocation(list.siteList[property.siteIndex],
                                                       property.analysisId);
    MessageFile& file = AdviceList::TheAdviceList()[index].File();
    OpenFileUse use(file);
    std::string text;
    std::array<std::uint8_t, 1024> block;
    for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(),
                              property.sourceBegin, property.sourceEnd);
         loop.Unfinished(); ++loop)
        text.append(reinterpret_cast<const char*>((*loop).begin()), (*loop).Size());
    return text;
}

void PropertyManager::SetRevisedQuestionPurge(RevisedQuestionPurge purge) {
    PropertyRevisionPurge() = std::move(purge);
}

std::uint32_t PropertyManager::FindDravinMessageLocation(std::string_view siteURL,
                                                         std::uint64_t id) {
    AdviceList& advice = AdviceList::TheAdviceList();
    const MessageFileOwner* lastOwner = nullptr;
    bool lastMatched = false;
    bool siteSeen = false;
    for (std::uint32_t i = 0, count = advice.Count(); i < count; ++i) {
        MessageLocation& location = advice[i];
        const MessageFileOwner* owner = &location.File().Owner();
        if (owner != lastOwner) {
            lastOwner = owner;
            lastMatched = AnalysisSiteURL(location) == siteURL;
        }
        if (!lastMatched) continue;
        siteSeen = true;
        if (location.DravinID() == id && CompleteMessage(location)) return i;
    }
    if (!siteSeen) throw NoSuchSite();
    throw PropertyMessageMissing();
}

bool PropertyManager::IsUniversalProperty(MessageLocation& location) {
    if (!Services().IsMasterActionSite(location.File().Owner())) return false;
    const FileName name = location.File().Location().Name();
    return name.HasPrefix(U8("question"), false) && name.HasSuffix(U8(".zqv"), false);
}

std::string PropertyManager::FingerprintPhase1Data() {
    PropertyFingerprint fingerprint;
    AdviceList& advice = AdviceList::TheAdviceList();
    for (std::uint32_t i = 0, count = advice.Count(); i < count; ++i) {
        MessageLocation& location = advice[i];
        if (!CompleteMessage(location)) continue;
        const bool relevantAnalysis =
            location.HasFlag(MessageFlag::relevant) && location.HasFlag(MessageFlag::analysis);
        if (!relevantAnalysis && !IsUniversalProperty(location)) continue;
        const AutoUString<UTF8> path = location.File().Location().GetDisplayPath();
        fingerprint.Add(ConstData(path.begin(), path.SizeInUnits()));
        fingerprint.AddNumber(
            static_cast<std::uint64_t>(location.File().StoredTime().Microseconds()));
    }
    return fingerprint.Value();
}

std::string PropertyManager::FingerprintPhase2Data() {
    std::set<std::pair<std::string, std::uint64_t>> analyses;
    for (const AnalysisProperty& property : actionAnalysisPropertyList.properties)
        if (property.siteIndex < actionAnalysisPropertyList.siteList.size())
            analyses.emplace(actionAnalysisPropertyList.siteList[property.siteIndex],
                             property.analysisId);
    PropertyFingerprint fingerprint;
    for (const auto& [url, id] : analyses) {
        fingerprint.Add(ConstData(url));
        fingerprint.AddNumber(id);
    }
    return fingerprint.Value();
}

void PropertyManager::InvalidateAnalysisTemplates() {
    for (AnalysisTemplate& entry : analysisTemplate) {
        entry.inUse = false;
        entry.list.Invalidate();
    }
}

void PropertyManager::StreamAnalysisTemplateBody(AnalysisPropertyList& list,
                                                 MessageLocation& location, bool add) {
    AnalysisTemplateReceiver properties(list, location, add);
    AnalysisTemplateDravinReceiver(location, properties).Parse();
}

void PropertyManager::StreamAnalysisBody(MessageLocation& location) {
    AnalysisReceiver activation(actionAnalysisPropertyList);
    ReadAnalysisMessage(location, activation);
    const ConstData site = activation.GetSiteContext();
    if (site.IsEmpty() || activation.GetDravinID() == 0) return;
    AddToAnalysisTemplates(std::string(reinterpret_cast<const char*>(site.begin()), site.Size()),
                           activation.GetDravinID());
}

void PropertyManager::AddToAnalysisTemplates(const std::string& siteURL, std::uint64_t analysisId) {
    AnalysisTemplate* found = nullptr;
    for (AnalysisTemplate& entry : analysisTemplate)
        if (entry.siteURL == siteURL && entry.analysisId == analysisId) found = &entry;
    const std::uint32_t index = FindDravinMessageLocation(siteURL, analysisId);
    MessageLocation& location = AdviceList::TheAdviceList()[index];
    if (!found) {
        found = &analysisTemplate.emplace_back();
        found->siteURL = siteURL;
        found->analysisId = analysisId;
        found->list.global = false;
        found->list.siteURL = siteURL;
        found->list.analysisId = analysisId;
    }
    found->inUse = true;
    found->list.dataFolder = Services().SiteDataFolder(location.File().Owner());
    StreamAnalysisTemplateBody(found->list, location, true);
}

void PropertyManager::StreamUniversalProperty(MessageLocation& location) {
    const std::uint64_t id = location.DravinID();
    if (!actionAnalysisPropertyList.ExistsProperty(id, true))
        actionAnalysisPropertyList.AddAnalysisProperty(id, AnalysisSiteURL(location), id, 1, false,
                                                       true);
    StreamAnalysisTemplateBody(actionAnalysisPropertyList, location, false);
}

void PropertyManager::FindAndEraseInvalid() {
    actionAnalysisPropertyList.properties.remove_if(
        [](const AnalysisProperty& property) { return !property.valid; });
    for (AnalysisTemplate& entry : analysisTemplate)
        entry.list.properties.remove_if(
            [](const AnalysisProperty& property) { return !property.valid; });
}

bool PropertyManager::LoadAnalysisPropertyList() {
    bool rebuilt = false;
    const std::string phase1 = FingerprintPhase1Data();
    if (phase1.empty() || phase1 != phase1Fingerprint) {
        rebuilt = true;
        phase1Fingerprint = phase1;
        actionAnalysisPropertyList.Invalidate();
        InvalidateAnalysisTemplates();
        AdviceList& advice = AdviceList::TheAdviceList();
        for (std::uint32_t i = 0, count = advice.Count(); i < count; ++i) {
            if (i % cRebuildBalanceEvery == 0) Services().BalanceCpu();
            if (Services().StopRequested()) {
                // The rebuild is abandoned with nothing erased; the next preparation starts it
                // again.
                phase1Fingerprint.clear();
                return false;
            }
            MessageLocation& location = advice[i];
            if (!CompleteMessage(location)) continue;
            // A message that cannot be read is passed over: the others still define properties.
            try {
                if (location.HasFlag(MessageFlag::relevant) &&
                    location.HasFlag(MessageFlag::analysis) &&
                    Services().IsActionFamilySite(location.File().Owner()))
                    StreamAnalysisBody(location);
                else if (IsUniversalProperty(location))
                    StreamUniversalProperty(location);
            } catch (...) {
            }
        }
        analysisTemplate.remove_if([](const AnalysisTemplate& entry) { return !entry.inUse; });
    }

    const std::string phase2 = FingerprintPhase2Data();
    if (rebuilt || phase2.empty() || phase2 != phase2Fingerprint) {
        phase2Fingerprint = phase2;
        std::set<std::pair<std::string, std::uint64_t>> analyses;
        for (const AnalysisProperty& property : actionAnalysisPropertyList.properties)
            if (!property.universal &&
                property.siteIndex < actionAnalysisPropertyList.siteList.size())
                analyses.emplace(actionAnalysisPropertyList.siteList[property.siteIndex],
                                 property.analysisId);
        for (const auto& [url, id] : analyses) {
            try {
                const std::uint32_t index = FindDravinMessageLocation(url, id);
                StreamAnalysisTemplateBody(actionAnalysisPropertyList,
                                           AdviceList::TheAdviceList()[index], false);
            } catch (...) {
                // The analysis is gone or unreadable: its properties stay undefined.
            }
        }
    }

    if (rebuilt) FindAndEraseInvalid();
    return rebuilt;
}

bool PropertyManager::GetCurrentAnalysisProperties(InspectorDravinData* data) {
    const std::uint32_t index = The().currentIndex;
    AdviceList& advice = AdviceList::TheAdviceList();
    if (!data || index >= advice.Count()) return false;
    MessageLocation& location = advice[index];
    if (!CompleteMessage(location)) return false;
    data->index = index;
    data->id = location.DravinID();
    data->relevant = location.HasFlag(MessageFlag::relevant);
    const auto* site = dynamic_cast<const Site*>(&location.File().Owner());
    data->siteName = site ? site->Name() : location.File().Owner().SiteLocatorText();
    data->headerSize = 0;
    data->headersUnavailable = false;
    data->evaluating = false;
    return true;
}

void PropertyManager::PurgeRevisedQuestionResults() {
    FileLocation gathered;
    FileLocation current;
    if (!PropertyRevisionPurge() || !Services().QuestionDefinitionFiles(gathered, current)) return;
    if (!UnixPlatform::StatusOf(gathered).Info().Exists()) return;
    if (SameFileContent(gathered, current)) return;
    PropertyRevisionPurge()(gathered, current,
                            actionAnalysisPropertyList.GetFinalResultsFileLocation(),
                            actionAnalysisPropertyList.GetTemporaryResultsFileLocation());
}
