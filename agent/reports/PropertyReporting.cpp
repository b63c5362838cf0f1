// The property manager behind the report services: its lists seen as the report writer sees them,
// and the report being built seen as the property manager adds to it.
#include "agent/control/properties/PropertyManager.h"
#include "agent/reports/ReportFile.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/reports/ReportedPropertyList.h"

namespace {

// A retrieved-property table as the report writer's sequence merges use it.
class ReportedTable : public ReportedPropertyList {
public:
    explicit ReportedTable(AnalysisPropertyList& table) : table(table) {}
    std::uint32_t GetReportSequence(std::uint64_t id) const override {
        return table.GetReportSequence(id);
    }
    void SetReportSequence(std::uint64_t id, std::uint32_t sequence) override {
        table.SetReportSequence(id, sequence);
    }
    bool IsStatisticalProperty(std::uint64_t id) const override {
        return table.IsStatisticalProperty(id);
    }
    bool IsTimedValue(std::uint64_t id) const override { return table.IsTimedValue(id); }
    void SetSawTimedValue(std::uint64_t id) override { table.SetSawTimedValue(id); }

private:
    AnalysisPropertyList& table;
};

// The site header of a table: the action site's for the global table, else the subscribed
// site whose decoded locator is the table's site URL (an empty header when none is).
ReportSiteHeader TableSiteHeader(ReportManagerServices& services,
                                 const AnalysisPropertyList& table) {
    if (table.global) {
        ReportedSite* action = services.ActionSite();
        return action ? action->Header() : ReportSiteHeader{};
    }
    for (ReportedSite* site : services.Sites())
        if (site && site->Header().locatorDecoded == table.siteURL) return site->Header();
    return {};
}

class ReportFileProperties : public PropertyReport {
public:
    ReportFileProperties(ReportManagerServices& services, ReportFile& report)
        : services(services), report(report) {}
    void UpdatePropertyReportSequenceNumbers(AnalysisPropertyList& list,
                                             const FileLocation& newResults,
                                             const FileLocation& oldResults) override {
        ReportedTable table(list);
        report.UpdatePropertyReportSequenceNumbers(table, newResults, oldResults);
    }
    void AddQuestionResultsHeader(const AnalysisPropertyList& list) override {
        report.AddQuestionResultsHeader(TableSiteHeader(services, list), false);
    }
    void AddActivatedAnalysisResultsHeader(const AnalysisPropertyList& list) override {
        report.AddActivatedAnalysisResultsHeader(TableSiteHeader(services, list), list.analysisId);
    }
    void AddQuestionResultsDifferences(const FileLocation& results,
                                       AnalysisPropertyList& list) override {
        ReportedTable table(list);
        report.AddQuestionResultsDifferences(results, table);
    }
    void AddFile(const FileLocation& results) override { report.AddFile(results); }

private:
    ReportManagerServices& services;
    ReportFile& report;
};

} // namespace

void InstallPropertyManager(bool installed) {
    if (!installed) {
        PropertyManager::SetRevisedQuestionPurge(nullptr);
        return;
    }
    // Revised question definitions drop the results of their questions, and the next report
    // carries the columns again.
    PropertyManager::SetRevisedQuestionPurge([](const FileLocation& newDefinitions,
                                                const FileLocation& oldDefinitions,
                                                const FileLocation& results,
                                                const FileLocation& temporary) {
        ReportFile::PurgeRevisedQuestionResults(newDefinitions, oldDefinitions, results, temporary);
        ReportManager::The().SetForceColumnUpdate();
    });
}

bool PrepareToEvaluateReportProperties(Instant now, bool compatible) {
    return PropertyManager::The().PrepareToEvaluateProperties(now, compatible);
}

void EvaluateReportProperties(ReportManagerServices& services, bool evaluateAll, ReportFile& report,
                              std::uint32_t first, std::uint32_t second) {
    ReportFileProperties properties(services, report);
    PropertyManager::The().EvaluateProperties(evaluateAll, properties, first, second);
}

void UpdateReportedProperties() {
    PropertyManager::The().UpdateReported();
}
