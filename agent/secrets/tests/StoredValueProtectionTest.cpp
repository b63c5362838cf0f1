// Protected setting values: the current and legacy forms, marks that count at the start only,
// failures to decrypt, the upgrade of legacy values and the re-protection of values stored under
// an earlier computer name.
#include "agent/secrets/StoredValueProtection.h"

#include "foundation/formats/base64/Base64.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace textobfuscator;
using UnixPlatform::SystemKeyMaterial;

std::string Base64(const std::string& text) {
    return Base64Encode(ConstData(text.data(), text.size()));
}

class StoredValueProtectionTest : public testing::Test {
protected:
    // The protection as the computer named `name` would have it, over the test's folder.
    std::unique_ptr<SystemTextObfuscator> NamedProtection(const std::string& name) {
        auto encryptor = std::make_shared<SystemDerivedKeyEncryptor>(material, name);
        return std::make_unique<SystemTextObfuscator>(
            [encryptor]() -> const SystemDerivedKeyEncryptor& { return *encryptor; }, material);
    }

    Testing::TemporaryFolder root;
    SystemKeyMaterial material{root.Path() + "/ZELCommon"};
    std::unique_ptr<SystemTextObfuscator> protection = NamedProtection("host-a");
};

TEST_F(StoredValueProtectionTest, ValuesProtectAndComeBack) {
    const std::string legacy = "{obf}" + Base64("old secret");
    const struct {
        std::string value;
    } plainValues[] = {{""}, {"secret"}, {"ab{aes,1}cd"}, {"x{obf}y"}, {"p\xC3\xA4ss"}};
    for (const auto& c : plainValues) {
        const std::string first = protection->Obfuscate(c.value);
        const std::string second = protection->Obfuscate(c.value);
        EXPECT_TRUE(first.starts_with("{aes,1}")) << c.value;
        EXPECT_GT(first.size(), 7u);
        EXPECT_NE(first, second);
        EXPECT_EQ(protection->Unobfuscate(first), c.value);
        EXPECT_EQ(protection->Unobfuscate(second), c.value);
        EXPECT_EQ(protection->Obfuscate(first), first);
        EXPECT_EQ(protection->CheckAndUpgradeObfuscation(first), "");
        EXPECT_EQ(protection->CheckAndReencryptPassword(first), "");
    }
    EXPECT_EQ(protection->Unobfuscate("plain text"), "plain text");
    EXPECT_EQ(protection->Unobfuscate("ab{aes,1}cd"), "ab{aes,1}cd");
    EXPECT_EQ(protection->CheckAndUpgradeObfuscation("plain text"), "");
    EXPECT_EQ(protection->CheckAndReencryptPassword("plain text"), "");

    try {
        protection->Obfuscate(legacy);
        FAIL() << "a legacy value was protected again";
    } catch (const LegacyObfuscationException& failure) {
        EXPECT_STREQ(failure.what(), "Impossible to obfuscate legacy obfusctaed password");
    }
    EXPECT_EQ(protection->Unobfuscate(legacy), "old secret");
    EXPECT_EQ(LegacyUnobfuscate(legacy), "old secret");
    const std::string upgraded = protection->CheckAndUpgradeObfuscation(legacy);
    EXPECT_TRUE(upgraded.starts_with("{aes,1}"));
    EXPECT_EQ(protection->Unobfuscate(upgraded), "old secret");
}

// A text that looks protected but does not decrypt here fails to read, and is refused, not
// stored as it stands, when it is given to be protected: a plain secret that begins with the mark,
// or a value protected on another computer.
TEST_F(StoredValueProtectionTest, AnUndecryptableCurrentTextFailsClearly) {
    for (const std::string& bad :
         {std::string("{aes,1}"), std::string("{aes,1}not base64!"), "{aes,1}" + Base64("short"),
          std::string("{aes,1}Plain-Secret-7"), NamedProtection("host-d")->Obfuscate("other")}) {
        try {
            protection->Unobfuscate(bad);
            FAIL() << bad;
        } catch (const ExceptionPL& failure) {
            EXPECT_STREQ(failure.what(), "Unable to decrypt {aes,1} encrypted string");
        }
        try {
            protection->Obfuscate(bad);
            FAIL() << bad << " was taken as protected";
        } catch (const UndecryptableProtectedValueException& failure) {
            EXPECT_STREQ(failure.what(), "Impossible to store a value in the {aes,1} form that "
                                         "does not decrypt on this computer");
        }
        EXPECT_EQ(protection->CheckAndReencryptPassword(bad), "");
    }
}

TEST_F(StoredValueProtectionTest, AfterARenameValuesAreProtectedAgainUnderTheNewName) {
    const std::string stored = protection->Obfuscate("secret");
    material.AddIVToFile("host-a", "Client");
    const std::unique_ptr<SystemTextObfuscator> renamed = NamedProtection("host-b");
    // Read through the history, then protected afresh under the new name.
    EXPECT_EQ(renamed->Unobfuscate(stored), "secret");
    const std::string again = renamed->CheckAndReencryptPassword(stored);
    ASSERT_TRUE(again.starts_with("{aes,1}"));
    const SystemDerivedKeyEncryptor newKey(material, "host-b");
    EXPECT_EQ(textobfuscator::AES1Decrypt(again, newKey.KeyAndIV()), "secret");
    EXPECT_EQ(renamed->CheckAndReencryptPassword(again), "");

    // A name that is not in the history opens nothing.
    const std::unique_ptr<SystemTextObfuscator> unknown = NamedProtection("host-c");
    const std::string foreign = NamedProtection("host-d")->Obfuscate("other");
    EXPECT_EQ(unknown->CheckAndReencryptPassword(foreign), "");
}

} // namespace
