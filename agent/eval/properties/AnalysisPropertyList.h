// AnalysisProperty and AnalysisPropertyList: the retrieved properties the agent reports, and the
// tables that hold them. The global table lists every referenced property under its result id
// (universal properties under their message id); a per-analysis table lists the properties of one
// activated analysis under their property ids. The property manager rebuilds the tables from the
// content messages, evaluates what is due, and saves and reloads their reporting state. Main
// thread only; no lock.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

// A site the table does not know (lookups without adding), or that is no longer subscribed.
class NoSuchSite {};

class AnalysisProperty {
public:
    AnalysisProperty(std::uint64_t resultId, std::uint32_t siteIndex, std::uint64_t analysisId,
                     std::uint64_t propertyId, bool keepStatistics, bool universal)
        : resultId(resultId), siteIndex(siteIndex), analysisId(analysisId), propertyId(propertyId),
          keepStatistics(keepStatistics), universal(universal) {}

    bool NeverReported() const { return lastReportTime == Instant(); }
    bool HasInterval() const { return evaluationInterval.Microseconds() != 0; }
    TimeInterval EvaluationInterval() const { return evaluationInterval; }
    // Due in a new interval aligned to `base`; always due without an interval.
    bool TimeToEvaluate(Instant now, Instant base) const;
    // The start of the aligned interval holding `now`; `now` itself without an interval.
    void CalculateAndSetlastReportTime(Instant now, Instant base);

    // Ordered by result id, or by (analysis id, property id) when either has result id 0.
    friend bool operator<(const AnalysisProperty& a, const AnalysisProperty& b);

    std::uint64_t resultId;
    std::uint32_t siteIndex;
    std::uint64_t analysisId;
    std::uint64_t propertyId;
    bool keepStatistics;
    bool universal;
    bool valid = true;
    TimeInterval evaluationInterval;
    std::uint32_t sourceBegin = 0;
    std::uint32_t sourceEnd = 0;
    Instant sourceTime;
    bool definitionSeen = false;
    Instant lastReportTime;
    bool evaluated = false;
    bool sawTimedValue = false;
    std::uint32_t reportSequence = 0;
};

class AnalysisPropertyList {
public:
    // The file names of a table; a per-analysis table appends "_" and its analysis id.
    static constexpr std::string_view cPropertyListFilename = "__PropertyList";
    static constexpr std::string_view cColumnHeaderResult = "__results";
    static constexpr std::string_view cColumnHeaderResultTemp = "__resultmp";

    // Empty and global, with no site URL and analysis id 0.
    void Reset();

    std::uint32_t FindSiteIndexFromURL(std::string_view url, bool add);
    bool ExistsProperty(std::uint64_t resultId, bool mark);
    bool IsStatisticalProperty(std::uint64_t key) const;
    bool IsTimedValue(std::uint64_t key) const;
    void AddAnalysisProperty(std::uint64_t resultId, std::string_view url, std::uint64_t analysisId,
                             std::uint64_t propertyId, bool keepStatistics, bool universal);
    void SetMatchingPropertyItems(bool add, std::string_view url, std::uint64_t analysisId,
                                  std::uint64_t propertyId, bool keepStatistics,
                                  TimeInterval interval, std::uint32_t sourceBegin,
                                  std::uint32_t sourceEnd, Instant sourceTime);
    // From a saved table: the saved report time stands only while the definition is unchanged.
    void SetLastReported(std::uint64_t key, Instant reportTime, Instant sourceTime,
                         std::uint32_t sequence);
    std::uint32_t GetReportSequence(std::uint64_t key) const;
    void SetReportSequence(std::uint64_t key, std::uint32_t sequence);
    void SetReportSequence(std::uint32_t sequence);
    void SetSawTimedValue(std::uint64_t key);
    void Invalidate();
    // Some defined property with a key is never reported or due in a new interval. `balance`,
    // when set, is called before every eighth property.
    bool NeedToEvaluate(Instant now, Instant base,
                        const std::function<void()>& balance = nullptr) const;

    // The key a property is listed under in this table: its result id in the global table, its
    // property id otherwise.
    std::uint64_t KeyOf(const AnalysisProperty& property) const {
        return global ? property.resultId : property.propertyId;
    }

    // The folder of the table's files: the global data folder for the global table, the site's
    // data folder for a per-analysis table; the owner sets it. Without one, NoSuchSite.
    FileLocation BuildFileLocation(std::string_view name) const;
    FileLocation GetPropertyListFileLocation() const;
    FileLocation GetFinalResultsFileLocation() const;
    FileLocation GetTemporaryResultsFileLocation() const;

    std::vector<std::string> siteList;
    std::list<AnalysisProperty> properties;
    bool global = true;
    std::string siteURL;
    std::uint64_t analysisId = 0;
    FileLocation dataFolder;

private:
    AnalysisProperty* FindByKey(std::uint64_t key);
    const AnalysisProperty* FindByKey(std::uint64_t key) const;
    const AnalysisProperty* FindStatistical(std::uint64_t key) const;
};
