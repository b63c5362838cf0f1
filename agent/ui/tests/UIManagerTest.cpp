// The user-interface start-up: the session base folder emptied and made again, the merged cache
// (the support folder's files win, only the files the cache takes, one level of folders), the
// dashboards worked out, the action site's icon, the settings read with their defaults, offers
// enabled only with a self-service application, and the manager created with what was prepared.
// A page that cannot be worked out is logged and left out, and the start-up goes on.
#include "agent/ui/UIManager.h"

#include "agent/ui/manager/IOMan.h"
#include "agent/ui/messages/InitializationInfo.h"
#include "agent/ui/pages/PageRelevanceServices.h"
#include "agent/ui/pages/PreprocessRelevance.h"

#include "agent/control/ThreadKiller.h"
#include "files/operations/UnixTemporaryLocations.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string instead of throwing, so a
// comparison with non-empty text fails and the test goes on.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Missing parent folders are made first, so a path such as tab/deeper/d.html can be written
// straight into a folder that was just removed. The temporary stream is closed at the end of its
// statement, so the file is complete on return.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

fs::path PathOf(const FileLocation& location) {
    return fs::path(UTF8ToStd(location.PathRef()));
}

// One map of texts serves the three kinds of setting. A name that is absent gives nothing or the
// caller's default, which is not the same as a name present with some text, and several tests
// depend on that difference.
class FakeStartup : public UIStartupServices {
public:
    std::optional<std::string> SettingText(std::string_view name) override {
        const auto at = texts.find(std::string(name));
        if (at == texts.end()) return {};
        return at->second;
    }
    // Only the text "1" is true. Any other text under the name is false, even when the default is
    // true.
    bool SettingBoolean(std::string_view name, bool defaultValue) override {
        const auto at = texts.find(std::string(name));
        return at == texts.end() ? defaultValue : at->second == "1";
    }
    // The bounds apply to a stored value only; the default comes back as it was passed. Text that
    // is not a number makes std::stoul throw, so tests must store digits here.
    std::uint32_t SettingNumeric(std::string_view name, std::uint32_t minimum,
                                 std::uint32_t maximum, std::uint32_t defaultValue) override {
        const auto at = texts.find(std::string(name));
        if (at == texts.end()) return defaultValue;
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::stoul(at->second)),
                                         minimum, maximum);
    }
    TimeInterval RemindInterval() override { return TimeInterval::Second() * 900; }
    std::optional<Instant> RemindTime() override { return remindTime; }
    void SetCanDisplayOffers(bool can) override { canDisplayOffers = can; }

    std::map<std::string, std::string> texts;
    std::optional<Instant> remindTime;
    // Empty until SetCanDisplayOffers is called, so a comparison with false also fails when the
    // call was never made.
    std::optional<bool> canDisplayOffers;
};

// Every expression is the one value "worked"; the time limits and log lines are kept.
class FakePages : public PageRelevanceServices {
public:
    // The expression's text is ignored, so the tests show where a result is put in the page, not
    // how an expression is evaluated.
    EvaluateString_Result EvaluateString(std::string_view, const char*) override {
        return {{"worked"}, false};
    }
    bool StopRequested() override { return false; }
    // This number comes back as the first entry of `limits`, seven seconds, in the time limit
    // test.
    std::uint32_t DashboardEvalSeconds() override { return 7; }
    void SetEvaluationTimeLimit(TimeInterval limit) override { limits.push_back(limit); }
    void Log(const std::string& line) override { logged.push_back(line); }

    std::vector<TimeInterval> limits;
    std::vector<std::string> logged;
};

// The parameter is a locale name, so each TEST_P runs once per locale. The storage locations, the
// page services and the kill state are shared by the whole process; the constructor sets them up
// and the destructor puts them back, or the next test would start from this one's folders.
class UIInitTest : public ::testing::TestWithParam<const char*> {
protected:
    UIInitTest() : locale(GetParam()) {
        // The address of a member is handed over here, so the destructor has to take it back
        // before `pages` is gone.
        InstallPageRelevanceServices(&pages);
        fs::create_directories(fs::path(folder.Path()) / "storage");
        StoragePath::Reset();
        // The locations are set after the reset and before Create(), and the user-interface
        // folders are asked for only after that, since their paths are derived from these
        // locations.
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Path() + "/storage")));
        StoragePath::SetLibLocation(FileLocation(StdToUTF8Ref(folder.Path() + "/lib")));
        StoragePath::SetExecutableLocation(
            FileLocation(StdToUTF8Ref(folder.Path() + "/bin/ZELClient")));
        StoragePath::Create();
        support = PathOf(StoragePath::GetUISupportLocation());
        reference = PathOf(StoragePath::GetUIReferenceLocation());
        cache = PathOf(StoragePath::GetUICacheLocation());
        site = fs::path(folder.Path()) / "site";
        fs::create_directories(site);
        // Without this entry the session base falls back to the default directory, and each Init()
        // would empty that one instead of a folder inside the temporary folder.
        startup.texts["_ZELClient_ActionManager_UISessionDirectory"] = folder.Path() + "/sessions";
    }
    // The kill comes first and the user interface is ended under it; the kill state is then
    // cleared for the next test. The page services are uninstalled last, while `pages` still
    // exists, because members are destroyed only after this body has run.
    ~UIInitTest() override {
        ThreadKiller::Kill();
        TerminateUI();
        ThreadKiller::ResetForTest();
        StoragePath::Reset();
        InstallPageRelevanceServices(nullptr);
    }

    // Calling this a second time in one test needs the sequence Kill, TerminateUI, ResetForTest in
    // between, as the tests below do it.
    void Init() { UIInit(FileLocation(StdToUTF8Ref(site.string())), true, false, busy, startup); }

    // Declared first, so the locale is in force before the other members are built and is given
    // back after they are gone.
    Testing::ScopedLocale locale;
    FakePages pages;
    Testing::TemporaryFolder folder;
    fs::path support, reference, cache, site;
    FakeStartup startup;
    ClientBusyTracker busy;
};

TEST_P(UIInitTest, TheSessionBaseFolderIsEmptiedAndMadeAgain) {
    const fs::path base = fs::path(folder.Path()) / "sessions" / "ClientUI";
    EXPECT_EQ(UTF8ToStd(SessionBaseDirectory(startup).PathRef()), base.string());
    Init();
    ASSERT_TRUE(fs::is_directory(base));
    // The leftover lies inside a subfolder, so the later check for an empty base shows that whole
    // folder trees are removed, not just loose files.
    WriteFile(base / ".7_someone" / "work.txt", "w");
    ThreadKiller::Kill();
    TerminateUI();
    ThreadKiller::ResetForTest();
    Init();
    EXPECT_TRUE(fs::is_directory(base));
    EXPECT_TRUE(fs::is_empty(base));
    ASSERT_NE(GetIOMan(), nullptr);

    // Only the path is compared for the fallback. Init() is not called again, so nothing is
    // emptied under the default directory.
    startup.texts.erase("_ZELClient_ActionManager_UISessionDirectory");
    EXPECT_EQ(UTF8ToStd(SessionBaseDirectory(startup).PathRef()),
              UTF8ToStd(UISessionDefaultDirectory(U8("")).PathRef()));
}

// Each file written here stands for one rule of the merge, and its text names the folder it came
// from, so a wrong winner can be read from the failure message.
TEST_P(UIInitTest, TheCacheIsMergedFromTheSupportAndReferenceFolders) {
    WriteFile(support / "_brandfr.xlat", "support brand");
    WriteFile(support / "a.html", "support a");
    // This name belongs to a page the start-up makes itself, so a copy in the support folder is
    // not taken. No _dashboard.html exists here, so none is worked out either and the name must
    // stay absent.
    WriteFile(support / "_currentDashboard.html", "stale");
    WriteFile(support / "_other.html", "left out");
    WriteFile(reference / "a.html", "reference a");
    WriteFile(reference / "b.txt", "reference b");
    WriteFile(reference / "tab" / "c.html", "reference c");
    // The merge goes one folder down: tab/c.html is taken, while tab/deeper is not even made as an
    // empty folder.
    WriteFile(reference / "tab" / "deeper" / "d.html", "two levels down");
    WriteFile(reference / "_clientui.ico", "reference icon");
    // The icon is the exception to the two-folder merge: the site's copy replaces the one that
    // came from the reference folder.
    WriteFile(site / "_clientui.ico", "site icon");
    // Written before Init(), to show that the cache is emptied before it is filled and that no
    // file outlives its source.
    WriteFile(cache / "left.txt", "from the last run");
    Init();
    EXPECT_EQ(ReadFile(cache / "_brandfr.xlat"), "support brand");
    EXPECT_EQ(ReadFile(cache / "a.html"), "support a");
    EXPECT_EQ(ReadFile(cache / "b.txt"), "reference b");
    EXPECT_EQ(ReadFile(cache / "tab" / "c.html"), "reference c");
    EXPECT_FALSE(fs::exists(cache / "tab" / "deeper"));
    EXPECT_FALSE(fs::exists(cache / "_currentDashboard.html"));
    EXPECT_FALSE(fs::exists(cache / "_other.html"));
    EXPECT_FALSE(fs::exists(cache / "left.txt"));
    EXPECT_EQ(ReadFile(cache / "_clientui.ico"), "site icon");
}

// Pages without instructions pass through unchanged. The result lies beside its source, also
// inside tab, and the three texts differ so that a mix-up of pages would show.
TEST_P(UIInitTest, TheDashboardsAreWorkedOutIntoTheirCurrentPages) {
    WriteFile(reference / "_dashboard.html", "<p>Dashboard</p>");
    WriteFile(reference / "_technician.html", "<p>Technician</p>");
    WriteFile(reference / "tab" / "_dashboard.html", "<p>Tab</p>");
    Init();
    EXPECT_EQ(ReadFile(cache / "_currentDashboard.html"), "<p>Dashboard</p>");
    EXPECT_EQ(ReadFile(cache / "_currentTechnician.html"), "<p>Technician</p>");
    EXPECT_EQ(ReadFile(cache / "tab" / "_currentDashboard.html"), "<p>Tab</p>");
}

// The whole preparation runs under one dashboard time limit, cleared at its end.
TEST_P(UIInitTest, TheDashboardsAreWorkedOutUnderOneTimeLimit) {
    // The instruction name is written in lower case here and with a capital below, and both are
    // worked out. Text around an instruction is kept: <p><?relevance 1?></p> becomes
    // <p>worked</p>.
    WriteFile(reference / "_dashboard.html", "<p><?relevance 1?></p>");
    WriteFile(reference / "_technician.html", "<?Relevance 2?>");
    Init();
    EXPECT_EQ(ReadFile(cache / "_currentDashboard.html"), "<p>worked</p>");
    EXPECT_EQ(ReadFile(cache / "_currentTechnician.html"), "worked");
    // Exactly two entries for two pages: seven seconds at the start and the zero interval that
    // clears the limit. A limit set and cleared for each page would leave four.
    EXPECT_EQ(pages.limits,
              (std::vector<TimeInterval>{TimeInterval::Second() * 7, TimeInterval()}));
}

// A page that cannot be worked out (an instruction left open, or a name too long) costs only
// its own current page: it is logged by its source, the other pages are worked out and the
// manager is created.
TEST_P(UIInitTest, APageThatCannotBeWorkedOutIsLoggedAndLeftOut) {
    struct Case {
        const char* page;
        const char* text;
    };
    const std::string longName(65, 'n');
    // The four texts break off at different points: inside the expression, in a second instruction
    // after a complete first one, right after the instruction name, and right after the opening
    // mark. The second case shows that a page which was partly worked out leaves no half-written
    // result.
    for (const Case& c :
         {Case{"_dashboard.html", "<p><?relevance 1"},
          Case{"_technician.html", "<?relevance \"a\"?><?relevance"},
          Case{"tab/_dashboard.html", "x<?relevance"}, Case{"_dashboard.html", "<?"}}) {
        SCOPED_TRACE(c.page);
        // The sources are emptied for each case, or a broken page from the round before would be
        // logged again. The cache needs no such step, as Init() empties it.
        fs::remove_all(reference);
        fs::remove_all(support);
        const fs::path page(c.page);
        WriteFile(reference / page, c.text);
        // The other two kinds of page are well formed.
        for (const char* other : {"_dashboard.html", "_technician.html", "tab/_dashboard.html"})
            if (page != other) WriteFile(reference / other, "<b><?relevance 1?></b>");
        // `pages` lives through all the rounds, so its log has to be cleared for the exact
        // comparison below.
        pages.logged.clear();
        ThreadKiller::Kill();
        TerminateUI();
        ThreadKiller::ResetForTest();
        ASSERT_NO_THROW(Init());
        EXPECT_NE(GetIOMan(), nullptr);
        // The expected name is derived from the source: tab/_dashboard.html gives
        // tab/_currentDashboard.html. A page at the top has an empty parent path, so only the file
        // name remains.
        const fs::path current =
            page.parent_path() / (page.filename() == "_technician.html" ? "_currentTechnician.html"
                                                                        : "_currentDashboard.html");
        EXPECT_FALSE(fs::exists(cache / current));
        // The comparison is with the whole log, so a second line would fail as well. The path in
        // it is the copy in the cache, which shows that pages are worked out after the merge and
        // not in the reference folder.
        EXPECT_EQ(pages.logged,
                  std::vector<std::string>{
                      "Relevance Preprocessing failed for the following Client Dashboard: " +
                      (cache / page).string()});
        // The other two pages must be complete, whichever of the three failed, so the order of
        // work cannot hide an early end.
        for (const char* other :
             {"_currentDashboard.html", "_currentTechnician.html", "tab/_currentDashboard.html"})
            if (current != other) {
                EXPECT_EQ(ReadFile(cache / other), "<b>worked</b>") << other;
            }
    }
    // An instruction name of 65 bytes overflows its buffer.
    fs::remove_all(reference);
    // The instruction is closed properly, so the length of its name is the only reason to fail. It
    // is the only page left, hence the single log line expected below.
    WriteFile(reference / "_dashboard.html", "<?" + longName + " x?>");
    pages.logged.clear();
    ThreadKiller::Kill();
    TerminateUI();
    ThreadKiller::ResetForTest();
    ASSERT_NO_THROW(Init());
    EXPECT_FALSE(fs::exists(cache / "_currentDashboard.html"));
    EXPECT_EQ(pages.logged.size(), 1u);
}

// Reading the settings also tells the start-up services whether offers can be shown, so the
// returned value and canDisplayOffers are checked together. The second read has to turn false into
// true, which shows that the report is made at each read.
TEST_P(UIInitTest, OffersNeedASelfServiceApplication) {
    startup.texts["_ZELClient_ActionManager_SelfServiceApp"] = "";
    InitialUISettings settings = ReadInitialUISettings(startup);
    EXPECT_EQ(startup.canDisplayOffers, false);
    EXPECT_FALSE(settings.selfServiceApp);
    startup.texts["_ZELClient_ActionManager_SelfServiceApp"] = "App1";
    settings = ReadInitialUISettings(startup);
    EXPECT_EQ(startup.canDisplayOffers, true);
    ASSERT_TRUE(settings.selfServiceApp);
    EXPECT_EQ(UTF8ToStd(settings.selfServiceApp->Ref()), "App1");
}

// At the first read the map holds only the session directory, so the values checked are defaults,
// apart from the 900 seconds that the fake returns for the remind interval.
TEST_P(UIInitTest, TheSettingsWithTheirDefaults) {
    InitialUISettings settings = ReadInitialUISettings(startup);
    EXPECT_EQ(settings.remindInterval, TimeInterval::Second() * 900);
    EXPECT_FALSE(settings.remindTime);
    EXPECT_EQ(settings.historyMode, 1u);
    EXPECT_EQ(settings.techHistoryMode, 3u);
    // 86400 seconds make a day, so the default age is 30 days or 2,592,000 seconds.
    EXPECT_EQ(*settings.maxHistoryAge, TimeInterval::Second() * 86400 * 30);
    EXPECT_EQ(settings.balloonMode, 1u);
    EXPECT_EQ(settings.trayMode, 2u);
    EXPECT_FALSE(settings.hasMainDialog);
    EXPECT_TRUE(settings.allowSnooze);
    EXPECT_TRUE(settings.useLocale);
    EXPECT_EQ(settings.idleThreshold, TimeInterval::Second() * 600);
    EXPECT_FALSE(settings.initialTabID);
    EXPECT_EQ(settings.mainDialogMinWidth, 800u);
    EXPECT_EQ(settings.mainDialogMinHeight, 600u);
    EXPECT_EQ(settings.vupv2Mode, 0u);

    startup.texts["_ZELClient_ActionManager_HistoryModeUser"] = "nontrivial";
    // A word that is not recognised gives mode 1, not the technician default of 3 seen above; that
    // default applies only when the setting is absent.
    startup.texts["_ZELClient_ActionManager_HistoryModeTech"] = "x";
    startup.texts["_ZELClient_ActionManager_InitialUITab"] = "";
    startup.texts["_ZELClient_ActionManager_TrayMode"] = "NoTray";
    // Above the largest width allowed, so the clamp brings 5000 down to the 1600 expected below.
    startup.texts["_ZELClient_ActionManager_InitialMainDialogWidth"] = "5000";
    startup.remindTime = Instant(1700000000000000LL);
    settings = ReadInitialUISettings(startup);
    EXPECT_EQ(settings.historyMode, 2u);
    EXPECT_EQ(settings.techHistoryMode, 1u);
    // The setting is present this time, so the value exists although it is empty; in the first
    // read it did not exist at all.
    ASSERT_TRUE(settings.initialTabID);
    EXPECT_TRUE(settings.initialTabID->IsEmpty());
    EXPECT_EQ(settings.trayMode, 0u);
    EXPECT_EQ(settings.mainDialogMinWidth, 1600u);
    ASSERT_TRUE(settings.remindTime);
    EXPECT_EQ(Instant(*settings.remindTime), Instant(1700000000000000LL));
}

TEST(UIInitNames, HistoryModesAndCacheSelection) {
    // Case does not matter, and an unknown word gives 1, the same mode as "ui".
    for (const auto& [text, mode] : std::map<std::string, std::uint32_t>{{"None", 0},
                                                                         {"ui", 1},
                                                                         {"NonTrivial", 2},
                                                                         {"nontrivial", 2},
                                                                         {"ALL", 3},
                                                                         {"x", 1},
                                                                         {"", 1}})
        EXPECT_EQ(StringToHistoryMode(text), mode) << text;
    // The verdict follows from the last part of the path. A plain name is taken; a name with a
    // leading underscore needs to be one of the known pages or the icon, or to match _brand*.xlat
    // with its case exact. The _current pages are refused because the start-up makes them itself.
    for (const auto& [name, placed] :
         std::map<std::string, bool>{{"a.html", true},
                                     {"_clientui.ico", true},
                                     {"_noselection.html", true},
                                     {"_dashboard.html", true},
                                     {"_technician.html", true},
                                     {"_brandfr.xlat", true},
                                     {"_brand.xlat", true},
                                     {"_Brandfr.xlat", false},
                                     {"_brandfr.XLAT", false},
                                     {"_currentDashboard.html", false},
                                     {"_currentTechnician.html", false},
                                     {"_x", false}})
        EXPECT_EQ(ShouldPlaceFileInCache(FileLocation(StdToUTF8Ref("/x/" + name))), placed) << name;
}

INSTANTIATE_TEST_SUITE_P(Locales, UIInitTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "C.UTF-8" cannot be used as it is.
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
