// The deployment's character sets: their choice at start-up, the converters opened on first use
// and the conversions with their US-ASCII fallback, logging and count.
#include "agent/settings/encodings/ClientTranscode.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/settings/encodings/IOManLog.h"
#include "agent/settings/encodings/MastheadEncodingNames.h"
#include "foundation/io/platformhelpers/MainThread.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/InitializeICU.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

namespace {

// One open converter and the lock under which it converts.
struct Converter {
    Converter(const std::string& name, CharacterSet::InvalidCharacterAction action)
        : set(name, action, true) {}
    CharacterSet set;
    mutable std::mutex lock;
};

struct TranscodeState {
    std::mutex initMutex;
    bool icuIsInitialized = false;
    bool isConfigured = false;
    std::atomic<bool> contextIsInitialized{false};
    std::string localSetName, reportSetName, zqvSetName;
    bool clientTranscodeSubstitution = false;
    ICUResult icuResult;
    std::unique_ptr<Converter> report, zqv, local;
    std::mutex errorCountMutex;
    unsigned long errorCount = 0;
};

TranscodeState& State() {
    static TranscodeState state;
    return state;
}

// Opens the three converters once Configure has run; whether they are open.
bool TryInitialize() {
    auto& state = State();
    if (state.contextIsInitialized) return true;
    std::lock_guard<std::mutex> locked(state.initMutex);
    if (state.contextIsInitialized) return true;
    if (!state.isConfigured) return false;
    const auto action =
        state.clientTranscodeSubstitution ? CharacterSet::Substitute : CharacterSet::Stop;
    try {
        auto report = std::make_unique<Converter>(state.reportSetName, action);
        auto zqv = std::make_unique<Converter>(state.zqvSetName, action);
        auto local = std::make_unique<Converter>(state.localSetName, action);
        state.report = std::move(report);
        state.zqv = std::move(zqv);
        state.local = std::move(local);
        state.contextIsInitialized = true;
    } catch (const ICUResult& failure) {
        state.icuResult = failure;
    }
    return state.contextIsInitialized;
}

// The converter of one set, or null while none is open.
const Converter* Open(std::unique_ptr<Converter> TranscodeState::*which) {
    return TryInitialize() ? (State().*which).get() : nullptr;
}

std::string Configured(std::string TranscodeState::*name) {
    std::lock_guard<std::mutex> locked(State().initMutex);
    return State().*name;
}

std::string NameOf(std::unique_ptr<Converter> TranscodeState::*which,
                   std::string TranscodeState::*configured) {
    const Converter* converter = Open(which);
    return converter ? converter->set.Name() : Configured(configured);
}

bool Required(std::unique_ptr<Converter> TranscodeState::*which) {
    const Converter* converter = Open(which);
    return converter && !converter->set.IsUTF8();
}

template <class E>
bool IsPureAscii(const UStringRef<E>& text) {
    return Local8BitPointersWrapUSAscii(reinterpret_cast<const char*>(text.begin()),
                                        reinterpret_cast<const char*>(text.end()));
}

// The label a configured name gives a fallback copy; a name too long for a label gives none.
IANANamedTextEncoding LabelOf(const std::string& name) {
    if (name.size() > IANANamedTextEncoding::capacity) return IANANamedTextEncoding();
    return IANANamedTextEncoding(name.c_str());
}

template <class To, class From>
UStringRef<To> SameBytes(const UStringRef<From>& text, const To& tag = To()) {
    using Unit = typename To::Unit;
    return UStringRef<To>(tag, reinterpret_cast<const Unit*>(text.begin()),
                          reinterpret_cast<const Unit*>(text.end()));
}

// The failure of text that is not pure US-ASCII while there is no converter: the last opening's
// error once one failed, otherwise the state error of an unconfigured transcoding.
CharacterSetResult NoConverter() {
    std::lock_guard<std::mutex> locked(State().initMutex);
    const ICUResult& failure = State().icuResult;
    return CharacterSetResult(
        ICUResult(failure.IsFailure() ? failure.ErrorCode() : U_INVALID_STATE_ERROR));
}

// One conversion through the set `which` with its fallback: pure US-ASCII text is copied under
// `label` when there is no converter or the conversion failed; a failure on other text is named
// `context`, logged and counted.
template <class In, class Out, class Copy>
CharacterSetResult Transcode(std::unique_ptr<Converter> TranscodeState::*which, const char* context,
                             const UStringRef<In>& text, AutoUString<Out>& out, const Copy& copy) {
    // Without a converter pure US-ASCII text is copied with success.
    CharacterSetResult result;
    if (const Converter* converter = Open(which)) {
        std::lock_guard<std::mutex> locked(converter->lock);
        if constexpr (std::is_same_v<In, UTF8>)
            result = converter->set.ConvertFromUTF8(text, out);
        else
            result = converter->set.ConvertToUTF8(text, out);
        if (result.IsSuccess()) return result;
    }
    if (IsPureAscii(text)) {
        out = MakeUString(copy(text));
        return result;
    }
    if (result.IsSuccess()) result = NoConverter();
    result.SetContext(context);
    ClientTranscode().LogError(result);
    return result;
}

// Pure US-ASCII text labelled with the configured name of a set.
auto NamedCopy(std::string TranscodeState::*configured) {
    return [label = LabelOf(Configured(configured))](const UStringRef<UTF8>& text) {
        return SameBytes(text, label);
    };
}

} // namespace

void ClientTranscode::Configure() {
    auto& state = State();
    if (state.isConfigured) return;
    RequireMainThread();
    if (!state.icuIsInitialized) {
        InitializeICU();
        state.icuIsInitialized = true;
    }
    auto& settings = ZELClientSettingStore();
    const bool overrideToUTF8 =
        settings.GetBoolWithDefault(U8("_ZELClient_ClientEncoding_OverrideToUTF8"), false);
    std::string localName = overrideToUTF8 ? "utf-8" : "";
    std::string report, zqv;
    try {
        GetEncodingNamesFromMasthead(UnixPlatform::ActionMasthead(), report, zqv);
    } catch (const std::exception&) {
        report.clear();
        zqv.clear();
        SettingsDebugMessage("Error extracting encoding names from masthead.");
    }
    if (report.empty() || zqv.empty()) {
        SettingsDebugMessage("Using encoding name(s) from settings.");
        const AutoUString<UTF8> deployment =
            settings.GetStringWithDefault(U8("_ZELClient_DeploymentEncoding_IANAName"), U8(""));
        if (report.empty())
            report = UTF8ToStd(settings.GetStringWithDefault(
                U8("_ZELClient_ReportEncoding_IANAName"), deployment));
        if (zqv.empty())
            zqv = UTF8ToStd(
                settings.GetStringWithDefault(U8("_ZELClient_ZqvEncoding_IANAName"), deployment));
    }
    InitializeEncoding(zqv, overrideToUTF8);
    const bool substitution =
        settings.GetBoolWithDefault(U8("_ZELClient_Transcoding_EnableSubstitution"), false);
    std::lock_guard<std::mutex> locked(state.initMutex);
    state.localSetName = std::move(localName);
    state.reportSetName = std::move(report);
    state.zqvSetName = std::move(zqv);
    state.clientTranscodeSubstitution = substitution;
    state.isConfigured = true;
}

void ClientTranscode::Reset() {
    auto& state = State();
    {
        std::lock_guard<std::mutex> locked(state.initMutex);
        state.isConfigured = false;
        state.contextIsInitialized = false;
        state.localSetName.clear();
        state.reportSetName.clear();
        state.zqvSetName.clear();
        state.clientTranscodeSubstitution = false;
        state.icuResult = ICUResult();
        state.report.reset();
        state.zqv.reset();
        state.local.reset();
    }
    std::lock_guard<std::mutex> locked(state.errorCountMutex);
    state.errorCount = 0;
}

std::string ClientTranscode::GetInitResultString() const {
    TryInitialize();
    std::lock_guard<std::mutex> locked(State().initMutex);
    const ICUResult& result = State().icuResult;
    return result.IsFailure() ? result.ErrorName() : "SUCCESS";
}

std::string ClientTranscode::GetReportSetName() const {
    return NameOf(&TranscodeState::report, &TranscodeState::reportSetName);
}

std::string ClientTranscode::GetZqvSetName() const {
    return NameOf(&TranscodeState::zqv, &TranscodeState::zqvSetName);
}

std::string ClientTranscode::GetLocalSetName() const {
    return NameOf(&TranscodeState::local, &TranscodeState::localSetName);
}

bool ClientTranscode::RequiredForReportAndUTF8() const {
    return Required(&TranscodeState::report);
}

bool ClientTranscode::RequiredForZqvAndUTF8() const {
    return Required(&TranscodeState::zqv);
}

bool ClientTranscode::RequiredForLocalAndUTF8() const {
    return Required(&TranscodeState::local);
}

CharacterSetResult ClientTranscode::UTF8ToReport(const UStringRef<UTF8>& text,
                                                 AutoUString<IANANamedTextEncoding>& out) const {
    return Transcode(&TranscodeState::report, "ClientTranscode::UTF8ToReport", text, out,
                     NamedCopy(&TranscodeState::reportSetName));
}

CharacterSetResult ClientTranscode::UTF8ToZqv(const UStringRef<UTF8>& text,
                                              AutoUString<IANANamedTextEncoding>& out) const {
    return Transcode(&TranscodeState::zqv, "ClientTranscode::UTF8ToZqv", text, out,
                     NamedCopy(&TranscodeState::zqvSetName));
}

CharacterSetResult ClientTranscode::ZqvToUTF8(const UStringRef<IANANamedTextEncoding>& text,
                                              AutoUString<UTF8>& out) const {
    return Transcode(&TranscodeState::zqv, "ClientTranscode::ZqvToUTF8", text, out,
                     [](const auto& ascii) { return SameBytes<UTF8>(ascii); });
}

CharacterSetResult ClientTranscode::LocalToUTF8(const UStringRef<Local8Bit>& text,
                                                AutoUString<UTF8>& out) const {
    return Transcode(&TranscodeState::local, "ClientTranscode::LocalToUTF8", text, out,
                     [](const auto& ascii) { return SameBytes<UTF8>(ascii); });
}

CharacterSetResult ClientTranscode::UTF8ToLocal(const UStringRef<UTF8>& text,
                                                AutoUString<Local8Bit>& out) const {
    return Transcode(&TranscodeState::local, "ClientTranscode::UTF8ToLocal", text, out,
                     [](const auto& ascii) { return SameBytes<Local8Bit>(ascii); });
}

void ClientTranscode::LogError(const CharacterSetResult& result) const {
    if (IOManLog* manager = GetIOManPtr()) manager->ITListenerLog(result.uwhat(), true);
    auto& state = State();
    std::lock_guard<std::mutex> locked(state.errorCountMutex);
    ++state.errorCount;
}

unsigned long ClientTranscode::GetErrorCount(GetErrorCountMode mode) const {
    auto& state = State();
    std::lock_guard<std::mutex> locked(state.errorCountMutex);
    const unsigned long count = state.errorCount;
    if (mode == ResetCount) state.errorCount = 0;
    return count;
}

void GetClientTranscodeReportSetName(std::string& out) {
    out = ClientTranscode().GetReportSetName();
}

void GetClientTranscodeZqvSetName(std::string& out) {
    out = ClientTranscode().GetZqvSetName();
}

void GetClientTranscodeLocalSetName(std::string& out) {
    out = ClientTranscode().GetLocalSetName();
}
