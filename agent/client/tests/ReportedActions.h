// What the relay's reports said of the actions: the result lines the agent reported under the
// action site's action results, whether a report named a message relevant, and every section as
// text for a failure message.
#pragma once

#include "testing/LoopbackRelay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

// The first result line of action `id` holding `status` in `reports`; else the last line of
// that action reported, or an empty text. `found` tells which.
inline std::string ReportedActionResult(const std::vector<RelayReport>& reports, std::uint64_t id,
                                        const std::string& status, bool& found) {
    const std::string tag = ":id=" + std::to_string(id) + ":";
    std::string last;
    found = false;
    for (const RelayReport& report : reports)
        for (const RelayReportSection& section : report.sections) {
            if (section.Field("SiteName") != "actionsite" ||
                section.Field("SiteSubType") != "ActionResults")
                continue;
            for (const std::string& line : section.lines) {
                if (line.find(tag) == std::string::npos) continue;
                last = line;
                if (line.find(status) != std::string::npos) {
                    found = true;
                    return line;
                }
            }
        }
    return last;
}

// Whether a report logged after request number `after` has the line `line` in a section of the
// action site: "=ID" or "+ID" names message ID relevant, "-ID" no longer relevant.
inline bool ReportedActionSiteLine(const std::vector<RelayReport>& reports, std::uint64_t after,
                                   const std::string& line) {
    for (const RelayReport& report : reports) {
        if (report.number <= after) continue;
        for (const RelayReportSection& section : report.sections) {
            if (section.Field("SiteName") != "actionsite") continue;
            for (const std::string& reported : section.lines)
                if (reported == line) return true;
        }
    }
    return false;
}

// Whether a report logged after request number `after` names message `id` relevant in the
// action site (a line "=ID" of one of its sections). Only content that is not an action has such
// lines; an action is told by its result lines.
inline bool ReportedRelevant(const std::vector<RelayReport>& reports, std::uint64_t after,
                             std::uint64_t id) {
    return ReportedActionSiteLine(reports, after, "=" + std::to_string(id));
}

// The number of the last request the relay logged (0: none yet).
inline std::uint64_t LastRelayRequest(LoopbackRelay& relay) {
    const std::vector<RelayRequest> requests = relay.Requests();
    return requests.empty() ? 0 : requests.back().number;
}

// Every section of `reports`: its fields, then its lines.
inline std::string ReportedSectionsText(const std::vector<RelayReport>& reports) {
    std::string text;
    for (const RelayReport& report : reports)
        for (const RelayReportSection& section : report.sections) {
            text += "--\n";
            for (const auto& [name, value] : section.fields)
                text += name + ": " + value + "\n";
            for (const std::string& line : section.lines)
                text += line + "\n";
        }
    return text;
}

} // namespace Testing
