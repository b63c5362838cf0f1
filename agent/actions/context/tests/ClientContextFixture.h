// What the tests of the agent's evaluation context share: a storage folder with the site database
// and an action site, the agent's settings files in a temporary folder, a recording action
// manager, a companion-agent channel that answers what the test sets, start-up services that
// subscribe a masthead as the agent would (and raise for one that does not read), and the context
// with a recording log, under the C or C.UTF-8 locale.
#pragma once

#include "agent/actions/ActionManager.h"
#include "agent/actions/context/ClientEvaluationContext.h"
#include "agent/actions/context/tests/RecordingEvaluationContext.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/script/ArgParser.h"
#include "agent/actions/tests/RecordingActionManager.h"
#include "agent/control/ControlManager.h"
#include "agent/control/commands/tests/ControlCommandServicesBase.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/evaluation/tests/EvaluationServicesBase.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/net/a2a/A2AServer.h"
#include "agent/registration/tests/PluggedRegistrationDoubles.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/UnixSetting.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"
#include "agent/sites/subscription/tests/SubscriptionFixture.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ClientContextTesting {

using namespace SubscriptionTesting;

constexpr char cEarlier[] = "Sun, 01 Mar 2026 10:00:00 +0000";
constexpr char cLater[] = "Wed, 01 Apr 2026 10:00:00 +0000";

// The command type and logging state the tests give every command, at advice index 3; the echo
// lines they then expect.
constexpr std::uint32_t cType = 53;
constexpr int cState = 1;
inline std::string Succeeded(const std::string& text) {
    return "Command succeeded|" + text + "|3|53|1";
}
inline std::string Succeeded(const std::string& message, const std::string& text) {
    return "Command succeeded (" + message + ")|" + text + "|3|53|1";
}
inline std::string Failed(const std::string& message, const std::string& text) {
    return "Command failed (" + message + ")|" + text + "|3|53|1";
}

// The start-up's services as the agent has them: a masthead that reads subscribes its site, one
// that does not raises.
class RecordingAgent : public ClientContextAgentServices {
public:
    Site* AddSiteFromMasthead(const FileLocation& file, bool actionSite) override {
        calls.push_back("add-site:" + PathOf(file) + (actionSite ? ":action" : ""));
        Masthead masthead;
        if (!ParseMasthead(file, masthead, false))
            throw std::runtime_error("the masthead does not read");
        return AddSite(masthead).GetSite(false);
    }
    void ResolveOperatorSites() override { calls.push_back("resolve-operator-sites"); }

    std::vector<std::string> calls;
};

// A channel to the companion agent whose answers the test sets; it records what it is sent.
class ScriptedA2AServer : public A2AServer {
public:
    bool IsQuarantineEnabled() override { return quarantineEnabled; }
    int SendPassthroughNotice(std::string_view text, bool noResponse) override {
        sent.push_back(std::string(text) + (noResponse ? ":no-response" : ""));
        return sendStatus;
    }
    int GetPassthroughResponse(int& status, std::string& text) override {
        status = agentStatus;
        text = response;
        return responseStatus;
    }

    bool quarantineEnabled = false;
    int sendStatus = StatusOk;
    int responseStatus = StatusOk;
    int agentStatus = 0;
    std::string response;
    std::vector<std::string> sent;
};

// Notations kept in memory: every record of a content file reads the flags last written.
struct MemoryNotations : NotationFileDouble {
    MemoryNotations(std::uint16_t& stored, int& writes) : stored(stored), writes(writes) {}
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation& notation, std::uint32_t) override {
        notation.GetActionState().m_actionFlags = stored;
    }
    void Write(const Notation& notation, std::uint32_t) override {
        ++writes;
        stored = notation.GetActionState().m_actionFlags;
    }
    std::uint16_t& stored;
    int& writes;
};

// The options manager's values: the tests set the few they need.
inline FakeOptionValues& ContextOptions() {
    static FakeOptionValues values;
    return values;
}

// A store that raises on every write.
class FailingStore : public DatedSettingWriter {
public:
    bool Set(std::string_view, std::string_view, std::string_view, Instant, bool&) override {
        throw std::runtime_error("disk full");
    }
    bool Clear(std::string_view, std::string_view, Instant, bool&) override {
        throw std::runtime_error("disk full");
    }
};

class ClientContextFixture : public SubscriptionFixture {
protected:
    void SetUp() override {
        SubscriptionFixture::SetUp();
        if (HasFatalFailure()) return;
        OptionsManager::InstallOptionValues(ContextOptions());
        // Commands that disturb the evaluation cycle reach the evaluation manager.
        static EvaluationServicesBase evaluation;
        EvaluationManager::InstallServices(&evaluation);
        NotationFile::SetFactory([this](MessageFile&) {
            return std::make_unique<MemoryNotations>(storedActionFlags, notationWrites);
        });
        UseConfigFiles(settingsPaths);
        passwordPaths.client = settingsFolder.Child("zelclient.obf");
        passwordPaths.server = settingsFolder.Child("zelserver.obf");
        passwordPaths.reportsServer = settingsFolder.Child("zeldashwell.obf");
        passwordPaths.pluginPortal = settingsFolder.Child("zelpellmarch.obf");
        passwordPaths.relay = settingsFolder.Child("zelrelay.obf");
        configobfuscator::UsePasswordFiles(passwordPaths);
        ReplaceSettings("");
        ActionManager::Install(&actions);
        actionSite = MakeSite(ActionType(), cActionSiteURL, "actionsite");
        ASSERT_NE(actionSite, nullptr);
        actionSite->m_currentVersion = 12;
        actions.SetActionSite(actionSite);
        ResetControl();
        TakeActionCommand();
        ClearPendingRestarts();
        auto recording = std::make_unique<RecordingLog>();
        log = recording.get();
        context = std::make_unique<ClientEvaluationContext>(agent, a2a, std::move(recording));
        context->SetCurrentSite(actionSite);
    }
    void TearDown() override {
        NotationCache::TheNotationCache().ReleaseAll();
        context.reset();
        actions.SetActionSite(nullptr);
        ActionManager::Install(nullptr);
        ResetControl();
        ClearPendingRestarts();
        OptionCache::The().MarkForReload();
        SubscriptionFixture::TearDown();
        NotationFile::SetFactory({});
    }

    static void ResetControl() {
        ControlManager& control = ControlManager::The();
        control.RunUnregistered(true);
        control.Registered();
        control.gatherAllPending = control.gatherSelectedPending = false;
        control.a2aQuarantinePending = false;
    }
    // The agent's settings file holds `content`, read again, and the option cache forgets.
    void ReplaceSettings(const std::string& content) {
        std::FILE* file = std::fopen(settingsPaths.client.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
        SetConfigFileToReparse();
        ReparseConfigFile();
        OptionCache::The().MarkForReload();
    }
    // The value stored for `name` in `section` of the agent's settings store, or "<none>".
    static std::string Stored(const std::string& section, const std::string& name) {
        UnixSetting setting(
            0,
            StdToUTF8Ref(UTF8ToStd(UnixPlatform::ZELSettingStore().BaseKeyPath()) + "\\" + section),
            StdToUTF8Ref(name));
        return setting.Exists() && !setting.Deleted() ? UTF8ToStd(setting.Value()) : "<none>";
    }
    static std::string StoredForSite(const std::string& site, const std::string& name) {
        UnixSetting setting(
            0, StdToUTF8Ref(UTF8ToStd(UnixPlatform::ZELSitesStore().BaseKeyPath()) + "\\" + site),
            StdToUTF8Ref(name));
        return setting.Exists() && !setting.Deleted() ? UTF8ToStd(setting.Value()) : "<none>";
    }
    // A signed masthead of the content site `name`, in the scratch file `file`.
    FileLocation SiteMasthead(const std::string& name, const std::string& file) {
        const std::string url =
            "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/" + name;
        return Signed(MastheadEntity("organization: ZEL Test, Unit\n"
                                     "x-dravin-site-gather-url: " +
                                     url + "\nx-dravin-site-name: " + name +
                                     "\nx-dravin-site-masthead-version: 2\n"
                                     "x-relevant-when: true\n"),
                      file);
    }
    std::vector<std::string> Lines() const { return log->lines; }
    // Takes `site` out of the site list while the returned guard lives.
    class Unlisted {
    public:
        explicit Unlisted(Site& site) : site(site) {
            Site** link = &Site::m_list;
            while (*link != &site)
                link = &(*link)->m_next;
            *link = site.m_next;
        }
        ~Unlisted() {
            site.m_next = Site::m_list;
            Site::m_list = &site;
        }
        Unlisted(const Unlisted&) = delete;
        Unlisted& operator=(const Unlisted&) = delete;

    private:
        Site& site;
    };

    Testing::TemporaryFolder settingsFolder;
    ConfigFilePaths settingsPaths = ConfigFilePathsIn(settingsFolder);
    configobfuscator::PasswordFilePaths passwordPaths;
    RecordingActionManager actions;
    RecordingAgent agent;
    // Registration's services and client authentication, as the context reaches them.
    PluggedRegistrationDoubles registrationDoubles;
    ScriptedA2AServer a2a;
    // No command waits in the control manager that the context reaches.
    PluggedControlCommandServices noCommands{ControlManager::The()};
    Site* actionSite = nullptr;
    RecordingLog* log = nullptr;
    std::unique_ptr<ClientEvaluationContext> context;
    ArgParser arguments;
    std::uint32_t index = 3;
    std::uint16_t storedActionFlags = 0;
    int notationWrites = 0;
};

} // namespace ClientContextTesting
