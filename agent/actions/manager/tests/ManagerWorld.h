// A small world for the action manager's own tests: sites in a temporary storage folder, their
// content files, an advice list of action entries (leaders, sub-actions and leaves) with
// notations kept in memory, a stand-in for the advice list's manager seam that knows which
// entries are a group's sub-actions, the agent log in the storage folder and the items queued for
// the user-interface processes; the pending restarts' mark and list in that storage.
#pragma once

#include "agent/actions/ActionManager.h"
#include "agent/actions/restarts/tests/PendingRestartStorage.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogDate.h"
#include "agent/control/log/tests/FixedLogServices.h"
#include "agent/control/log/tests/ReadLogFile.h"
#include "agent/registration/tests/PluggedRegistrationDoubles.h"
#include "agent/reports/tests/ReportServicesBase.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"
#include "agent/sites/notation/Notation.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ManagerTesting {

// The advice list's manager seam as the action manager's tests need it: the sub-actions of each
// group leader, by advice index.
struct GroupServices : QuietActionManagerServices {
    std::uint32_t FindSubActionAdviceListIndex(std::uint32_t group, std::uint16_t n) override {
        const auto found = subActions.find(group);
        if (found == subActions.end() || n >= found->second.size())
            return ContentAdviceList::TheAdviceList().Count();
        return found->second[n];
    }
    std::map<std::uint32_t, std::vector<std::uint32_t>> subActions;
};

// Notations that start as new ones, with the stored action flags given, and are never written.
struct MemoryNotations : NotationFileDouble {
    explicit MemoryNotations(const std::uint16_t& actionFlags) : actionFlags(actionFlags) {}
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation& notation, std::uint32_t) override {
        notation.GetActionState().m_actionFlags = actionFlags;
    }
    void Write(const Notation&, std::uint32_t) override {}
    const std::uint16_t& actionFlags;
};

// The agent log's settings, fixed: the log needs no settings store.

inline constexpr MessageFlags cLeaf =
    MessageFlag::complete | MessageFlag::leaf | MessageFlag::relevant | MessageFlag::beenTargeted;
inline constexpr MessageFlags cGroup = MessageFlag::complete | MessageFlag::multiActionGroup |
                                       MessageFlag::relevant | MessageFlag::beenTargeted;

class ManagerWorld : public ::testing::Test {
protected:
    void SetUp() override {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        StoragePath::Create();
        StoragePath::CreateDataLocation();
        StoragePath::CreateGlobalLocation();
        StoragePath::CreateLogLocation();
        Log::SetServices(&logServices);
        Log::ResetForTest();
        SetReportManagerServices(&reports);
        NotationFile::SetFactory(
            [this](MessageFile&) { return std::make_unique<MemoryNotations>(storedActionFlags); });
        ActionManagerServices::Install(&groups);
        Testing::PendingRestartStorage::Reset();
        site = MakeSite("actionsite");
        file = AddFile(*site, "actions");
        SentToUI();
    }
    void TearDown() override {
        manager.RelevantActions().ClearRelevantActionList();
        // A completion makes the pool over the list; it goes first.
        AdvicePool::DestroyAll();
        ContentAdviceList::ReleaseAll();
        Testing::PendingRestartStorage::Release();
        Site::DestroyAll();
        InstallQuietActionManager();
        NotationFile::SetFactory({});
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        Log::ResetForTest();
        Log::SetServices(nullptr);
        SetReportManagerServices(nullptr);
        StoragePath::Reset();
        SentToUI();
    }

    static Site* MakeSite(const std::string& name) {
        const SiteType type(true, 0, U8(""), U8(""), false);
        Site* made = Site::CreateSite(type, URL(StdToUTF8Ref("http://relay:52311/cgi-bin/" + name)),
                                      StdToUTF8Ref(name), U8("a@b"));
        if (!made) throw std::runtime_error("no site " + name);
        return made;
    }
    static MessageFile* AddFile(Site& owner, const std::string& name) {
        const std::string path = UTF8ToStd(StoragePath::SiteAdviceLocation(owner.Name())
                                               .Child(StdToUTF8Ref(name))
                                               .GetDisplayPath());
        std::ofstream(path, std::ios::binary) << "";
        MessageFile* made = owner.AddMessageFile(FileLocation(StdToUTF8Ref(path)));
        made->SetFileMissing(false);
        return made;
    }
    static ContentAdviceList& List() { return ContentAdviceList::TheAdviceList(); }

    // Appends a complete entry inside the entry at `parent` (by default the file's outer
    // message, made first).
    std::uint32_t Add(MessageFlags flags, std::uint64_t id, std::uint32_t parent = 0,
                      std::optional<MessageLocation::Range> range = std::nullopt) {
        if (List().Count() == 0) {
            List().StartFile(*file);
            NewAdvice outer;
            outer.range = {0, 1000000};
            List().AdviceStart(*file, 0, 0, outer);
            List().AdviceEnd(0, outer.range.end, MessageFlag::complete);
        }
        const std::uint32_t index = List().Count();
        NewAdvice advice;
        advice.range = range.value_or(MessageLocation::Range{index * 10, index * 10 + 10});
        advice.id = id;
        List().AdviceStart(*file, index, parent, advice);
        List().AdviceEnd(index, advice.range.end, flags);
        return index;
    }
    // Writes `messages` one after another as the content file and adds them as sub-actions (ids
    // from `firstId` on) of a group leader `leaderId` spanning the file; returns the leader's
    // index.
    std::uint32_t AddGroupFile(std::uint64_t leaderId, std::uint64_t firstId,
                               const std::vector<std::string>& messages) {
        std::string text;
        std::vector<MessageLocation::Range> ranges;
        for (const std::string& message : messages) {
            const auto begin = static_cast<std::uint32_t>(text.size());
            text += message;
            ranges.push_back({begin, static_cast<std::uint32_t>(text.size())});
        }
        std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary) << text;
        const std::uint32_t leader =
            Add(cGroup, leaderId, 0,
                MessageLocation::Range{0, static_cast<std::uint32_t>(text.size())});
        for (std::size_t i = 0; i < ranges.size(); ++i)
            groups.subActions[leader].push_back(Add(cGroup, firstId + i, leader, ranges[i]));
        return leader;
    }
    // A group leader with sub-actions of the given ids; returns the leader's index.
    std::uint32_t AddGroup(std::uint64_t id, const std::vector<std::uint64_t>& members) {
        const std::uint32_t leader = Add(cGroup, id);
        for (const std::uint64_t member : members)
            groups.subActions[leader].push_back(Add(cGroup, member, leader));
        return leader;
    }
    ActionState& StateOf(std::uint32_t index) {
        NotationReference notation(List()[index]);
        return notation.SetMutable()->GetActionState();
    }
    // Lists the group or action at `index` as relevant, with a header set when `retryLimit` is
    // given.
    RelevantActionItem& Listed(std::uint32_t index, int retryLimit = -1) {
        manager.RelevantActions().AddRelevantAction(List()[index], index, false);
        RelevantActionItem& item =
            manager.RelevantActions().FindRelevantActionInSet(index, List()[index].DravinID());
        if (retryLimit >= 0) {
            item.headers = std::make_unique<ActionGroupHeaderSet>();
            item.headers->actionRetryLimit = static_cast<std::uint32_t>(retryLimit);
        }
        return item;
    }

    // Today's agent log.
    static std::string AgentLog() {
        return ReadAll(std::string(LogDate().PathLocation().LibPath().begin()));
    }
    // The items queued toward the user-interface processes, emptying the queue.
    static std::vector<std::unique_ptr<UIData>> SentToUI() {
        UIDataList items;
        GetUIMainToIOManQueue().ReadMessages(items);
        std::vector<std::unique_ptr<UIData>> out;
        for (auto& item : items)
            out.push_back(std::move(item));
        return out;
    }

    Testing::TemporaryFolder storage;
    FixedLogServices logServices;
    // No action site as reports see it: completion messages carry no last state.
    ReportServicesBase reports;
    std::uint16_t storedActionFlags = ActionState::constrained;
    GroupServices groups;
    // Registration's services and client authentication, as the manager reaches them.
    PluggedRegistrationDoubles registrationDoubles;
    ActionManager manager;
    Site* site = nullptr;
    MessageFile* file = nullptr;
};

} // namespace ManagerTesting
