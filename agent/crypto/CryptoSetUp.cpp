// The crypto set-up and the FIPS-mode refresh.
#include "agent/crypto/CryptoSetUp.h"

#include "agent/crypto/CryptoLibraryBinding.h"
#include "agent/crypto/CryptoSetUpErrors.h"
#include "agent/crypto/OpenSSLLocking.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <sys/stat.h>

#include <string>

namespace {

// Binds one build of the crypto library, prepares it under the state's mutex and settles its FIPS
// mode, then reports the outcome to the context and an optional message sink. A refresh turns the
// configuration into a desired mode; the first one goes through FirstRefresh, InitializeOpenSSL
// and SetUpLocked, while later ones compare the desired mode with the running one. When the
// ordinary build is wanted, the first refresh can instead load the file and put off the rest
// through DeferCryptoSetUp. The free functions at the end work on the one process-wide
// CryptoSetUp.
constexpr int randomGeneratorPolls = 3;

// The folder text for the library search: the folder of an existing file, the location itself
// otherwise, empty without a location.
std::string DirectoryText(const FileLocation* location) {
    // An empty text is still a non-null folder, so without ZEL_LIBPATH CryptoLibraryPath makes the
    // bare file name from it and does not fall back to default_libpath.
    if (!location || location->IsEmpty()) return "";
    const auto path = location->LibPath();
    std::string text(path.begin());
    struct stat status {};
    // A path that is missing or not a regular file is taken as the folder itself. A regular file
    // "/a/b/agent" goes on to give "/a/b", and a bare "agent" gives ".".
    if (stat(text.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return text;
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : text.substr(0, slash);
}

const char* ConfigurationMessage(FipsModeConfiguration configuration) {
    switch (configuration) {
    case FipsEnabledBySetting:
        return "FIPS mode enabled by setting.";
    case FipsDisabledBySetting:
        return "FIPS mode disabled by setting.";
    case FipsEnabledByMasthead:
        return "FIPS mode enabled by masthead.";
    default:
        return "FIPS mode disabled by default.";
    }
}

void Send(CryptoSetUpSink sink, unsigned long level, unsigned long minimum, const char* message) {
    if (sink && level >= minimum) sink(message);
}

} // namespace

CryptoSetUpContext& DefaultContext() {
    // Never destroyed, like the state it sets up.
    static auto* defaultContext = new DefaultCryptoSetUpContext;
    return *defaultContext;
}

CryptoSetUp& CryptoSetUp::The() {
    static auto* setUp = new CryptoSetUp(CryptoInitialisationState::The(), DefaultContext());
    return *setUp;
}

void CryptoSetUp::InitializeOpenSSL(bool fips, const FileLocation* location) {
    AutoMutexAquisition hold(state_.SetUpMutex());
    if (state_.InitializedLocked()) {
        // Read straight from the library, as the mutex is held here and state_.CurrentFIPSMode()
        // would take it again.
        if ((Crypto().FIPS_mode() != 0) != fips) throw ZEL_FIPS_mode_set_Failed();
        return;
    }
    SetUpLocked(fips, location);
}

void CryptoSetUp::SetUpLocked(bool fips, const FileLocation* location) {
    const char* libraryName = nullptr;
    // Only the ordinary build is loaded ahead, so a FIPS set-up ignores loaded_. The move empties
    // it, and a retry after a later failure loads the file afresh.
    if (loaded_ && !fips) {
        libraryName = BindLoadedCryptoLibrary(fips, std::move(loaded_));
    } else {
        const std::string directory = DirectoryText(location);
        libraryName = InitializeCryptoFunctionPointers(fips, directory.c_str());
    }
    // Needs the binding above: the lock count and the callbacks go through the library just bound.
    InstallOpenSSLLocking();
    const CryptoFunctions& crypto = Crypto();
    crypto.ERR_load_crypto_strings();
    crypto.OPENSSL_add_all_algorithms_noconf();
    // An unseeded generator would make every key and nonce guessable: refuse to go on.
    for (int poll = 0; poll < randomGeneratorPolls && crypto.RAND_status() == 0; ++poll)
        crypto.RAND_poll();
    // The loop ends either seeded or after its three polls, so the status is asked again. Throwing
    // before MarkInitialized lets a later InitializeOpenSSL run the whole set-up again.
    if (crypto.RAND_status() == 0) throw RandomGeneratorNotSeeded();
    RegisterOpenSSLExitRoutines();
    // Marked before the mode switch, so when EnterFIPSMode throws the library still counts as set
    // up: a later InitializeOpenSSL(false) returns normally and InitializeOpenSSL(true) throws
    // from the mode comparison.
    state_.MarkInitialized(libraryName);
    crypto.ASN1_STRING_set_default_mask_asc("default");
    if ((crypto.FIPS_mode() != 0) == fips) return;
    EnterFIPSMode(fips);
    // Runs with the set-up mutex still held, so an implementation must not wait for another thread
    // that needs this state.
    context_->InitializeEquivalentSubjectHolder();
}

// Every refusal is a failure, and the library is left in non-FIPS mode; a switch the library
// reports as done but does not show is a refusal too.
void CryptoSetUp::EnterFIPSMode(bool fips) {
    const CryptoFunctions& crypto = Crypto();
    if (crypto.FIPS_mode_set(fips ? 1 : 0) == 1 && (crypto.FIPS_mode() != 0) == fips) return;
    crypto.FIPS_mode_set(0);
    throw ZEL_FIPS_mode_set_Failed();
}

bool CryptoSetUp::RefreshFipsModeFromConfiguration(const FileLocation& masthead,
                                                   CryptoSetUpSink sink, unsigned long level) {
    return Refresh(context_->ClientFipsModeConfiguration(masthead), sink, level);
}

bool CryptoSetUp::RefreshFipsModeFromConfigurationWhenNeeded(const FileLocation& masthead,
                                                             CryptoSetUpSink sink,
                                                             unsigned long level,
                                                             std::function<void()> failed) {
    const FipsModeConfiguration configuration = context_->ClientFipsModeConfiguration(masthead);
    if (!firstTime_ || FipsModeDesired(configuration)) return Refresh(configuration, sink, level);
    // Sent here because FirstRefresh, which the put-off work calls, does not send the
    // configuration line.
    Send(sink, level, 3, ConfigurationMessage(configuration));
    firstTime_ = false;
    const std::optional<FileLocation> executable = context_->ExecutableLocation();
    const std::string directory = DirectoryText(executable ? &*executable : nullptr);
    {
        // Held so that no set-up runs between the check and the store in loaded_, and released
        // before the put-off work, whose InitializeOpenSSL takes the same mutex.
        AutoMutexAquisition hold(state_.SetUpMutex());
        if (!state_.InitializedLocked()) loaded_ = LoadCryptoLibrary(false, directory.c_str());
    }
    // The configuration is captured by value, so the put-off set-up acts on the wish read now and
    // needs neither the masthead nor a second query.
    DeferCryptoSetUp([this, configuration, sink, level, failed = std::move(failed)] {
        if (!FirstRefresh(configuration, sink, level) && failed) failed();
    });
    return true;
}

bool CryptoSetUp::Refresh(FipsModeConfiguration configuration, CryptoSetUpSink sink,
                          unsigned long level) {
    const bool fips = FipsModeDesired(configuration);
    Send(sink, level, 3, ConfigurationMessage(configuration));
    if (firstTime_) {
        // Cleared before trying, so that a failed first attempt is not repeated.
        firstTime_ = false;
        return FirstRefresh(configuration, sink, level);
    }
    // A differing mode is reported, not switched: a process running without FIPS whose setting now
    // asks for it records "Restart required." and the call still returns true.
    if (state_.CurrentFIPSMode() == fips) {
        context_->SetEvalFipsContext(fips, "Already in desired FIPS mode.");
        Send(sink, level, 2,
             fips ? "Cryptographic module already initialized in FIPS mode."
                  : "Cryptographic module already initialized.");
    } else {
        context_->SetEvalFipsContext(fips, "Restart required.");
        Send(sink, level, 2, "FIPS mode changed, restart required.");
    }
    return true;
}

bool CryptoSetUp::FirstRefresh(FipsModeConfiguration configuration, CryptoSetUpSink sink,
                               unsigned long level) {
    const bool fips = FipsModeDesired(configuration);
    const std::optional<FileLocation> executable = context_->ExecutableLocation();
    std::string failure;
    try {
        // Binding errors match neither handler below and leave this method, so no status is
        // recorded for them.
        InitializeOpenSSL(fips, executable ? &*executable : nullptr);
        context_->SetEvalFipsContext(fips, "");
        Send(sink, level, 2,
             fips ? "Cryptographic module initialized successfully in FIPS mode."
                  : "Cryptographic module initialized successfully.");
        if (sink && level >= 3) {
            const std::string line = std::string("Using crypto library ") +
                                     state_.CurrentCryptoLibName() + " - " +
                                     state_.CurrentOpenSSLVersion();
            sink(line.c_str());
        }
        return true;
    } catch (const ZEL_FIPS_mode_set_Failed& error) {
        // The masthead's wish is optional: the process goes on in non-FIPS mode, with true
        // recorded as the desired mode beside the failure text. The same refusal under
        // FipsEnabledBySetting goes on to the false return.
        if (fips && configuration == FipsEnabledByMasthead) {
            const std::string text =
                std::string("Cryptographic module failed to enter optional FIPS mode: ") +
                error.what();
            context_->SetEvalFipsContext(fips, text.c_str());
            Send(sink, level, 1, text.c_str());
            return true;
        }
        failure = std::string(fips ? "Cryptographic module failed to initialize required FIPS "
                                     "mode: "
                                   : "Cryptographic module failed to initialize: ") +
                  error.what();
    } catch (const RandomGeneratorNotSeeded& error) {
        failure = std::string("Cryptographic module failed to initialize: ") + error.what();
    }
    context_->SetEvalFipsContext(fips, failure.c_str());
    Send(sink, level, 1, failure.c_str());
    return false;
}

void SetCryptoSetUpContext(CryptoSetUpContext& context) {
    CryptoSetUp::The().SetContext(context);
}

bool CryptoSetUpContextInstalled() {
    // Compares addresses, so a caller's own DefaultCryptoSetUpContext object counts as installed
    // too.
    return &CryptoSetUp::The().Context() != &DefaultContext();
}

void InitializeOpenSSL(bool fips, const FileLocation* location) {
    CryptoSetUp::The().InitializeOpenSSL(fips, location);
}

bool RefreshFipsModeFromConfiguration(const FileLocation& masthead, CryptoSetUpSink sink,
                                      unsigned long level) {
    return CryptoSetUp::The().RefreshFipsModeFromConfiguration(masthead, sink, level);
}

bool RefreshFipsModeFromConfigurationWhenNeeded(const FileLocation& masthead, CryptoSetUpSink sink,
                                                unsigned long level, std::function<void()> failed) {
    return CryptoSetUp::The().RefreshFipsModeFromConfigurationWhenNeeded(masthead, sink, level,
                                                                         std::move(failed));
}
