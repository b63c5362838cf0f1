// The report tests' fixture: one option cache double for the whole program (the options manager
// keeps the first one it is given), emptied before each test; a storage folder of the program's
// own; a control manager of the test's own; report services that keep the log lines and run on
// an injected clock; sites with folders of their own; and an advice list whose notations live in
// a table of the fixture.
#pragma once

#include "agent/control/ControlManager.h"
#include "agent/control/commands/tests/ControlCommandServicesBase.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/registration/tests/PluggedRegistrationDoubles.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/reports/tests/ReportFileServicesBase.h"
#include "agent/reports/tests/ReportServicesBase.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ReportTesting {

// Binary mode keeps each CRLF as it is on platforms that would translate it. A file that cannot be
// opened gives an empty string, so a test that cares about the difference should ask Exists as
// well.
inline std::string ReadText(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Missing parent folders are made first, since an output stream does not create them. Existing
// content is replaced, and the temporary stream is closed at the end of the statement, so the text
// can be read right afterwards.
inline void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Where the relay takes reports.
constexpr const char* reportPath = "/cgi-bin/vavoravozovu/PostResults.exe";

struct Owner : QuietMessageFileOwner {};

// A site with folders under `root`.
struct TestSite : ReportedSite {
    // The parameter has been moved from by the time the folder is built, so the path uses the
    // member through this->name. With root "/tmp/r" and name "content" the folder is
    // "/tmp/r/content".
    TestSite(std::string name, const std::string& root, bool actionType = false)
        : name(std::move(name)), folder(root + "/" + this->name), actionType(actionType) {
        // The data and content folders exist from the start. The deleted store is not created, so
        // a test starts without one.
        std::filesystem::create_directories(folder + "/data");
        std::filesystem::create_directories(folder + "/content");
    }
    std::string Name() const override { return name; }
    // The many-part version is left at its default; a test of that header line needs a site of
    // another kind.
    ReportSiteHeader Header() const override {
        ReportSiteHeader header;
        header.name = name;
        header.version = 3;
        header.locatorDecoded = "http://127.0.0.1/" + name;
        return header;
    }
    MessageFileOwner& Files() override { return owner; }
    bool IsActionType() const override { return actionType; }
    bool IsOperator() const override { return operatorSite; }
    bool IsCustom() const override { return custom; }
    FileLocation DeletedStore() const override { return LocationOf(DeletedStorePath()); }
    FileLocation DataFolder() const override { return LocationOf(DataPath()); }
    FileLocation ContentFolder() const override { return LocationOf(folder + "/content"); }
    bool IsChanged() const override { return changed; }
    // Counts the calls and leaves the changed flag as it is, so a test that expects the site to be
    // unchanged after a save has to clear the flag itself.
    void Save(std::uint64_t) override { ++saves; }

    std::string DeletedStorePath() const { return folder + "/deleted.store"; }
    std::string DataPath() const { return folder + "/data"; }
    std::string Data(const std::string& name) const { return DataPath() + "/" + name; }

    // This has to stay declared before the folder: members are initialised in order of
    // declaration, and the folder's path is built from the name.
    std::string name;
    std::string folder;
    bool actionType;
    bool operatorSite = false;
    bool custom = false;
    bool changed = false;
    int saves = 0;
    // Its address is what ties a message file to this site, since SiteOf in the services double
    // compares owners by address.
    Owner owner;
};

// Answers come from fields a test may set at will, and calls are recorded in vectors and counters
// it can look at afterwards.
struct ManagerServicesDouble : ReportServicesBase {
    std::vector<std::string> log, debug, verbose, postErrors, timers;
    // The value is in microseconds, hence the factor. The clock stands still until a test assigns
    // a new time, so intervals can be tested without waiting.
    Instant now{Instant(1700000000LL * 1000000)};
    // Control() dereferences this without a check, so it must be set before the report manager
    // asks for it; the fixture's SetUp does so.
    ControlManager* control = nullptr;
    bool restartPending = false;
    bool actionActive = false;
    bool timing = false;
    bool activationsCompatible = false;
    bool encryptionCompatible = false;
    bool changedReported = false;
    std::vector<ReportedSite*> sites;
    ReportedSite* actionSite = nullptr;
    // Keyed by the address of the location. One that is not listed gets a default
    // MessageContentKind.
    std::map<const MessageLocation*, MessageContentKind> contents;
    int contentReads = 0;
    std::vector<Instant> lastReportTimes;
    // The allowed signature algorithms, strongest first.
    std::vector<std::string> algorithms{"sha256", "sha1"};

    void LogEntry(std::string_view text) override { log.emplace_back(text); }
    void DebugMessage(std::string_view text) override { debug.emplace_back(text); }
    void VerboseMessage(std::string_view text) override { verbose.emplace_back(text); }
    void PostReportError(std::string_view text) override { postErrors.emplace_back(text); }
    bool TimingOn() override { return timing; }
    // Keeps the stage alone, because the time differs from run to run; the time is merely checked
    // to have no character other than a digit.
    void ReportTimer(std::string_view stage, std::string_view microseconds) override {
        timers.emplace_back(stage);
        EXPECT_EQ(microseconds.find_first_not_of("0123456789"), std::string_view::npos);
    }
    Instant Now() override { return now; }
    ControlManager& Control() override { return *control; }
    bool HasRestartCommand() override { return restartPending; }
    bool ActionActive() override { return actionActive; }
    bool IsActivationsCompatible() override { return activationsCompatible; }
    bool IsEncryptionCompatible() override { return encryptionCompatible; }
    bool IsSignedReportCompatible() override { return false; }
    bool IsShaNextCompatible() override { return false; }
    // The same clock as Now(), so the server and the agent agree on the time in these tests.
    Instant ApparentServerDate() override { return now; }
    std::vector<ReportedSite*> Sites() override { return sites; }
    ReportedSite* ActionSite() override { return actionSite; }
    // Searches the listed sites alone: a site set as the action site but missing from the list is
    // not found, and the answer is then null.
    ReportedSite* SiteOf(const MessageFileOwner& owner) override {
        for (ReportedSite* site : sites)
            if (&site->Files() == &owner) return site;
        return nullptr;
    }
    MessageContentKind ReadContentKind(MessageLocation& location) override {
        // Counted before the lookup, so a read of an unlisted location counts too. Tests can tell
        // from it whether content was read again.
        ++contentReads;
        const auto found = contents.find(&location);
        return found == contents.end() ? MessageContentKind{} : found->second;
    }
    void SetLastReportTime(Instant at) override { lastReportTimes.push_back(at); }
    // Built afresh from the strings at each call and in their order, so a test changes the
    // preference by reordering or removing names.
    HashAlgorithms SignatureAlgorithms() override {
        HashAlgorithms list;
        for (const std::string& name : algorithms)
            list.push_back(StdToUTF8Ref(name));
        return list;
    }
    void UpdateReported() override { changedReported = true; }

    // Compares whole lines; a part of a line does not match. Pass the vector to search, as in
    // Has(log, "text").
    bool Has(const std::vector<std::string>& lines, std::string_view line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    long Count(const std::vector<std::string>& lines, std::string_view line) const {
        return std::count(lines.begin(), lines.end(), line);
    }
};

// The stored notations of every content file, by file and index.
struct NotationTable {
    // A file's address and an index within that file make the key, so equal indexes in two files
    // do not collide. The table belongs to the fixture, and the notations outlast the store
    // objects that read and write them.
    std::map<std::pair<const MessageFile*, std::uint32_t>, Notation> stored;
    int writes = 0;
};

// Holds references to the table and the file, both of which must outlive it. Several stores for
// one file share the same entries.
struct TableStore : NotationFileDouble {
    TableStore(NotationTable& table, MessageFile& file) : table(table), file(file) {}
    // Nothing is stored for a new notation until Write is called for it.
    void New(Notation&, std::uint32_t) override {}
    // Without a stored entry the notation is left just as the caller passed it in, and no error is
    // raised.
    void Read(Notation& notation, std::uint32_t index) override {
        const auto found = table.stored.find({&file, index});
        if (found != table.stored.end()) notation = found->second;
    }
    // Replaces an earlier entry for the same index. The counter rises even when the value is
    // unchanged, so it measures writes and not differences.
    void Write(const Notation& notation, std::uint32_t index) override {
        table.stored[{&file, index}] = notation;
        ++table.writes;
    }
    NotationTable& table;
    MessageFile& file;
};

// An advice list over locations the test adds; leaves and multi-action group members with no
// parent count as leaves or group leaders.
struct TestAdviceList : AdviceList {
    std::uint32_t Count() const override { return static_cast<std::uint32_t>(entries.size()); }
    // An index past the end throws std::out_of_range instead of reading outside the vector.
    MessageLocation& operator[](std::uint32_t index) override { return *entries.at(index); }
    // A group member at parent distance 0 leads its group; one at distance 2 does not, unless it
    // also has the leaf flag. The second argument plays no part.
    bool IsLeafOrGroupLeader(const MessageLocation& location, std::uint32_t) override {
        return location.HasFlag(MessageFlag::leaf) ||
               (location.HasFlag(MessageFlag::multiActionGroup) && location.ParentDistance() == 0);
    }
    void Problematic(MessageFile&, bool) override {}
    void FlushDirty(const MessageFileOwner&) override {}
    // Held by pointer so that a location keeps its address while the vector grows. Tests hold
    // references from AddMessage, and the services' contents map is keyed by those addresses.
    std::vector<std::unique_ptr<MessageLocation>> entries;
};

// One static object serves the whole program, so its values survive from test to test until SetUp
// empties them.
inline FakeOptionValues& ReportOptionValues() {
    static FakeOptionValues values;
    return values;
}

// Option ids of the settings the report reads.
constexpr NumericOptionId minimumReportIntervalOption = 39;
constexpr NumericOptionId resistFailureOption = 49;

// SetUp plugs the members into the program's global hooks, and TearDown pulls them out again while
// the members still exist. A derived fixture with a SetUp or TearDown of its own has to call these
// as well.
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FakeOptionValues& values = ReportOptionValues();
        // All four value stores are emptied before the defaults go in, so a setting made by one
        // test cannot reach the next.
        values.global.values.clear();
        values.numeric.clear();
        values.boolean.clear();
        values.strings.clear();
        values.numeric[minimumReportIntervalOption] = 60;
        values.numeric[resistFailureOption] = 600;
        values.strings[23] = "optional";
        OptionsManager::InstallOptionValues(values);
        // The location must be known before Create makes the folders there. The folder is shared
        // by the tests of the whole program, so the two option calls that follow put back the
        // full-report mark and the sequence number an earlier test may have changed.
        StoragePath::SetStorageLocation(LocationOf(StorageFolder().Path()));
        StoragePath::Create();
        options().SetFullReportNeeded(false);
        options().SetReportSequenceNumber(1);
        // Done before the services are registered, so that nobody can reach them while the control
        // pointer is still null.
        services.control = &control;
        SetReportManagerServices(&services);
        SetReportFileServices(&writer);
        // The report manager is a single object for the whole program; without this it would carry
        // state over from the test before.
        ReportManager::ResetForTest();
        // The lambda captures this fixture, so it must not stay installed after the test; TearDown
        // puts an empty factory in its place. The stores it makes share the fixture's table.
        NotationFile::SetFactory([this](MessageFile& file) -> std::unique_ptr<NotationFile> {
            return std::make_unique<TableStore>(notations, file);
        });
        AdviceList::Install(&list);
        actionSite = std::make_unique<TestSite>("actionsite", folder.Path(), true);
        contentSite = std::make_unique<TestSite>("content", folder.Path());
        // The list and the action site pointer are borrowed from the unique pointers above, so a
        // test that replaces a site has to update them too.
        services.sites = {actionSite.get(), contentSite.get()};
        services.actionSite = actionSite.get();
    }
    void TearDown() override {
        // The cache goes first, while the locations, files and notation table it may refer to are
        // still there.
        NotationCache::TheNotationCache().ReleaseAll();
        // Locations refer to their files, and files to the owner inside a site, so they are
        // cleared in that order. Left to the destructors it would go the other way round, since
        // the sites are declared last and would be destroyed first.
        list.entries.clear();
        files.clear();
        AdviceList::Install(nullptr);
        NotationFile::SetFactory({});
        // The hooks point at members of this fixture, so they are taken back before those members
        // are destroyed.
        SetReportManagerServices(nullptr);
        SetReportFileServices(nullptr);
        ReportManager::ResetForTest();
    }

    static OptionsManager& options() { return OptionsManager::The(); }
    static ReportManager& manager() { return ReportManager::The(); }
    static FakeGlobalOptionValues& global() { return ReportOptionValues().global; }
    // A static that is built at first use and lives until the program ends, unlike the folder
    // member, which is new for each test.
    static Testing::TemporaryFolder& StorageFolder() {
        static Testing::TemporaryFolder storage;
        return storage;
    }
    // Meaningful after SetUp has set the storage location, as the path is asked for anew at each
    // call.
    static std::string GlobalPath(const std::string& name) {
        return UTF8ToStd(StoragePath::GetGlobalLocation().PathRef()) + "/" + name;
    }
    // The presence of this file is the mark; its content is not looked at.
    static bool FullReportMarked() { return Exists(GlobalPath("__fullReportNeeded")); }

    // A content file of `site` named `name`.
    MessageFile& AddFile(TestSite& site, const std::string& name) {
        // The file gets the site's own owner, which is how SiteOf finds the way back to the site.
        // Holding it by pointer keeps the returned reference valid when more files are added.
        files.push_back(std::make_unique<MessageFile>(
            site.owner, LocationOf(site.folder + "/content/" + name)));
        return *files.back();
    }
    // A message of `file` with flags `flags` whose stored notation has the same flags, date
    // false `dateFalse` (seconds), report sequence `sequence` and action flags `actionFlags`.
    MessageLocation& AddMessage(MessageFile& file, std::uint64_t id, MessageFlags flags,
                                std::int64_t dateFalse = 0, std::uint32_t sequence = 0,
                                std::uint16_t actionFlags = 0) {
        // The index counts the messages this file already has, whatever other files have in the
        // list. The third message of a file gets index 2 and with it the range 20 to 30.
        std::uint32_t index = 0;
        for (const auto& entry : list.entries)
            if (&entry->File() == &file) ++index;
        list.entries.push_back(std::make_unique<MessageLocation>(
            file, index, MessageLocation::Range{index * 10, index * 10 + 10}, 0,
            InspectionFingerprint{}, id));
        MessageLocation& location = *list.entries.back();
        // The flags go on before the notation is made, because the notation is built from the
        // location's persistent data and would otherwise miss them.
        location.PatchFlags(flags);
        Notation notation(id, location.PersistentData());
        // Seconds become microseconds: 5 is stored as 5000000, and the default 0 stays 0.
        notation.SetDateFalse(Instant(dateFalse * 1000000));
        notation.SetReportSequence(sequence);
        notation.GetActionState().m_actionFlags = actionFlags;
        // Put straight into the table and not through a store's Write, so that preparing messages
        // does not raise the write counter.
        notations.stored[{&file, index}] = notation;
        return location;
    }
    // The notation of `location` as the cache holds it.
    Notation NotationOf(MessageLocation& location) {
        // The reference lasts just for this call, and the caller gets a copy that later changes in
        // the cache do not touch. What was written back is in the notation table instead.
        const NotationReference reference(location);
        return *reference;
    }

    Testing::TemporaryFolder folder;
    // Must stay declared before the command services further down, which are constructed with it.
    ControlManager control;
    // Registration's services and client authentication, as the report manager reaches them.
    PluggedRegistrationDoubles registrationDoubles;
    ManagerServicesDouble services;
    ReportFileServicesBase writer;
    // No command waits in the test's control manager.
    PluggedControlCommandServices noCommands{control};
    NotationTable notations;
    TestAdviceList list;
    std::vector<std::unique_ptr<MessageFile>> files;
    std::unique_ptr<TestSite> actionSite;
    std::unique_ptr<TestSite> contentSite;
};

} // namespace ReportTesting
