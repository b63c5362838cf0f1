// The retrieved-property tables: lookups by key, the definitions read from analyses, and the
// schedule of each property aligned to the manager's base time.
#include "agent/eval/properties/AnalysisPropertyList.h"

#include "foundation/core/textview/StdTextViews.h"

#include <string>
#include <tuple>

bool AnalysisProperty::TimeToEvaluate(Instant now, Instant base) const {
    if (!HasInterval()) return true;
    const std::int64_t interval = evaluationInterval.Microseconds();
    return (lastReportTime.Microseconds() - base.Microseconds()) / interval !=
           (now.Microseconds() - base.Microseconds()) / interval;
}

void AnalysisProperty::CalculateAndSetlastReportTime(Instant now, Instant base) {
    if (!HasInterval()) {
        lastReportTime = now;
        return;
    }
    const std::int64_t interval = evaluationInterval.Microseconds();
    lastReportTime = Instant(base.Microseconds() +
                             interval * ((now.Microseconds() - base.Microseconds()) / interval));
}

bool operator<(const AnalysisProperty& a, const AnalysisProperty& b) {
    if (a.resultId == 0 || b.resultId == 0)
        return std::tie(a.analysisId, a.propertyId) < std::tie(b.analysisId, b.propertyId);
    return a.resultId < b.resultId;
}

void AnalysisPropertyList::Reset() {
    siteList.clear();
    properties.clear();
    global = true;
    siteURL.clear();
    analysisId = 0;
}

std::uint32_t AnalysisPropertyList::FindSiteIndexFromURL(std::string_view url, bool add) {
    for (std::size_t i = 0; i < siteList.size(); ++i)
        if (siteList[i] == url) return static_cast<std::uint32_t>(i);
    if (!add) throw NoSuchSite();
    siteList.emplace_back(url);
    return static_cast<std::uint32_t>(siteList.size() - 1);
}

bool AnalysisPropertyList::ExistsProperty(std::uint64_t resultId, bool mark) {
    for (AnalysisProperty& property : properties) {
        if (property.resultId != resultId) continue;
        if (mark) property.valid = true;
        return true;
    }
    return false;
}

AnalysisProperty* AnalysisPropertyList::FindByKey(std::uint64_t key) {
    for (AnalysisProperty& property : properties)
        if (KeyOf(property) == key) return &property;
    return nullptr;
}

const AnalysisProperty* AnalysisPropertyList::FindByKey(std::uint64_t key) const {
    for (const AnalysisProperty& property : properties)
        if (KeyOf(property) == key) return &property;
    return nullptr;
}

const AnalysisProperty* AnalysisPropertyList::FindStatistical(std::uint64_t key) const {
    for (const AnalysisProperty& property : properties)
        if (property.resultId == key || (property.resultId == 0 && property.propertyId == key))
            return &property;
    return nullptr;
}

bool AnalysisPropertyList::IsStatisticalProperty(std::uint64_t key) const {
    const AnalysisProperty* property = FindStatistical(key);
    return property && property->keepStatistics;
}

bool AnalysisPropertyList::IsTimedValue(std::uint64_t key) const {
    const AnalysisProperty* property = FindStatistical(key);
    return property && property->sawTimedValue;
}

void AnalysisPropertyList::AddAnalysisProperty(std::uint64_t resultId, std::string_view url,
                                               std::uint64_t analysisId, std::uint64_t propertyId,
                                               bool keepStatistics, bool universal) {
    const std::uint32_t siteIndex = FindSiteIndexFromURL(url, true);
    properties.emplace_back(resultId, siteIndex, analysisId, propertyId, keepStatistics, universal);
}

void AnalysisPropertyList::SetMatchingPropertyItems(bool add, std::string_view url,
                                                    std::uint64_t analysisId,
                                                    std::uint64_t propertyId, bool keepStatistics,
                                                    TimeInterval interval,
                                                    std::uint32_t sourceBegin,
                                                    std::uint32_t sourceEnd, Instant sourceTime) {
    const std::uint32_t siteIndex = FindSiteIndexFromURL(url, add);
    bool sameAnalysis = false;
    if (!add) {
        for (AnalysisProperty& property : properties) {
            if (property.analysisId != analysisId || property.siteIndex != siteIndex) continue;
            if (!global) sameAnalysis = true;
            if (property.propertyId != propertyId) continue;
            property.evaluationInterval = interval;
            property.sourceBegin = sourceBegin;
            property.sourceEnd = sourceEnd;
            property.keepStatistics = keepStatistics;
            if (property.sourceTime != Instant() && property.sourceTime != sourceTime)
                property.lastReportTime = Instant();
            property.sourceTime = sourceTime;
            property.definitionSeen = true;
            if (!global && property.resultId == 0) property.valid = true;
            return;
        }
    }
    if (global || !(add || sameAnalysis)) return;
    AnalysisProperty& added =
        properties.emplace_back(0, siteIndex, analysisId, propertyId, keepStatistics, false);
    added.evaluationInterval = interval;
    added.sourceBegin = sourceBegin;
    added.sourceEnd = sourceEnd;
    added.sourceTime = sourceTime;
    added.definitionSeen = true;
}

void AnalysisPropertyList::SetLastReported(std::uint64_t key, Instant reportTime,
                                           Instant sourceTime, std::uint32_t sequence) {
    AnalysisProperty* property = FindByKey(key);
    if (!property) return;
    property->lastReportTime = property->sourceTime == sourceTime ? reportTime : Instant();
    property->sourceTime = sourceTime;
    property->reportSequence = sequence;
}

std::uint32_t AnalysisPropertyList::GetReportSequence(std::uint64_t key) const {
    const AnalysisProperty* property = FindByKey(key);
    return property ? property->reportSequence : 0;
}

void AnalysisPropertyList::SetReportSequence(std::uint64_t key, std::uint32_t sequence) {
    if (AnalysisProperty* property = FindByKey(key)) property->reportSequence = sequence;
}

void AnalysisPropertyList::SetReportSequence(std::uint32_t sequence) {
    for (AnalysisProperty& property : properties)
        property.reportSequence = sequence;
}

void AnalysisPropertyList::SetSawTimedValue(std::uint64_t key) {
    if (AnalysisProperty* property = FindByKey(key)) property->sawTimedValue = true;
}

void AnalysisPropertyList::Invalidate() {
    for (AnalysisProperty& property : properties)
        property.valid = false;
}

bool AnalysisPropertyList::NeedToEvaluate(Instant now, Instant base,
                                          const std::function<void()>& balance) const {
    std::uint64_t counter = 0;
    for (const AnalysisProperty& property : properties) {
        if (++counter % 8 == 0 && balance) balance();
        if (!property.definitionSeen || KeyOf(property) == 0) continue;
        if (property.NeverReported() ||
            (property.HasInterval() && property.TimeToEvaluate(now, base)))
            return true;
    }
    return false;
}

FileLocation AnalysisPropertyList::BuildFileLocation(std::string_view name) const {
    if (dataFolder.IsEmpty()) throw NoSuchSite();
    std::string fileName(name);
    if (!global) fileName += "_" + std::to_string(analysisId);
    return dataFolder.Child(StdToUTF8Ref(fileName));
}

FileLocation AnalysisPropertyList::GetPropertyListFileLocation() const {
    return BuildFileLocation(cPropertyListFilename);
}

FileLocation AnalysisPropertyList::GetFinalResultsFileLocation() const {
    return BuildFileLocation(cColumnHeaderResult);
}

FileLocation AnalysisPropertyList::GetTemporaryResultsFileLocation() const {
    return BuildFileLocation(cColumnHeaderResultTemp);
}
