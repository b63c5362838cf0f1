// The messages of missing or changed content files, read from their stored notations, and the
// notices that tell upstream that content went away: the notice fragment of a site the agent
// leaves, and the removal of an operator site's results.
#include "agent/reports/ReportFolders.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/reports/ReportFile.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The first unsubscription fragment name "__{k}.usd" not taken in `folder`. Up to ten the
// numbers are single digits; past them the count goes on, so that a notice is never dropped
// while ten wait (every "__*.usd" goes into the next report).
std::filesystem::path FreeFragmentName(const std::filesystem::path& folder) {
    for (std::uint32_t k = 0;; ++k) {
        const std::filesystem::path candidate = folder / ("__" + std::to_string(k) + ".usd");
        std::error_code error;
        if (!std::filesystem::exists(candidate, error) && !error) return candidate;
    }
}

// The file differs from what was read, or is gone from the disk.
bool ChangedOrGone(MessageFile& file) {
    try {
        return file.FileChanged();
    } catch (const MessageFileError&) {
        return true;
    }
}

bool InRange(const PersistentMessageLocationData& range, std::uint32_t begin, std::uint32_t end) {
    return begin <= range.rangeBegin && range.rangeEnd <= end;
}

} // namespace

void ReportManager::AddProblematicFiles(ReportedSite* site, ReportedSite*& headerSite,
                                        ReportFile& report) {
    ReportManagerServices& services = Reporting();
    services.BalanceCpu();
    ReportedSite* actionSite = services.ActionSite();
    std::uint32_t files = 0;
    std::uint32_t considered = 0;
    for (MessageFile* file = site->Files().FirstMessageFile(); file; file = file->Next()) {
        if (file->SideLined()) continue;
        if (!file->FileMissing() && !ChangedOrGone(*file)) continue;
        if (++files % 4 == 0) services.BalanceCpu();
        bool haveGroup = false;
        std::uint32_t groupBegin = 0, groupEnd = 0;
        for (const Notation& notation : services.StoredNotations(*file)) {
            const PersistentMessageLocationData& data = notation.LocationData();
            bool newGroup = false;
            if ((data.flags & MessageFlag::multiActionGroup) &&
                !(haveGroup && InRange(data, groupBegin, groupEnd))) {
                haveGroup = true;
                groupBegin = data.rangeBegin;
                groupEnd = data.rangeEnd;
                newGroup = true;
            }
            if (!(data.flags & MessageFlag::leaf) && !newGroup) continue;
            if (++considered % 4 == 0) services.BalanceCpu();
            if (!ReportThisProblematicDravin(site, notation)) continue;
            ReportedSite* header = site->IsActionType() && actionSite ? actionSite : site;
            if (header != headerSite) {
                headerSite = header;
                report.AddSiteHeader(header->Header());
            }
            report.AddDravinStateAbsolute(notation.DravinID(),
                                          (data.flags & MessageFlag::relevant) != 0);
        }
    }
}

void ReportManager::UnsubscribeSite(ReportedSite* site) {
    ReportManagerServices& services = Reporting();
    ReportedSite* actionSite = services.ActionSite();
    if (!site || !actionSite) return;
    const std::filesystem::path target = FreeFragmentName(ReportPath(actionSite->DataFolder()));
    const FileLocation epochFile = actionSite->ContentFolder().Child(U8("ActionSiteEpoch.txt"));
    ReportFile fragment(epochFile, 0, OptionsManager::The().GetReportSequenceNumber(),
                        services.Now());
    fragment.AddSiteHeader((site->IsCustom() ? actionSite : site)->Header());
    const FileLocation store = site->DeletedStore();
    std::error_code error;
    if (!store.IsEmpty() && std::filesystem::exists(ReportPath(store), error)) {
        try {
            fragment.AddFile(store);
        } catch (...) {
        }
        RemoveQuietly(store);
    }
    AdviceList& list = AdviceList::TheAdviceList();
    for (std::uint32_t index = 0; index < list.Count(); ++index) {
        MessageLocation& entry = list[index];
        if (&entry.File().Owner() != &site->Files()) continue;
        if (!list.IsLeafOrGroupLeader(entry, index)) continue;
        if (!ReportThisDravin(true, entry, 0)) continue;
        if (entry.HasFlag(MessageFlag::relevant)) entry.SetRelevant(false, index, 1);
        if (entry.HasFlag(MessageFlag::userNotify))
            fragment.AddDravinStateDiff(entry);
        else
            fragment.AddDravinStateAbsolute(entry);
    }
    fragment.ReportClose();
    if (!MoveOver(ReportPath(fragment.WorkFile()), target))
        throw std::filesystem::filesystem_error("cannot move the unsubscription notice",
                                                ReportPath(fragment.WorkFile()), target,
                                                std::make_error_code(std::errc::io_error));
}

void ReportManager::NotifyDeletionSite(ReportedSite* site) {
    if (!site) return;
    if (site->IsOperator()) {
        try {
            AdviceList& list = AdviceList::TheAdviceList();
            for (std::uint32_t index = 0; index < list.Count(); ++index) {
                MessageLocation& entry = list[index];
                if (!entry.HasFlag(MessageFlag::complete)) continue;
                if (&entry.File().Owner() != &site->Files()) continue;
                if (!list.IsLeafOrGroupLeader(entry, index)) continue;
                NotifyDeletionAction(entry.DravinID(), site);
            }
        } catch (...) {
        }
    }
    if (site->IsCustom() || site->IsOperator()) UnsubscribeSite(site);
}
