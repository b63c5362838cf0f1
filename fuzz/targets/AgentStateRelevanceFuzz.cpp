// Fuzz target: arbitrary bytes as relevance text, evaluated over a fixture of the agent's own
// state: sites with odd locators (without path, with bad escapes, with bytes beyond ASCII, empty),
// a settings file with deleted items and items deeper than a section, content messages whose
// header blocks are folded, unterminated or hold NUL bytes, an analysis, actions (the evaluated,
// the running and any by id, with odd parameters), and in turn odd action lock texts and selected
// relay records (no relay, one that claims 40 gateways, one with every slot empty). Text that
// binds may fail only with the system's own exceptions, never with a crash, a hang or an internal
// fault, and evaluating it twice gives the same outcome.
#include "agent/inspectors/content/Dravin.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/UnixSettingStore.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/sites/SiteMap.h"
#include "agent/sites/content/DravinReader.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "fuzz/targets/FuzzSupport.h"
#include "relevance/engine/contexts/InspectorAnalysisContext.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/contexts/InspectorSettingsContext.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/contexts/InspectorSystemContext.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/inspectors/relays/HostSelectorInspectorContext.h"

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Fuzz::Require;

// One fixture message. The site pointer is borrowed from Fixture::sites, and callers address a
// message by its position in Fixture::messages, so reordering that list changes what ActionOf and
// the context's action getters return.
struct Message {
    const SiteMap* site;
    std::uint64_t id;
    bool relevant;
    std::string header;
};

// Built once, by State(), and then shared by every input. The constructor must not reach State()
// itself, directly or through one of the hooks below, because the static it initialises would be
// entered again before it is complete.
struct Fixture {
    Fixture() : scratch("agentstate-fuzz", "zelclient.config") {
        // Positions matter: messages hang on sites 0, 1 and 5, and Current() returns site 5. A new
        // locator therefore belongs at the end, unless those indexes are changed too.
        const char* const locators[] = {"http://relay:52311",
                                        "http://relay/cgi-bin/a%zz",
                                        "http://relay/\xc3\xa9t\xc3\xa9",
                                        "",
                                        "mailto:x",
                                        "http://relay/cgi-bin/actionsite/"};
        for (const char* locator : locators) {
            const std::string name = "site-" + std::to_string(sites.size());
            // sites.size() is read before the new element is added, so it equals the index of the
            // site being made: the last SiteType argument is true for site 2 alone, and the
            // schedule option runs from 0 to 5.
            sites.push_back(std::make_unique<SiteMap>(
                FileLocation(StdToUTF8Ref(scratch.path + "/" + name)), StdToUTF8Ref(name),
                StdToUTF8Ref(locator), SiteType(true, 0, U8(""), U8(""), sites.size() == 2), 1,
                Instant(0), Instant(0), static_cast<ScheduleOption>(sites.size()), 1,
                ManyVersion{1}, 60, 60));
            // Links the previous site to the new one, giving the chain that List() hands out by
            // its head. The sites are held by unique_ptr, so these raw pointers stay valid when
            // the vector grows.
            if (sites.size() > 1) sites[sites.size() - 2]->next = sites.back().get();
        }
        // The second header is given an explicit length because a plain literal would end at its
        // embedded NUL. The literal has 9 characters, so a length of 10 also takes in its closing
        // NUL. Sites 2, 3 and 4 get no messages.
        messages = {{sites[0].get(), 1, true, "A: 1\r\n folded\r\nB: 2\r\n"},
                    {sites[0].get(), 2, false, std::string("N: a\0b\nM:", 10)},
                    {sites[1].get(), 3, true, "no colon at all"},
                    {sites[1].get(), 4, true, ""},
                    {sites[5].get(), 5, true, "X-Dravin-Id: 5"}};
        // The settings file must be there for the store to write it.
        scratch.Write(nullptr, 0);
        ConfigFilePaths paths;
        paths.client = scratch.file;
        // The other settings files are pointed at a name in the scratch folder that the fixture
        // does not create, so only the client file has content.
        for (std::string* other : {&paths.relay, &paths.pluginPortal, &paths.server,
                                   &paths.reportsServer, &paths.webUIService})
            *other = scratch.path + "/none.config";
        UseConfigFiles(paths);
        auto& store = UnixPlatform::ZELSettingStore();
        const Instant date(1765000000000000);
        store.Set(U8("Client"), U8("a"), U8("enabled"), date, nullptr);
        store.Set(U8("Client"), U8("b"), U8(""), date, nullptr);
        store.Set(U8("Client"), U8("gone"), U8("x"), date, nullptr);
        // The clearing date is 100000000 later than the date of the setting it removes. The store
        // keeps only what is newer than what it holds, so an equal or earlier date would leave the
        // item undeleted.
        store.Clear(U8("Client"), U8("gone"), Instant(1765000100000000), nullptr);
        store.Set(U8("Client\\deeper"), U8("c"), U8("deep"), date, nullptr);
        store.Set(U8("Administrators"), U8("root"), U8("Allow"), date, nullptr);
        store.Set(U8("CustomSites"), U8("site-1"), U8("Shown"), date, nullptr);
    }

    // Declared first, so the folder exists before the constructor body builds paths from it and is
    // destroyed after the sites and messages.
    Fuzz::ScratchFolder scratch;
    std::vector<std::unique_ptr<SiteMap>> sites;
    std::vector<Message> messages;
    bool evaluating = false;
};

Fixture& State() {
    static Fixture fixture;
    return fixture;
}

// Searches from data->index onward and leaves the index on the message found, so a caller has to
// step past it to get the next one. For site 0 with relevantOnly, index 0 finds message 0, while
// index 1 finds nothing, since message 1 is not relevant and the rest belong to other sites. On
// failure data is left untouched.
bool Properties(const SiteMap* site, InspectorDravinData* data, bool relevantOnly, bool) {
    const std::vector<Message>& messages = State().messages;
    for (std::size_t i = data->index; i < messages.size(); ++i) {
        if (messages[i].site != site || (relevantOnly && !messages[i].relevant)) continue;
        data->index = static_cast<std::uint32_t>(i);
        data->id = messages[i].id;
        data->relevant = messages[i].relevant;
        data->siteName = site->name.Ref();
        // Zero marks the header as not yet measured: HeaderData refuses until HeaderSize has
        // filled this in.
        data->headerSize = 0;
        return true;
    }
    return false;
}
bool HeaderSize(InspectorDravinData* data) {
    // An index beyond the list throws std::out_of_range, which RequireSoundFailure does not accept
    // if it gets as far as Evaluate.
    data->headerSize = static_cast<std::uint32_t>(State().messages.at(data->index).header.size());
    return true;
}
bool HeaderData(InspectorDravinData* data) {
    // Also the result for message 3, whose header is empty: its measured size is 0, so it reports
    // no data.
    if (data->headerSize == 0) return false;
    // Copies exactly headerSize bytes and adds no terminator. The count has to come from
    // HeaderSize for the same index, and headerBuffer must have room for it.
    std::memcpy(data->headerBuffer, State().messages.at(data->index).header.data(),
                data->headerSize);
    return true;
}
bool Evaluating() {
    return State().evaluating;
}
bool CurrentMessage(InspectorDravinData* data) {
    // The search still starts at the caller's data->index, so index 0 gives the first message of
    // site 0 and index 1 the second, relevant or not.
    return Properties(State().sites[0].get(), data, false, false);
}
bool CurrentAnalysis(InspectorAnalysisData* data) {
    data->lastAnalysed = 1700000000000000;
    return true;
}
const SiteMap* List() {
    return State().sites.front().get();
}
const SiteMap* Current() {
    return State().sites[5].get();
}
std::uint32_t Instance() {
    return 1;
}
AutoUString<UTF8> CustomName(const UStringRef<UTF8>& stored) {
    return MakeUString(stored);
}
FileLocation* SiteFolder(InspectorStorageContext::LocationMaker maker,
                         const UStringRef<UTF8>& name) {
    // The name of the site is only passed on to the maker; the base is the scratch folder for
    // every site.
    return maker(FileLocation(StdToUTF8Ref(State().scratch.path)), name);
}
FileLocation* LocalFolder(InspectorStorageContext::LocationMaker maker, const FileLocation& site) {
    return maker(site, U8("__Local"));
}

// The action lock texts and relay records that each input is evaluated over in turn.
const char* const lockTexts[] = {"true",
                                 "false",
                                 "",
                                 "TRUE ",
                                 "Tue, 14 Nov 2023 22:13:20 +0000",
                                 "Thu, 01 Jan 1970 00:00:00 +0000",
                                 "Fri, 31 Dec 9999 23:59:59 -2359",
                                 "not a date",
                                 "\xff\xfe\x00"};
// Taken from the array, so a new lock text is evaluated without further change. The last text ends
// at its \x00 when read as a C string, which leaves two bytes, neither of them valid UTF-8.
constexpr std::size_t cVariants = std::size(lockTexts);

HostSelectorEntry RelayRecord(std::size_t variant) {
    HostSelectorEntry entry;
    // Nine lock texts over three records means that each record is used three times, in fixed
    // pairs and not in every combination: variant 4, the 2023 date, goes with the record of case
    // 1.
    switch (variant % 3) {
    case 0: // no relay selected
        break;
    case 1: // a record that claims more gateways than it has slots for
        entry.hostName = "relay-\xc3\xa9.example";
        entry.address = IPAddressUnified(10, 0, 0, 1);
        entry.port = 52311;
        entry.distanceLow = 40;
        entry.distanceHigh = 40;
        entry.competitionSize = 0xFFFFFFFF;
        entry.competitionWeight = 0xFFFFFFFF;
        for (std::size_t i = 0; i < entry.gateways.size(); ++i)
            entry.gateways[i] = IPAddressUnified(192, 168, 0, static_cast<std::uint8_t>(i));
        break;
    default: // measured, but every slot empty
        entry.hostName = "r";
        // The low distance lies above the high one, so the range is inverted.
        entry.distanceLow = 20;
        entry.distanceHigh = 0;
        for (IPAddressUnified& gateway : entry.gateways)
            gateway = IPAddressUnified(0, 0, 0, 0);
        break;
    }
    return entry;
}

// A parameter that exists with an empty value returns true, unlike a missing one, which returns
// false and leaves value as it was. The explicit length of 3 keeps the NUL inside one of the
// values.
bool Parameter(const std::string& name, std::string& value) {
    static const std::map<std::string, std::string> parameters = {
        {"", "empty name"}, {"a", ""}, {"b", std::string("x\0y", 3)}, {"\xc3\xa9", "\xff"}};
    const auto found = parameters.find(name);
    if (found == parameters.end()) return false;
    value = found->second;
    return true;
}

// The action of the fixture message at `index`, with its header block.
InspectorActionData ActionOf(std::size_t index) {
    const Message& message = State().messages.at(index);
    InspectorActionData data;
    data.site = message.site;
    data.id = message.id;
    data.index = static_cast<std::uint32_t>(index);
    data.pending = message.relevant;
    data.headerSize = static_cast<std::uint32_t>(message.header.size());
    // Points into the fixture's string without copying. This holds because messages is not changed
    // once the fixture is built.
    data.headerBuffer = message.header.data();
    data.groupLeader = index == 0;
    data.groupMember = index == 1;
    // The leader, message 0, names id 2, which is message 1, the one marked as group member.
    data.subActionId = index == 0 ? 2 : 0;
    data.subActionNumber = index == 0 ? 0 : 0xFFFFFFFF;
    data.constrained = index == 2;
    // Index 4 gives 240, which still fits the 8-bit field; a sixth message would give 300 and wrap
    // to 44.
    data.statusCode = static_cast<std::uint8_t>(index * 60);
    data.activeCount = static_cast<std::uint16_t>(index);
    data.exitCodeValid = index % 2 == 0;
    // Set for every action, so the odd indexes carry an exit code that is marked as not valid.
    data.exitCode = -1;
    data.dateTrue = Instant(static_cast<std::int64_t>(index) * 1700000000000000);
    data.parameterLookup = &Parameter;
    return data;
}

bool SystemData(InspectorSystemData* data) {
    if (data == nullptr) return false;
    data->ActionLockController = 1;
    return true;
}

// A type of its own, so that an evaluation stopped by the check limit shows up under this name in
// the outcome that Evaluate builds.
class EvaluationTookTooLong : public InspectorInterruption {};

// Answers the engine in two ways: through function pointers set in the constructor, which lead to
// free functions, and through virtual overrides. The messages and sites come from the shared
// fixture; only the relay record and the check counter belong to the context.
class FixtureContext : public InspectorContext,
                       public InspectorInterrupter,
                       public InspectorSiteContext,
                       public InspectorStorageContext,
                       public InspectorSettingsContext,
                       public InspectorDravinContext,
                       public InspectorAnalysisContext,
                       public InspectorActionContext,
                       public InspectorSystemContext,
                       public InspectorDeploymentContext,
                       public HostSelectorInspectorContext {
public:
    FixtureContext() {
        GetInspectorSystemData = &SystemData;
        GetSiteList = &List;
        GetCurrentSite = &Current;
        GetSiteListInstance = &Instance;
        GetCustomSiteName = &CustomName;
        GetSiteAdviceLocation = &SiteFolder;
        GetSiteDataLocation = &LocalFolder;
        GetDravinProperties = &Properties;
        GetDravinHeaderSize = &HeaderSize;
        GetDravinHeaderData = &HeaderData;
        GetDravinHeader = &DRGetDravinHeader;
        GetEvaluatingDravinRelevance = &Evaluating;
        GetCurrentAnalysisProperties = &CurrentMessage;
        GetCurrentAnalysisData = &CurrentAnalysis;
    }
    SettingStore<UnixSettingIterator>& GetInspectorSettingStore() const override {
        return UnixPlatform::ZELSettingStore();
    }
    SettingStore<UnixSettingIterator>& GetInspectorSitesStore() const override {
        return UnixPlatform::ZELSitesStore();
    }
    SettingStore<UnixSettingIterator>& Settings() const override {
        return UnixPlatform::ZELSettingStore();
    }
    bool GetCurrentActionData(InspectorActionData& data) const override {
        // Message 4 belongs to site 5, the site that Current() returns, so the running action and
        // the current site agree.
        data = ActionOf(4);
        data.active = true;
        return true;
    }
    bool GetEvaluatedActionData(InspectorActionData& data) const override {
        data = ActionOf(0);
        return true;
    }
    bool GetActionDataById(std::uint64_t id, InspectorActionData& data,
                           void (*check)()) const override {
        const std::vector<Message>& messages = State().messages;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            // Called before each comparison, so a check that throws can end the search at any
            // message. The pointer may be null.
            if (check != nullptr) check();
            if (messages[i].id != id) continue;
            data = ActionOf(i);
            return true;
        }
        return false;
    }
    void GetDeploymentData(InspectorDeploymentData* data) const override {
        data->apparentServerDate = 1700000000000000;
    }
    const HostSelectorEntry& SelectedHost() const override { return relay; }
    void Use(std::size_t variant) {
        relay = RelayRecord(variant);
        // The store keeps only a setting newer than the one it holds.
        static std::int64_t date = 1765000000000000;
        // The date is static because the store outlives the context made for each input. Starting
        // over per context would make the new dates no later than the stored one, and the lock
        // text of an earlier input would stay in force. The first call writes 1765000001000000.
        date += 1000000;
        UnixPlatform::ZELSettingStore().Set(U8("Client"), U8("__LockState"),
                                            StdToUTF8Ref(lockTexts[variant]), Instant(date),
                                            nullptr);
    }
    // Needed before each evaluation: with a count left over, the second run would reach the limit
    // earlier than the first and could end differently.
    void Rearm() { checks = 0; }
    // True for the first 19999 checks and false from the 20000th. Counting checks instead of
    // reading a clock makes the limit fall at the same point in both runs.
    bool TooSoon() const override { return ++checks < 20000; }
    void ThrowInterruptingEvent() const override { throw EvaluationTookTooLong(); }

private:
    mutable std::uint32_t checks = 0;
    HostSelectorEntry relay;
};

struct DeleteExpression {
    void operator()(InspectorExpression* expression) const {
        Delete_Inspector_Expression(expression);
    }
};

// Applied to binding and evaluation errors alike. Standard exceptions that are not
// DebuggableException, such as std::out_of_range, fail the first check.
void RequireSoundFailure(const std::exception& e) {
    Require(dynamic_cast<const DebuggableException*>(&e) != nullptr);
    const std::string name = DemangledTypeName(typeid(e));
    // These kinds are compared by exact type name, so renaming one of the classes or moving it
    // into a namespace would silently let it through.
    Require(name != "NoInspectorAllocator" && name != "NoEngineContext" &&
            name != "StaleTypeBinding" && name != "ExpressionNotBound");
}

// Reduces an evaluation to a string: one bar per value, then the exception's type name if it
// failed. Two values followed by an error X give "||!X". Comparing outcomes thus compares the
// number of values and the kind of failure, not the values themselves.
std::string Evaluate(InspectorExpression* expression, FixtureContext& context) {
    context.Rearm();
    std::string outcome;
    try {
        int count = 0;
        // The limit of 64 ends very long or endless plural results. The value after the 64th is
        // still fetched before the count is tested, so an error raised there is recorded too.
        for (const void* value = First_Value_Of_Inspector_Expression(expression);
             value != nullptr && count < 64;
             value = Next_Value_Of_Inspector_Expression(expression), ++count)
            outcome += "|";
    } catch (const std::exception& e) {
        RequireSoundFailure(e);
        outcome += std::string("!") + DemangledTypeName(typeid(e));
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Builds the fixture on the first input, so that the settings files are in place before a
    // context or an expression can ask for them.
    State();
    FixtureContext context;
    // Declared after the context whose address it is given, and so destroyed before it.
    std::unique_ptr<InspectorExpression, DeleteExpression> expression(
        Create_New_Inspector_Expression(&context));
    try {
        Add_Text_To_Inspector_Expression(expression.get(), UStringRef<UTF8>(data, data + size));
        End_Text_Of_Inspector_Expression(expression.get());
    } catch (const std::exception& e) {
        // Text that does not parse or bind is the engine's business; only the kind is checked.
        RequireSoundFailure(e);
        return 0;
    }
    for (std::size_t variant = 0; variant < cVariants; ++variant) {
        // Called once per variant and not between the two evaluations, so both see the same lock
        // text and relay record. The expression is bound once and evaluated again for each
        // variant, which also exercises its reuse after a failure.
        context.Use(variant);
        const std::string first = Evaluate(expression.get(), context);
        Require(Evaluate(expression.get(), context) == first);
    }
    return 0;
}
