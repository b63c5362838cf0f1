// The transcoding hooks over the installed set-up, and the set-up of the process encodings.
#include "agent/eval/questions/ClientTranscodeHooks.h"

#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/contexts/InspectorTranscodeContext.h"

namespace {

template <class E>
UStringRef<E> HookBytes(std::string_view text) {
    const auto* bytes = reinterpret_cast<const typename E::Unit*>(text.data());
    return UStringRef<E>(bytes, bytes + text.size());
}

template <class E>
std::string HookText(const AutoUString<E>& text) {
    const UStringRef<E> ref = text.Ref();
    return std::string(reinterpret_cast<const char*>(ref.begin()), ref.SizeInUnits());
}

// The conversions of the process encodings; failures are not logged anywhere.
class ProcessEncodingsTranscoder final : public InspectorTranscodeContext {
public:
    // optional: the exchange format's character set is not UTF-8 in general, so its texts are
    // always converted
    bool RequiredForZqvAndUTF8() const override { return true; }
    CharacterSetResult ZqvToUTF8(const UStringRef<IANANamedTextEncoding>& text,
                                 AutoUString<UTF8>& out) const override {
        return Run(
            [&] { out = Transcoder<UTF8, IANANamedTextEncoding>()(text, CharacterSet::Stop); });
    }
    CharacterSetResult UTF8ToZqv(const UStringRef<UTF8>& text,
                                 AutoUString<IANANamedTextEncoding>& out) const override {
        return Run([&] {
            out = Transcoder<IANANamedTextEncoding, UTF8>(GetZQVNamedTextEncoding())(
                text, CharacterSet::Stop);
        });
    }
    // optional: the local character set is not UTF-8 in general, so its texts are always converted
    bool RequiredForLocalAndUTF8() const override { return true; }
    CharacterSetResult LocalToUTF8(const UStringRef<Local8Bit>& text,
                                   AutoUString<UTF8>& out) const override {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.begin());
        const UStringRef<IANANamedTextEncoding> named(GetLocalEncoding(), bytes,
                                                      bytes + text.SizeInUnits());
        return Run(
            [&] { out = Transcoder<UTF8, IANANamedTextEncoding>()(named, CharacterSet::Stop); });
    }
    CharacterSetResult UTF8ToLocal(const UStringRef<UTF8>& text,
                                   AutoUString<Local8Bit>& out) const override {
        return Run([&] {
            const AutoUString<IANANamedTextEncoding> local =
                Transcoder<IANANamedTextEncoding, UTF8>(GetLocalEncoding())(text,
                                                                            CharacterSet::Stop);
            out = MakeUString(HookBytes<Local8Bit>(HookText(local)));
        });
    }
    // optional: these conversions serve until the agent installs its configured ones, which log.
    void LogError(const CharacterSetResult&) const override {}

private:
    template <class Step>
    static CharacterSetResult Run(const Step& step) {
        try {
            step();
            return CharacterSetResult();
        } catch (const CharacterSetResult& failure) {
            return failure;
        } catch (const ICUResult& failure) {
            return CharacterSetResult(failure);
        }
    }
};

const ProcessEncodingsTranscoder processEncodings;
const InspectorTranscodeContext* installed = &processEncodings;

// Runs one conversion into a fresh output and reports its failure with `prefix` and `context`.
template <class Out, class Convert>
bool Hook(std::string& out, const char* prefix, const char* context, const Convert& convert) {
    out.clear();
    AutoUString<Out> converted;
    CharacterSetResult result = convert(*installed, converted);
    out = HookText(converted);
    if (result.IsSuccess()) return true;
    if (context != nullptr) {
        const std::string named = std::string(prefix) + context;
        result.SetContext(named.c_str());
        installed->LogError(result);
    }
    return false;
}

} // namespace

void SetClientTranscoder(const InspectorTranscodeContext* transcoder) {
    installed = transcoder != nullptr ? transcoder : &processEncodings;
}

bool ClientUTF8IsLocal() {
    // Another set-up may log, count or check what it converts, so only the process encodings'
    // copy is skipped.
    return installed == &processEncodings && LocalEncodingIsUTF8();
}

bool ClientZqvToUTF8(std::string_view text, std::string& out, const char* context) {
    const UStringRef<IANANamedTextEncoding> zqv(GetZQVNamedTextEncoding(),
                                                HookBytes<IANANamedTextEncoding>(text).begin(),
                                                HookBytes<IANANamedTextEncoding>(text).end());
    return Hook<UTF8>(out, "transcoding ZqvToUTF8 in ", context,
                      [&](const InspectorTranscodeContext& t, AutoUString<UTF8>& converted) {
                          return t.ZqvToUTF8(zqv, converted);
                      });
}

bool ClientLocalToUTF8(std::string_view text, std::string& out, const char* context) {
    return Hook<UTF8>(out, "transcoding LocalToUTF8 in ", context,
                      [&](const InspectorTranscodeContext& t, AutoUString<UTF8>& converted) {
                          return t.LocalToUTF8(HookBytes<Local8Bit>(text), converted);
                      });
}

bool ClientUTF8ToLocal(UStringRef<UTF8> text, std::string& out, const char* context) {
    return Hook<Local8Bit>(
        out, "transcoding UTF8ToLocal in ", context,
        [&](const InspectorTranscodeContext& t, AutoUString<Local8Bit>& converted) {
            return t.UTF8ToLocal(text, converted);
        });
}

bool ClientUTF8ToZqv(UStringRef<UTF8> text, std::string& out, const char* context) {
    return Hook<IANANamedTextEncoding>(
        out, "transcoding UTF8ToZqv in ", context,
        [&](const InspectorTranscodeContext& t, AutoUString<IANANamedTextEncoding>& converted) {
            return t.UTF8ToZqv(text, converted);
        });
}
