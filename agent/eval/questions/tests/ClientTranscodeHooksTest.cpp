// The transcoding hooks: success, warnings, failures with and without a context text, over an
// installed set-up and over the process encodings.
#include "agent/eval/questions/ClientTranscodeHooks.h"

#include "agent/eval/questions/tests/EncodingScope.h"
#include "relevance/engine/contexts/InspectorTranscodeContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts by copying the bytes and answers the status it is given.
class StatusTranscoder final : public InspectorTranscodeContext {
public:
    bool RequiredForZqvAndUTF8() const override { return true; }
    CharacterSetResult ZqvToUTF8(const UStringRef<IANANamedTextEncoding>& text,
                                 AutoUString<UTF8>& out) const override {
        return Copy(text, out);
    }
    CharacterSetResult UTF8ToZqv(const UStringRef<UTF8>& text,
                                 AutoUString<IANANamedTextEncoding>& out) const override {
        return Copy(text, out);
    }
    bool RequiredForLocalAndUTF8() const override { return true; }
    CharacterSetResult LocalToUTF8(const UStringRef<Local8Bit>& text,
                                   AutoUString<UTF8>& out) const override {
        return Copy(text, out);
    }
    CharacterSetResult UTF8ToLocal(const UStringRef<UTF8>& text,
                                   AutoUString<Local8Bit>& out) const override {
        return Copy(text, out);
    }
    void LogError(const CharacterSetResult& result) const override {
        logged.push_back(result.Context());
    }

    UErrorCode status = U_ZERO_ERROR;
    mutable std::vector<std::string> logged;

private:
    template <class In, class Out>
    CharacterSetResult Copy(const UStringRef<In>& text, AutoUString<Out>& out) const {
        const auto* begin = reinterpret_cast<const typename Out::Unit*>(text.begin());
        out = MakeUString(UStringRef<Out>(begin, begin + text.SizeInUnits()));
        return CharacterSetResult(ICUResult(status));
    }
};

UStringRef<UTF8> HookUTF8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

// Runs each hook on "text"; answers their results in table order.
std::vector<bool> RunHooks(std::vector<std::string>& outs, const char* context) {
    outs.assign(4, "stale");
    const std::string text = "text";
    return {ClientZqvToUTF8(text, outs[0], context), ClientLocalToUTF8(text, outs[1], context),
            ClientUTF8ToLocal(HookUTF8(text), outs[2], context),
            ClientUTF8ToZqv(HookUTF8(text), outs[3], context)};
}

class ClientTranscodeHooksTest : public ::testing::Test {
protected:
    ClientTranscodeHooksTest() { SetClientTranscoder(&transcoder); }
    ~ClientTranscodeHooksTest() override { SetClientTranscoder(nullptr); }
    StatusTranscoder transcoder;
    std::vector<std::string> outs;
};

TEST_F(ClientTranscodeHooksTest, SuccessAndAWarningAreSuccess) {
    for (UErrorCode status :
         {U_ZERO_ERROR, U_USING_DEFAULT_WARNING, U_STRING_NOT_TERMINATED_WARNING}) {
        transcoder.status = status;
        EXPECT_EQ(RunHooks(outs, "caller"), std::vector<bool>(4, true)) << status;
        EXPECT_EQ(outs, std::vector<std::string>(4, "text"));
    }
    EXPECT_TRUE(transcoder.logged.empty());
}

TEST_F(ClientTranscodeHooksTest, AFailureIsLoggedOnceWithTheConverterAndTheCallerNamed) {
    transcoder.status = U_ILLEGAL_CHAR_FOUND;
    EXPECT_EQ(RunHooks(outs, "caller"), std::vector<bool>(4, false));
    // The output holds what the converter produced.
    EXPECT_EQ(outs, std::vector<std::string>(4, "text"));
    EXPECT_EQ(transcoder.logged, (std::vector<std::string>{"transcoding ZqvToUTF8 in caller",
                                                           "transcoding LocalToUTF8 in caller",
                                                           "transcoding UTF8ToLocal in caller",
                                                           "transcoding UTF8ToZqv in caller"}));
}

TEST_F(ClientTranscodeHooksTest, WithoutAContextTextAFailureIsNotLogged) {
    transcoder.status = U_INVALID_CHAR_FOUND;
    EXPECT_EQ(RunHooks(outs, nullptr), std::vector<bool>(4, false));
    EXPECT_TRUE(transcoder.logged.empty());
}

TEST(ClientTranscodeHooksDefaultTest, TheProcessEncodingsConvertOrFailWithAnEmptyOutput) {
    std::string out = "stale";
    {
        // The local set of the C locale cannot hold "é".
        EncodingScope scope("C", "US-ASCII");
        EXPECT_TRUE(ClientUTF8ToLocal(HookUTF8("plain"), out, "caller"));
        EXPECT_EQ(out, "plain");
        EXPECT_FALSE(ClientUTF8ToLocal(HookUTF8("caf\xC3\xA9"), out, "caller"));
        EXPECT_EQ(out, "");
        EXPECT_FALSE(ClientZqvToUTF8("caf\xE9", out, "caller"));
    }
    {
        EncodingScope scope("C.UTF-8", "ISO-8859-1");
        EXPECT_TRUE(ClientZqvToUTF8("caf\xE9", out, "caller"));
        EXPECT_EQ(out, "caf\xC3\xA9");
        EXPECT_TRUE(ClientUTF8ToZqv(HookUTF8("caf\xC3\xA9"), out, "caller"));
        EXPECT_EQ(out, "caf\xE9");
        EXPECT_TRUE(ClientLocalToUTF8("caf\xC3\xA9", out, "caller"));
        EXPECT_EQ(out, "caf\xC3\xA9");
    }
}

TEST(ClientTranscodeHooksDefaultTest, UTF8IsLocalOnlyInAUTF8LocaleOverTheProcessEncodings) {
    {
        EncodingScope scope("C.UTF-8", "US-ASCII");
        EXPECT_TRUE(ClientUTF8IsLocal());
        // An installed set-up converts on its own terms, even in a UTF-8 locale.
        StatusTranscoder installed;
        SetClientTranscoder(&installed);
        EXPECT_FALSE(ClientUTF8IsLocal());
        SetClientTranscoder(nullptr);
        EXPECT_TRUE(ClientUTF8IsLocal());
    }
    {
        EncodingScope scope("C", "UTF-8");
        EXPECT_FALSE(ClientUTF8IsLocal());
    }
}

} // namespace
