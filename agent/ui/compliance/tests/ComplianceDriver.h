// Drives the compliance interface as a requester does, one polling round at a time: a request
// is written and renamed in, the thread's round answers it, and the response is read back.
// FakeClientAPIServices stands in for the agent: sites by URL, expressions answered from a table.
#pragma once

#include "agent/ui/compliance/ClientAPIManager.h"
#include "agent/ui/compliance/ClientAPIThread.h"
#include "agent/ui/compliance/tests/ComplianceTestFolders.h"

#include <map>
#include <set>
#include <sys/stat.h>

class FakeClientAPIServices : public ClientAPIServices {
public:
    std::uint32_t PollingIntervalMilliseconds() override { return 200; }
    bool FindSiteFolder(const std::string& url, FileLocation& folder) override {
        const auto site = sites.find(url);
        if (site == sites.end()) return false;
        folder = FileLocation(StdToUTF8Ref(site->second));
        return true;
    }
    ComplianceEvaluation Evaluate(const std::string&, const std::string& designator,
                                  const std::string& expression) override {
        evaluated.push_back(expression);
        designators.push_back(designator);
        if (unprepared.count(designator) != 0) {
            ComplianceEvaluation refused;
            refused.outcome = ComplianceEvaluation::Outcome::PreparationFailed;
            return refused;
        }
        const auto answer = answers.find(expression);
        if (answer != answers.end()) return answer->second;
        ComplianceEvaluation failed;
        failed.message = "no answer for " + expression;
        return failed;
    }
    std::size_t ContentCount() override { return contentCount; }
    bool ContentFilesMissing() override { return filesMissing; }
    void RequestGatherAll() override { gatherPending = true; }
    bool IsGatherAllPending() override { return gatherPending; }
    void RestartEvaluation(bool idle) override { restarts.push_back(idle); }
    void Balance() override {}
    void DebugMessage(const std::string& line) override { debug.push_back(line); }

    static ComplianceEvaluation Values(std::vector<std::string> values, std::string type,
                                       std::uint64_t microseconds = 5) {
        ComplianceEvaluation evaluation;
        evaluation.outcome = ComplianceEvaluation::Outcome::Values;
        evaluation.values = std::move(values);
        evaluation.typeName = std::move(type);
        evaluation.microseconds = microseconds;
        return evaluation;
    }

    std::map<std::string, std::string> sites;
    std::map<std::string, ComplianceEvaluation> answers;
    std::vector<std::string> evaluated;
    std::vector<std::string> designators;
    // The designators whose evaluation cannot be prepared.
    std::set<std::string> unprepared;
    std::size_t contentCount = 4;
    bool filesMissing = false;
    bool gatherPending = false;
    std::vector<bool> restarts;
    std::vector<std::string> debug;
};

struct ComplianceItemText {
    std::string designator;
    std::string expression;
};

class ComplianceDriver {
public:
    ComplianceDriver() {
        const std::string site = folders.storage.Child("site-a");
        ::mkdir(site.c_str(), 0755);
        ::mkdir((site + "/__Compliance").c_str(), 0755);
        services.sites["http://site-a/"] = site;
        manager.Start(services, false);
    }

    // A compliance document of the site with these items.
    // `trailer` follows the items inside the root.
    void WriteDocument(const std::string& name, const std::vector<ComplianceItemText>& items,
                       const std::string& trailer = "") {
        std::string text = "<?xml version=\"1.0\"?>\n<ZELClientComplianceDocument Version=\"1.0\">";
        for (const ComplianceItemText& item : items)
            text += "<ComplianceItem><Designator>" + item.designator + "</Designator><Expression>" +
                    item.expression +
                    "</Expression><Description>about</Description><Comment>note</Comment>"
                    "</ComplianceItem>";
        WriteWhole(ComplianceFolder() + "/" + name,
                   text + trailer + "</ZELClientComplianceDocument>");
    }
    std::string ComplianceFolder() const { return folders.storage.Child("site-a/__Compliance"); }

    // Puts the request in as a requester does and runs one polling round.
    void Ask(const ClientComplianceRequest& request) {
        ClientComplianceRequestIOWrite(request);
        manager.Thread()->PollOnce();
    }
    ClientComplianceResponse AskProgress() {
        Ask(CreateComplianceRequestProgress());
        return ClientComplianceResponseIORead();
    }
    void Step(TimeInterval budget = TimeInterval::Millisecond() * 100) { manager.DoWork(budget); }

    ComplianceStorage folders;
    FakeClientAPIServices services;
    ClientAPIManager manager;
};
