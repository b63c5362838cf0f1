// Fuzz target: arbitrary bytes as the argument text of "setting" and of "setting delete", with
// content in UTF-8 and in the exchange set, over a store that records what it is asked (a write
// dated before 2026 is refused as older). Each command either fails, with at most one echo line
// and no write, or makes exactly one dated write of the whole name and value and echoes its
// success. Relevance in the text is substituted over the core types.
#include "agent/actions/context/ClientEvaluationContext.h"
#include "agent/actions/context/tests/RecordingEvaluationContext.h"
#include "agent/actions/script/ArgParser.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/net/a2a/A2AServer.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Refuses writes dated before 2026 as older than what it holds.
class RecordingStore : public DatedSettingWriter {
public:
    bool Set(std::string_view section, std::string_view, std::string_view, Instant date,
             bool& older) override {
        Record(section);
        older = date < cPivot;
        return !older;
    }
    bool Clear(std::string_view section, std::string_view, Instant date, bool& older) override {
        Record(section);
        older = date < cPivot;
        return true;
    }
    int calls = 0;

private:
    static constexpr Instant cPivot = Instant(1'767'225'600LL * 1'000'000);
    void Record(std::string_view section) {
        ++calls;
        // No site is subscribed: every write is the client's.
        Fuzz::Require(section == "Client");
    }
};

class NoAgent : public ClientContextAgentServices {
public:
    Site* AddSiteFromMasthead(const FileLocation&, bool) override { return nullptr; }
    void ResolveOperatorSites() override {}
};

// The context without the agent around it: relevance over the registered types alone, and the
// settings that take effect at once only counted.
class FuzzContext : public ClientEvaluationContext {
public:
    using ClientEvaluationContext::ClientEvaluationContext;
    InspectorContext* GetInspectorContext() override { return nullptr; }
    void HandleDynamicClientSettingChange(DynamicClientSetting) override {}

protected:
    bool RefreshFipsMode() override { return true; }
};

struct World {
    World() {
        OptionsManager::InstallOptionValues(options);
        auto recording = std::make_unique<RecordingLog>();
        log = recording.get();
        context = std::make_unique<FuzzContext>(agent, a2a, std::move(recording));
        context->SetSettingWriters(store, store);
    }
    FakeOptionValues options;
    NoAgent agent;
    A2AServer a2a;
    RecordingStore store;
    RecordingLog* log = nullptr;
    std::unique_ptr<FuzzContext> context;
};

World& TheWorld() {
    static World world;
    return world;
}

void Run(World& world, std::string_view text, bool deleting, DravinSourceEncoding encoding) {
    world.log->lines.clear();
    world.store.calls = 0;
    ArgParser arguments;
    std::uint32_t index = 0;
    const bool done =
        deleting ? world.context->SettingDeleteCommand(text, arguments, "__LockState", "true",
                                                       "false", index, 55, 0, encoding)
                 : world.context->SettingCommand(text, arguments, "__LockState", "true", "false",
                                                 index, 55, 0, encoding);
    Fuzz::Require(world.log->lines.size() <= 1);
    if (done) {
        Fuzz::Require(world.store.calls == 1);
        Fuzz::Require(world.log->lines.size() == 1 &&
                      world.log->lines.front().rfind("Command succeeded", 0) == 0);
    } else {
        Fuzz::Require(world.store.calls == 0);
        Fuzz::Require(world.log->lines.empty() ||
                      world.log->lines.front().rfind("Command succeeded", 0) != 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = TheWorld();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const DravinSourceEncoding encoding :
         {DravinSourceEncoding::utf8, DravinSourceEncoding::zqv}) {
        Run(world, text, false, encoding);
        Run(world, text, true, encoding);
    }
    return 0;
}
