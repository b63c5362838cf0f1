// Action parameters: definitions and their syntax errors, names unique without case, percent
// decoding through the content exchange set, secure values deciphered once, and the entries added
// around prefetch parsing.
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "foundation/formats/base64/Base64.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The content exchange set of these tests is Latin-1: its byte 0xE9 is "é" (C3 A9 in UTF-8).
bool CopyToZqv(UStringRef<UTF8> text, std::string& out, const char*) {
    out.assign(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
    return true;
}
bool Latin1ToUTF8(std::string_view text, std::string& out, const char*) {
    out.clear();
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return true;
}
bool Refuse(std::string_view, std::string&, const char*) {
    return false;
}

class ActionParameterTableTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        ActionParameterTable::SetTranscodeFunctions(nullptr, &CopyToZqv, &Latin1ToUTF8);
    }
    void TearDown() override {
        ActionParameterTable::SetTranscodeFunctions(&ClientUTF8ToLocal, &ClientUTF8ToZqv,
                                                    &ClientZqvToUTF8);
    }
    static std::string ValueOf(const ActionParameterTable& table, const std::string& name) {
        std::string_view value;
        bool secure = false;
        return table.Find(name, value, secure) ? std::string(value) : "(none)";
    }

    Testing::ScopedLocale locale;
};

TEST_P(ActionParameterTableTest, DefinitionsAndTheirErrors) {
    struct Case {
        const char* text;
        ActionParameterTable::APAddError result;
        const char* value = nullptr;
        bool secure = false;
    };
    using T = ActionParameterTable;
    for (const Case& c :
         std::vector<Case>{{"\"a\"=\"b\"", T::added, "b"},
                           {" \t\"a\" \t= \t\"b\" \r\n", T::added, "b"},
                           {"\"a\"=\"two \"inner\" words\"", T::added, "two \"inner\" words"},
                           {"\"a\"=\"\"", T::added, ""},
                           {"\"a\"=secure \"x\"", T::added, "x", true},
                           {"\"a\"=SECURE \"x\"", T::added, "x", true},
                           {"\"a\"=secure  \"x\"", T::syntaxError},
                           {"\"a\"=securely \"x\"", T::syntaxError},
                           {"", T::syntaxError},
                           {"   ", T::syntaxError},
                           {"\"a\"=\"b", T::syntaxError},
                           {"a=\"b\"", T::syntaxError},
                           {"\"a=b\"", T::syntaxError},
                           {"\"\"=\"b\"", T::syntaxError},
                           {"\"a=c\"=\"b\"", T::syntaxError},
                           {"\"a\" \"b\"", T::syntaxError},
                           {"\"a\"=", T::syntaxError},
                           {"\"a\"=b\"", T::syntaxError},
                           {"\"a\"=\"", T::syntaxError},
                           {"\"a", T::syntaxError}}) {
        ActionParameterTable table;
        EXPECT_EQ(table.Add(c.text, false), c.result) << c.text;
        if (c.result != T::added) {
            EXPECT_EQ(table.Count(), 0u) << c.text;
            continue;
        }
        ASSERT_EQ(table.Count(), 1u);
        EXPECT_EQ(table.Item(0).name, "a");
        EXPECT_EQ(table.Item(0).value, c.value) << c.text;
        EXPECT_EQ(table.Item(0).secure, c.secure) << c.text;
        EXPECT_EQ(table.HaveSecureActionParameter(), c.secure);
    }
}

TEST_P(ActionParameterTableTest, NamesAreUniqueWithoutCase) {
    ActionParameterTable table;
    EXPECT_EQ(table.Add("\"a\"=\"b\"", false), ActionParameterTable::added);
    EXPECT_EQ(table.Add("\"A\"=\"c\"", false), ActionParameterTable::nameExists);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(ValueOf(table, "A"), "b");
    // A name's escapes are decoded before the comparison.
    EXPECT_EQ(table.Add("\"%61\"=\"d\"", false), ActionParameterTable::nameExists);
    EXPECT_EQ(table.Add("\"x%41y\"=\"d\"", false), ActionParameterTable::added);
    EXPECT_EQ(ValueOf(table, "xay"), "d");
    EXPECT_EQ(ValueOf(table, "missing"), "(none)");
}

TEST_P(ActionParameterTableTest, PercentDecodingOfValues) {
    struct Case {
        const char* value;
        bool decode;
        ActionParameterTable::APAddError result;
        std::string stored = "(none)";
    };
    using T = ActionParameterTable;
    for (const Case& c : std::vector<Case>{{"%41", true, T::added, "A"},
                                           {"%e9t%C3", true, T::added, "\xC3\xA9t\xC3\x83"},
                                           {"x%zz", true, T::added, std::string("x\0", 2)},
                                           {"end%4", true, T::syntaxError},
                                           {"end%", true, T::syntaxError},
                                           {"end%4", false, T::added, "end%4"},
                                           {"%41", false, T::added, "%41"},
                                           {"none", true, T::added, "none"}}) {
        ActionParameterTable table;
        EXPECT_EQ(table.Add("\"p\"=\"" + std::string(c.value) + "\"", c.decode), c.result)
            << c.value;
        EXPECT_EQ(ValueOf(table, "p"), c.stored) << c.value;
    }
    ActionParameterTable::SetTranscodeFunctions(nullptr, &CopyToZqv, &Refuse);
    ActionParameterTable table;
    EXPECT_EQ(table.Add("\"p\"=\"%41\"", true), ActionParameterTable::transcodeFailure);
    EXPECT_EQ(table.Add("\"p\"=\"41\"", true), ActionParameterTable::added);
    ActionParameterTable::SetTranscodeFunctions(nullptr, nullptr, &Latin1ToUTF8);
    EXPECT_EQ(table.Add("\"q\"=\"%41\"", true), ActionParameterTable::transcodeFailure);
}

INSTANTIATE_TEST_SUITE_P(Locales, ActionParameterTableTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// The enciphered form of a secure value: AES-256-CBC with the transform's key, in Base64.
std::string Encipher(const std::string& plain, const STDFileTransform& transform) {
    std::string stored;
    StringReceiver collector(stored);
    STDFileEncoder encoder;
    StartReceiveAndEnd(encoder(collector, transform), ConstData(plain));
    return Base64Encode(ConstData(stored));
}

STDFileTransform Key(char fill) {
    const std::string iv(16, 'i');
    const std::string key(32, fill);
    return STDFileTransform::Encrypted(ConstData(iv), ConstData(key));
}

class SecureParameterTest : public ::testing::Test {
protected:
    SecureParameterTest() {
        ActionParameterTable::SetTranscodeFunctions(nullptr, &CopyToZqv, &Latin1ToUTF8);
    }
    ~SecureParameterTest() override {
        ActionParameterTable::SetTranscodeFunctions(&ClientUTF8ToLocal, &ClientUTF8ToZqv,
                                                    &ClientZqvToUTF8);
    }
};

TEST_F(SecureParameterTest, SecureValuesAreDecipheredOnce) {
    const STDFileTransform transform = Key('k');
    ActionParameterTable table;
    ASSERT_EQ(table.Add("\"open\"=\"visible\"", false), ActionParameterTable::added);
    ASSERT_EQ(table.Add("\"hidden\"=secure \"" + Encipher("caf\xE9", transform) + "\"", false),
              ActionParameterTable::added);
    EXPECT_TRUE(table.HaveSecureActionParameter());
    table.DecryptSecureActionParameters(transform);
    EXPECT_EQ(table.Item(1).value, "caf\xC3\xA9");
    EXPECT_TRUE(table.Item(1).secure);
    EXPECT_EQ(table.Item(0).value, "visible");
    // Once deciphered, a second call changes nothing, whatever the transform.
    table.DecryptSecureActionParameters(STDFileTransform::Plain());
    EXPECT_EQ(table.Item(1).value, "caf\xC3\xA9");
}

TEST_F(SecureParameterTest, AfterAFailureEveryCallFails) {
    for (const STDFileTransform& wrong : {STDFileTransform::Plain(), Key('w')}) {
        ActionParameterTable table;
        ASSERT_EQ(table.Add("\"hidden\"=secure \"" +
                                Encipher("a secure parameter value", Key('k')) + "\"",
                            false),
                  ActionParameterTable::added);
        try {
            table.DecryptSecureActionParameters(wrong);
            ADD_FAILURE() << "no error";
        } catch (const ActionParameterDecryptionFailure& e) {
            EXPECT_EQ(std::string(e.what()), "Action Parameter Decryption Failure.");
            EXPECT_EQ(e.LineNumber(), 0);
        }
        EXPECT_THROW(table.DecryptSecureActionParameters(Key('k')),
                     ActionParameterDecryptionFailure);
    }
}

TEST(ActionParameterTableCopyTest, EntriesAddedAfterTheMarkAreRemoved) {
    ActionParameterTable table;
    ASSERT_EQ(table.Add("\"a\"=\"1\"", false), ActionParameterTable::added);
    table.MarkPreDownloadEntries();
    table.RemovePreDownloadEntries();
    EXPECT_EQ(table.Count(), 1u);
    ASSERT_EQ(table.Add("\"b\"=\"2\"", false), ActionParameterTable::added);
    ASSERT_EQ(table.Add("\"c\"=\"3\"", false), ActionParameterTable::added);
    ActionParameterTable copy;
    copy = table;
    table.RemovePreDownloadEntries();
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Item(0).name, "a");
    EXPECT_EQ(copy.Count(), 3u);
    // The copy keeps the mark too.
    copy.RemovePreDownloadEntries();
    EXPECT_EQ(copy.Count(), 1u);
}

} // namespace
