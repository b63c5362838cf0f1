// The crypto set-up and the FIPS-mode refresh: the build chosen by the desired mode, the messages
// by level, the refused FIPS mode (required: a stop; asked by the masthead only: tolerated), the
// restart report on a later change, and the failures of a library that is not what it should be
// (missing functions, an unseeded generator, a FIPS switch it does not keep).
#include "agent/crypto/CryptoSetUp.h"

#include "agent/crypto/CryptoSetUpErrors.h"
#include "agent/crypto/tests/CryptoTestSupport.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoLoadErrors.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs set-ups against linked library builds, some with single functions replaced, and checks the
// answer, the messages, the report to the context and the resulting state together. A refresh
// reads the context's configuration, sets the library up once per state object, and afterwards
// compares the wanted mode with the running one. The deferred tests split that first refresh into
// loading now and the rest at the first need. The replacements are lambdas without captures, so
// what they count or answer lives in statics, and the fixture clears the shared ones before each
// test.
std::vector<std::string> messages;

// Stores a copy of the text, so the checks do not depend on how long the caller's buffer lives.
void Record(const char* message) {
    messages.push_back(message);
}

// The agent's side: a configuration the test sets, and what the set-up reports back.
class RecordingContext : public CryptoSetUpContext {
public:
    // Answers with the field's present value, so a test changes the wanted mode between two
    // refreshes by assigning to configuration.
    FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation&) override {
        return configuration;
    }
    void SetEvalFipsContext(bool desired, const char* status) override {
        desiredMode = desired;
        statusText = status;
    }
    std::optional<FileLocation> ExecutableLocation() override { return executable; }
    void InitializeEquivalentSubjectHolder() override { ++subjectTables; }

    FipsModeConfiguration configuration = FipsDisabledByDefault;
    std::optional<FileLocation> executable;
    bool desiredMode = false;
    // Tells a context that was never reported to from one that was given an empty status.
    std::string statusText = "(never set)";
    int subjectTables = 0;
};

// Scripted library behaviour, for the cases this machine's library cannot show.
std::atomic<int> fipsModeSetCalls{0};
// A plain vector, so only for tests that switch the mode from one thread; algorithmLoads is atomic
// because set-ups on four threads may reach it.
std::vector<int> fipsModeSetArguments;
std::atomic<int> algorithmLoads{0};
std::deque<int> randomStatus; // answers of RAND_status, then 1
int randomPolls = 0;

// Tries the switch for real, once per process, and keeps the answer. The first call must come
// before a test binds its own functions, or the scripted answer would be kept for the later tests.
bool FIPSProviderAvailable() {
    static const bool available = [] {
        const CryptoFunctions& crypto = Crypto();
        const bool on = crypto.FIPS_mode_set(1) == 1;
        crypto.FIPS_mode_set(0);
        // A refused switch leaves its reasons in this thread's error queue, where the next failure
        // message would pick them up.
        crypto.ERR_clear_error();
        return on;
    }();
    return available;
}

// Members are built in order: the library folder first, then the state and the context, which
// setUp_ refers to and which must outlive it.
class CryptoSetUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reasons left on this thread by earlier failures would be reported by the next one.
        Crypto().ERR_clear_error();
        messages.clear();
        fipsModeSetCalls = 0;
        fipsModeSetArguments.clear();
        algorithmLoads = 0;
        randomStatus.clear();
        randomPolls = 0;
    }

    // The default level lets through all the messages the tests list; tests of quieter levels pass
    // their own.
    bool Refresh(unsigned long level = 65535) {
        return setUp_.RefreshFipsModeFromConfiguration(FileLocation(), Record, level);
    }

    // The real library with FIPS_mode_set counted.
    static CryptoFunctions CountingFIPSSwitch() {
        CryptoFunctions functions = Crypto();
        // Static, so that the lambda can reach it without a capture and still convert to a plain
        // function pointer. Call this before binding its result: taken from an already counting
        // table, real would be the lambda itself and recurse without end.
        static int (*real)(int) = nullptr;
        real = functions.FIPS_mode_set;
        functions.FIPS_mode_set = [](int on) {
            ++fipsModeSetCalls;
            fipsModeSetArguments.push_back(on);
            return real(on);
        };
        return functions;
    }

    CryptoTesting::LibraryFolder folder_;
    CryptoInitialisationState state_;
    RecordingContext context_;
    CryptoSetUp setUp_{state_, context_};
};

std::string Version() {
    return Crypto().SSLeay_version(0);
}

TEST_F(CryptoSetUpTest, DefaultConfigurationLoadsTheOrdinaryBuildWithoutSwitchingMode) {
    // Bound before the refresh. The scripted tests rely on such a table staying in force while the
    // set-up loads its build, otherwise their counts would miss the calls.
    const ScopedCryptoBinding counting(CountingFIPSSwitch());
    EXPECT_TRUE(Refresh());
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "FIPS mode disabled by default.",
                            "Cryptographic module initialized successfully.",
                            "Using crypto library libZELcrypto - " + Version(),
                        }));
    // The ordinary path does not even switch FIPS mode off.
    EXPECT_EQ(fipsModeSetCalls, 0);
    EXPECT_STREQ(state_.CurrentCryptoLibName(), "libZELcrypto");
    EXPECT_FALSE(context_.desiredMode);
    EXPECT_EQ(context_.statusText, "");
    EXPECT_EQ(context_.subjectTables, 0); // built at first use instead
}

TEST_F(CryptoSetUpTest, LaterRefreshesReportAChangeAndAReturnWithoutReloading) {
    ASSERT_TRUE(Refresh());
    messages.clear();
    // The library is already set up without FIPS, so the new wish is recorded and reported but not
    // carried out; the refresh still answers true.
    context_.configuration = FipsEnabledBySetting;
    EXPECT_TRUE(Refresh());
    EXPECT_EQ(messages, (std::vector<std::string>{"FIPS mode enabled by setting.",
                                                  "FIPS mode changed, restart required."}));
    EXPECT_TRUE(context_.desiredMode);
    EXPECT_EQ(context_.statusText, "Restart required.");
    EXPECT_FALSE(state_.CurrentFIPSMode());

    messages.clear();
    // The comparison is with the running mode, not with the last wish: going back to disabled
    // matches it again and withdraws the restart notice.
    context_.configuration = FipsDisabledBySetting;
    EXPECT_TRUE(Refresh());
    EXPECT_EQ(messages, (std::vector<std::string>{"FIPS mode disabled by setting.",
                                                  "Cryptographic module already initialized."}));
    EXPECT_EQ(context_.statusText, "Already in desired FIPS mode.");
}

TEST_F(CryptoSetUpTest, LevelChoosesTheMessages) {
    struct Case {
        unsigned long level;
        std::vector<std::string> first;
        std::vector<std::string> later;
    };
    // Level 2 keeps the outcome but drops the mode's reason and the library's name. Level 1 is
    // silent here because nothing fails; the generator test below gets its failure message at that
    // level.
    const Case cases[] = {
        {2,
         {"Cryptographic module initialized successfully."},
         {"FIPS mode changed, restart required."}},
        {1, {}, {}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A state is set up once, so each level needs a new one to see a first refresh.
        CryptoInitialisationState state;
        RecordingContext context;
        CryptoSetUp setUp(state, context);
        messages.clear();
        EXPECT_TRUE(setUp.RefreshFipsModeFromConfiguration(FileLocation(), Record, c.level));
        EXPECT_EQ(messages, c.first);
        messages.clear();
        context.configuration = FipsEnabledByMasthead;
        EXPECT_TRUE(setUp.RefreshFipsModeFromConfiguration(FileLocation(), Record, c.level));
        EXPECT_EQ(messages, c.later);
    }
    // Without a sink nothing is sent, and the outcome is the same.
    CryptoInitialisationState state;
    RecordingContext context;
    EXPECT_TRUE(CryptoSetUp(state, context)
                    .RefreshFipsModeFromConfiguration(FileLocation(), nullptr, 65535));
}

// The refusal becomes a false answer, not an exception, and the message and the context's status
// carry the same text.
TEST_F(CryptoSetUpTest, RequiredFIPSModeThatTheLibraryRefusesStopsTheCaller) {
    if (FIPSProviderAvailable()) GTEST_SKIP() << "this machine has a FIPS provider";
    context_.configuration = FipsEnabledBySetting;
    EXPECT_FALSE(Refresh());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "FIPS mode enabled by setting.");
    const std::string prefix = "Cryptographic module failed to initialize required FIPS mode: ";
    // The text is the prefix, then the library's queued reasons, then the error's name in
    // brackets. The reasons vary, so the ends are compared and the length shows that something
    // stands between them.
    EXPECT_EQ(messages[1].rfind(prefix, 0), 0u) << messages[1];
    EXPECT_TRUE(messages[1].ends_with(" (ZEL_FIPS_mode_set_Failed)")) << messages[1];
    EXPECT_GT(messages[1].size(), prefix.size() + std::string(" (ZEL_FIPS_mode_set_Failed)").size())
        << "the library's reasons are missing";
    EXPECT_EQ(context_.statusText, messages[1]);
    // The FIPS build was loaded and is set up, in non-FIPS mode.
    EXPECT_TRUE(state_.IsOpenSSLInitialized());
    EXPECT_STREQ(state_.CurrentCryptoLibName(), "libZELcryptoFIPS");
    EXPECT_FALSE(state_.CurrentFIPSMode());
    EXPECT_EQ(Crypto().FIPS_mode(), 0);
}

// The same refusal as above, but the configuration source makes it optional: the wording changes
// and the answer is true, while the context still records FIPS as desired.
TEST_F(CryptoSetUpTest, FIPSModeAskedByTheMastheadOnlyIsToleratedWhenRefused) {
    if (FIPSProviderAvailable()) GTEST_SKIP() << "this machine has a FIPS provider";
    context_.configuration = FipsEnabledByMasthead;
    EXPECT_TRUE(Refresh());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "FIPS mode enabled by masthead.");
    EXPECT_EQ(messages[1].rfind("Cryptographic module failed to enter optional FIPS mode: ", 0), 0u)
        << messages[1];
    EXPECT_TRUE(context_.desiredMode);
    EXPECT_EQ(context_.statusText, messages[1]);
    EXPECT_FALSE(state_.CurrentFIPSMode());
}

TEST_F(CryptoSetUpTest, FIPSRefusalLeavesTheLibrarySetUpInNonFIPSMode) {
    if (FIPSProviderAvailable()) GTEST_SKIP() << "this machine has a FIPS provider";
    const ScopedCryptoBinding counting(CountingFIPSSwitch());
    EXPECT_THROW(setUp_.InitializeOpenSSL(true), ZEL_FIPS_mode_set_Failed);
    // One attempt to switch on, then one to switch back off after the refusal.
    EXPECT_EQ(fipsModeSetArguments, (std::vector<int>{1, 0}));
    EXPECT_TRUE(state_.IsOpenSSLInitialized());
    // Set up for good: the same mode again is fine, the other mode is refused, nothing reloads.
    EXPECT_NO_THROW(setUp_.InitializeOpenSSL(false));
    EXPECT_THROW(setUp_.InitializeOpenSSL(true), ZEL_FIPS_mode_set_Failed);
    // Still the two calls of the first attempt: the second request for FIPS mode is refused
    // without asking the library again.
    EXPECT_EQ(fipsModeSetCalls, 2);
    EXPECT_EQ(context_.subjectTables, 0);
}

TEST_F(CryptoSetUpTest, EverySwitchTheLibraryDoesNotKeepIsAFailure) {
    // A switch that reports success but leaves the mode unchanged, and a refusal whose queued
    // code is 114: both fail, and the library is switched back off.
    struct Case {
        const char* what;
        int result;
        std::deque<unsigned long> queue;
    };
    // Static copies of the current case, because the scripted functions cannot capture c.
    static std::deque<unsigned long> queue;
    static int result = 0;
    // In the first case the switch returns 1 but FIPS_mode still reads 0, so the return value
    // alone must not be believed. In the second the switch returns 0 with one code queued.
    const Case cases[] = {{"reported success", 1, {}}, {"refusal with code 114", 0, {114}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CryptoInitialisationState state;
        RecordingContext context;
        CryptoSetUp setUp(state, context);
        queue = c.queue;
        result = c.result;
        fipsModeSetArguments.clear();
        CryptoFunctions scripted = Crypto();
        scripted.FIPS_mode = [] { return 0; };
        scripted.FIPS_mode_set = [](int on) {
            fipsModeSetArguments.push_back(on);
            // Switching off reports success in both cases, so the scripted result affects the
            // attempt to switch on alone.
            return on ? result : 1;
        };
        scripted.ERR_get_error = []() -> unsigned long {
            // Zero is the library's sign for an empty queue; without it a loop collecting reasons
            // would not end.
            if (queue.empty()) return 0;
            const unsigned long code = queue.front();
            queue.pop_front();
            return code;
        };
        const ScopedCryptoBinding binding(scripted);
        try {
            setUp.InitializeOpenSSL(true);
            ADD_FAILURE() << "entered a FIPS mode the library does not keep";
        } catch (const ZEL_FIPS_mode_set_Failed& error) {
            EXPECT_NE(std::string(error.what()).find("ZEL_FIPS_mode_set_Failed"),
                      std::string::npos);
        }
        EXPECT_EQ(fipsModeSetArguments, (std::vector<int>{1, 0}));
        EXPECT_EQ(context.subjectTables, 0);
    }
}

TEST_F(CryptoSetUpTest, EnteredFIPSModeBuildsTheSubjectTableAtOnce) {
    CryptoFunctions scripted = Crypto();
    static int mode = 0;
    // The static's initialiser runs once per process, so a repeated run needs this reset to start
    // outside FIPS mode.
    mode = 0;
    scripted.FIPS_mode = [] { return mode; };
    // Unlike the test above, the switch is kept, so the mode read back agrees with the reported
    // success.
    scripted.FIPS_mode_set = [](int on) {
        mode = on;
        return 1;
    };
    const ScopedCryptoBinding binding(scripted);
    context_.configuration = FipsEnabledBySetting;
    EXPECT_TRUE(Refresh());
    EXPECT_EQ(messages[1], "Cryptographic module initialized successfully in FIPS mode.");
    EXPECT_EQ(messages[2], "Using crypto library libZELcryptoFIPS - " + Version());
    // The ordinary set-up leaves this at 0; entering FIPS mode builds the table within the set-up.
    EXPECT_EQ(context_.subjectTables, 1);
    EXPECT_TRUE(state_.CurrentFIPSMode());
    messages.clear();
    // The wanted mode is already running, so no restart is asked for, and level 2 leaves out the
    // line with the mode's reason.
    EXPECT_TRUE(Refresh(2));
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Cryptographic module already initialized in FIPS mode."}));
}

// The status is checked, then polled and checked again, up to three polls. With {0, 0, 1} the
// third check succeeds after two polls; with four zeros the check after the third poll still fails
// and the set-up gives up.
TEST_F(CryptoSetUpTest, GeneratorIsPolledUntilSeededAndAnUnseededOneFailsTheSetUp) {
    struct Case {
        std::deque<int> status;
        int polls;
        bool seeded;
    };
    const Case cases[] = {
        {{1}, 0, true},
        {{0, 0, 1}, 2, true},
        {{0, 0, 0, 0}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polls);
        CryptoInitialisationState state;
        RecordingContext context;
        CryptoSetUp setUp(state, context);
        randomStatus = c.status;
        randomPolls = 0;
        messages.clear();
        // The failure message is compared whole below, so no older reason may be left in the queue
        // to be added to it.
        Crypto().ERR_clear_error();
        CryptoFunctions scripted = Crypto();
        scripted.RAND_status = [] {
            // Once the script is used up the generator counts as seeded, so in the last case a
            // fourth poll and a fifth check would succeed and the test would notice.
            if (randomStatus.empty()) return 1;
            const int status = randomStatus.front();
            randomStatus.pop_front();
            return status;
        };
        scripted.RAND_poll = [] {
            ++randomPolls;
            return 1;
        };
        const ScopedCryptoBinding binding(scripted);
        EXPECT_EQ(setUp.RefreshFipsModeFromConfiguration(FileLocation(), Record, 1), c.seeded);
        EXPECT_EQ(randomPolls, c.polls);
        // A failed seeding must not leave the state marked as set up.
        EXPECT_EQ(state.IsOpenSSLInitialized(), c.seeded);
        if (!c.seeded) {
            EXPECT_EQ(messages,
                      (std::vector<std::string>{"Cryptographic module failed to initialize: "
                                                "RandomGeneratorNotSeeded"}));
        }
    }
}

TEST_F(CryptoSetUpTest, BuildsAreLookedForBesideTheExecutable) {
    const CryptoTesting::LibraryFolder installed(false);
    const std::string executable = installed.Child("zelclient");
    {
        // The file serves as a location and is not run, so it can stay empty.
        FILE* file = std::fopen(executable.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    // The executable's folder, and a folder given as the location itself.
    for (const std::string& location : {executable, installed.Path()}) {
        CryptoInitialisationState state;
        RecordingContext context;
        context.executable = FileLocation(EncodingCast<UStringRef<UTF8>>(location.c_str()));
        EXPECT_TRUE(
            CryptoSetUp(state, context).RefreshFipsModeFromConfiguration(FileLocation(), Record, 1))
            << location;
    }
    // A folder without the builds names the path it tried.
    const Testing::TemporaryFolder empty;
    CryptoInitialisationState state;
    RecordingContext context;
    context.executable = FileLocation(EncodingCast<UStringRef<UTF8>>(empty.Path().c_str()));
    try {
        // A missing build leaves the refresh as an exception, not as a false answer, so the return
        // value is not looked at.
        CryptoSetUp(state, context).RefreshFipsModeFromConfiguration(FileLocation(), Record, 1);
        FAIL() << "bound a library that is not there";
    } catch (const Crypto_wrapper_load_library_Failed& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("(" + empty.Path() + "/libZELcrypto.so)"), std::string::npos) << text;
    }
    EXPECT_FALSE(state.IsOpenSSLInitialized());
}

TEST_F(CryptoSetUpTest, FailedBindingLeavesNothingSetUpAndALaterCallTriesAgain) {
    // Puts the C library under the ordinary build's name, so loading works but the first function
    // lookup fails.
    folder_.Link("libZELcrypto.so", CryptoTesting::SystemCLibraryFile());
    try {
        setUp_.InitializeOpenSSL(false);
        FAIL() << "bound the C library";
    } catch (const Crypto_wrapper_load_function_Failed& error) {
        EXPECT_STREQ(error.what(),
                     ("Failed to load crypto function 'CRYPTO_add_lock' from library '" +
                      folder_.Path() + "/libZELcrypto.so'")
                         .c_str());
    }
    EXPECT_FALSE(state_.IsOpenSSLInitialized());
    // The loader keeps the C library under the name it was opened by, so the good build comes
    // from another folder.
    const CryptoTesting::LibraryFolder repaired;
    // The same setUp_ object succeeds now, so the earlier failure was not remembered as a finished
    // set-up.
    EXPECT_NO_THROW(setUp_.InitializeOpenSSL(false));
    EXPECT_TRUE(state_.IsOpenSSLInitialized());
}

TEST_F(CryptoSetUpTest, MissingFunctionInTheFIPSBuildPassesThroughTheRefresh) {
    folder_.Link("libZELcryptoFIPS.so", CryptoTesting::SystemCLibraryFile());
    context_.configuration = FipsEnabledBySetting;
    // A refused FIPS mode is answered with false, but a build lacking functions throws through the
    // refresh, even when FIPS mode is required.
    EXPECT_THROW(Refresh(), Crypto_wrapper_load_function_Failed);
    EXPECT_FALSE(state_.IsOpenSSLInitialized());
}

TEST_F(CryptoSetUpTest, ConcurrentSetUpsRunOnce) {
    CryptoFunctions counting = Crypto();
    // Counts in place of loading the algorithms; the total shows how often the body of the set-up
    // ran.
    counting.OPENSSL_add_all_algorithms_noconf = [] { ++algorithmLoads; };
    const ScopedCryptoBinding binding(counting);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // An exception leaving a thread's function would end the whole process, so it is
            // counted instead.
            try {
                setUp_.InitializeOpenSSL(false);
            } catch (...) {
                ++failures;
            }
        });
    // Joined before the locals go out of scope, since the threads use failures by reference and
    // call through the bound table.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(algorithmLoads, 1);
}

TEST_F(CryptoSetUpTest, TheProcessSetUpServesTheProcessQueries) {
    // The only test that touches the process's own state, which is set up once per process (a
    // repeated run finds it set up).
    if (!IsOpenSSLInitialized()) {
        // These hold before the first set-up alone, hence the guard around them.
        EXPECT_FALSE(UsingFIPSCryptoLib());
        EXPECT_THROW(CheckOpenSSLInitialized(), OpenSSLNotInitialized);
        EXPECT_THROW(CurrentCryptoLibName(), OpenSSLNotInitialized);
    }
    SetCryptoSetUpContext(context_);
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(FileLocation(), Record, 3));
    EXPECT_TRUE(IsOpenSSLInitialized());
    EXPECT_FALSE(CurrentFIPSMode());
    EXPECT_STREQ(CurrentCryptoLibName(), "libZELcrypto");
    EXPECT_EQ(std::string(CurrentOpenSSLVersion()), Version());
    EXPECT_NO_THROW(InitializeOpenSSL(false));
    // Static, because the process may use its context after this test, when context_ is gone.
    static DefaultCryptoSetUpContext defaults;
    SetCryptoSetUpContext(defaults);
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(FileLocation(), Record, 0));
}

// --- The set-up put off to the first need ------------------------------------------------------

class DeferredCryptoSetUpTest : public CryptoSetUpTest {
protected:
    // A set-up still pending could run in a later test, after the setUp_ and failures_ it uses are
    // destroyed; an empty function replaces it.
    void TearDown() override { DeferCryptoSetUp({}); }

    bool RefreshWhenNeeded() {
        // The callback stands for the caller's stop; counting its calls lets the test go on.
        return setUp_.RefreshFipsModeFromConfigurationWhenNeeded(FileLocation(), Record, 65535,
                                                                 [this] { ++failures_; });
    }

    int failures_ = 0;
};

TEST_F(DeferredCryptoSetUpTest, OnlyTheLoadingIsDoneAtOnceAndTheRestAtTheFirstNeed) {
    CryptoFunctions counting = Crypto();
    counting.OPENSSL_add_all_algorithms_noconf = [] { ++algorithmLoads; };
    const ScopedCryptoBinding binding(counting);
    // True means that the loading succeeded, not that the library is ready: the state and the
    // context stay untouched until the deferred part runs.
    EXPECT_TRUE(RefreshWhenNeeded());
    EXPECT_EQ(messages, (std::vector<std::string>{"FIPS mode disabled by default."}));
    EXPECT_FALSE(state_.IsOpenSSLInitialized());
    EXPECT_EQ(context_.statusText, "(never set)");
    EXPECT_EQ(algorithmLoads, 0);

    RunDeferredCryptoSetUp();
    EXPECT_TRUE(state_.IsOpenSSLInitialized());
    EXPECT_STREQ(state_.CurrentCryptoLibName(), "libZELcrypto");
    EXPECT_EQ(algorithmLoads, 1);
    EXPECT_FALSE(context_.desiredMode);
    EXPECT_EQ(context_.statusText, "");
    // The mode's reason came at once and the other two lines at the first need, yet the sequence
    // equals that of an ordinary refresh.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "FIPS mode disabled by default.",
                            "Cryptographic module initialized successfully.",
                            "Using crypto library libZELcrypto - " + Version(),
                        }));
    EXPECT_EQ(failures_, 0);

    // Later refreshes answer at once, as after an ordinary first one.
    messages.clear();
    // With the set-up done there is nothing to put off, so this answers as the ordinary refresh
    // does.
    EXPECT_TRUE(RefreshWhenNeeded());
    EXPECT_EQ(messages, (std::vector<std::string>{"FIPS mode disabled by default.",
                                                  "Cryptographic module already initialized."}));
}

// The library's load failures stop the caller at once, with the errors the ordinary refresh
// lets through, and nothing is left to do at the first need.
TEST_F(DeferredCryptoSetUpTest, LoadFailuresPassThroughAtOnce) {
    struct Case {
        const char* name;
        bool wrongLibrary;
    };
    for (const Case& which : {Case{"missing library", false}, Case{"missing function", true}}) {
        SCOPED_TRACE(which.name);
        // A new folder for each case, as the loader remembers a library by the path it was opened
        // under.
        const CryptoTesting::LibraryFolder folder;
        if (which.wrongLibrary)
            folder.Link("libZELcrypto.so", CryptoTesting::SystemCLibraryFile());
        else
            std::filesystem::remove(folder.Child("libZELcrypto.so"));
        CryptoInitialisationState state;
        RecordingContext context;
        CryptoSetUp setUp(state, context);
        try {
            setUp.RefreshFipsModeFromConfigurationWhenNeeded(FileLocation(), Record, 1,
                                                             [this] { ++failures_; });
            FAIL() << "loaded";
        } catch (const Crypto_wrapper_load_library_Failed& error) {
            // Each handler also checks that its error belongs to the case being run, as either
            // type would otherwise pass for both.
            EXPECT_FALSE(which.wrongLibrary);
            const std::string text = error.what();
            EXPECT_NE(text.find("(" + folder.Path() + "/libZELcrypto.so)"), std::string::npos)
                << text;
        } catch (const Crypto_wrapper_load_function_Failed& error) {
            EXPECT_TRUE(which.wrongLibrary);
            EXPECT_STREQ(error.what(),
                         ("Failed to load crypto function 'CRYPTO_add_lock' from library '" +
                          folder.Path() + "/libZELcrypto.so'")
                             .c_str());
        }
        // Would finish the set-up or call the stop if the failed refresh had left something
        // pending.
        RunDeferredCryptoSetUp();
        EXPECT_FALSE(state.IsOpenSSLInitialized());
        EXPECT_EQ(failures_, 0);
    }
}

// A failure of the put-off part is reported as the ordinary first refresh reports it, and the
// caller's stop is called instead of a false answer.
TEST_F(DeferredCryptoSetUpTest, AnUnseededGeneratorAtTheFirstNeedCallsTheStop) {
    CryptoFunctions scripted = Crypto();
    // Never seeded, however often it is polled, so the set-up reaches its limit of three polls.
    scripted.RAND_status = [] { return 0; };
    scripted.RAND_poll = [] {
        ++randomPolls;
        return 1;
    };
    const ScopedCryptoBinding binding(scripted);
    // The answer is true because the generator has not been looked at yet; the failure can reach
    // the caller through the callback alone.
    EXPECT_TRUE(setUp_.RefreshFipsModeFromConfigurationWhenNeeded(FileLocation(), Record, 1,
                                                                  [this] { ++failures_; }));
    EXPECT_EQ(randomPolls, 0);
    EXPECT_TRUE(messages.empty());
    RunDeferredCryptoSetUp();
    EXPECT_EQ(randomPolls, 3);
    EXPECT_EQ(failures_, 1);
    EXPECT_FALSE(state_.IsOpenSSLInitialized());
    EXPECT_EQ(messages, (std::vector<std::string>{"Cryptographic module failed to initialize: "
                                                  "RandomGeneratorNotSeeded"}));
    EXPECT_EQ(context_.statusText,
              "Cryptographic module failed to initialize: RandomGeneratorNotSeeded");
}

// FIPS mode is a requirement to check before any question: its refusal stops the caller now.
TEST_F(DeferredCryptoSetUpTest, FIPSModeIsSetUpAtOnce) {
    if (FIPSProviderAvailable()) GTEST_SKIP() << "this machine has a FIPS provider";
    context_.configuration = FipsEnabledBySetting;
    // The refusal is known at once and returned as false, so the callback is not used, neither
    // here nor when the deferred run follows.
    EXPECT_FALSE(RefreshWhenNeeded());
    EXPECT_TRUE(state_.IsOpenSSLInitialized());
    EXPECT_EQ(messages.size(), 2u);
    RunDeferredCryptoSetUp();
    EXPECT_EQ(failures_, 0);
}

} // namespace
