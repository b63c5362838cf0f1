// Protected secrets of the agent program end to end, with a masthead signed through the
// secure-license registrar: "-encrypt" prints a "+ZEL+" text, "-setSettings" stores it and the
// proxy password protected, and the agent started under another computer name enrols with the
// decrypted password at the relay's manual key exchange and protects the values again under its
// new name. A plain enrolment password enrols with a masthead that has no such signer. A secret
// that only looks protected is refused.
#include "agent/client/tests/ProgramFixture.h"
#include "agent/secrets/SystemDerivedKeyEncryptor.h"
#include "agent/secrets/UnixSystemKeyMaterial.h"
#include "foundation/formats/base64/Base64.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace ProgramTesting;

const std::string cEnrolmentPassword = "Enrol-Secret-7";
const std::string cProxyPassword = "Proxy-Secret-3";
const std::string cOtherName = "zel-renamed-host";

class ZELClientMastheadKeysTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        options.makeArguments.push_back("--secure-license");
        return options;
    }

    // The stored value of `key` in the agent's password file, decoded; empty when there is none.
    std::string StoredValue(const std::string& key) const {
        const std::regex entry("\\[" + key + "\\]\\r?\\nvalue *= ([^\\r\\n]*)");
        std::error_code error;
        for (const auto& file : fs::recursive_directory_iterator(varOpt.Path(), error)) {
            if (!file.is_regular_file()) continue;
            const std::string content = ReadFile(file.path());
            std::smatch found;
            if (!std::regex_search(content, found, entry)) continue;
            return DecodeValueFromFile(found[1].str()).value_or("");
        }
        return {};
    }

    // Whether a "{aes,1}" value decrypts, under the common data folder's key material and
    // `computerName`, to `plain`.
    bool ProtectedUnder(const std::string& stored, const std::string& computerName,
                        const std::string& plain) const {
        if (stored.rfind("{aes,1}", 0) != 0) return false;
        const UnixPlatform::SystemKeyMaterial material(varOpt.Child("ZELCommon"));
        const SystemDerivedKeyEncryptor encryptor(material.GetFileModTimeSalt(),
                                                  material.GetCommonKeyBase(), computerName);
        try {
            return SystemDerivedKeyEncryptor::DecryptUString(stored.substr(7),
                                                             encryptor.KeyAndIV()) == plain;
        } catch (...) {
            return false;
        }
    }

    // No file of the agent's folders holds one of the plain secrets.
    void ExpectNoPlainSecret() const {
        for (const Testing::TemporaryFolder* folder : {&varOpt, &etcOpt})
            for (const auto& file : fs::recursive_directory_iterator(folder->Path())) {
                if (!file.is_regular_file()) continue;
                const std::string content = ReadFile(file.path());
                for (const std::string& secret : {cEnrolmentPassword, cProxyPassword})
                    EXPECT_EQ(content.find(secret), std::string::npos) << file.path();
            }
    }
};

TEST_P(ZELClientMastheadKeysTest, AnEncryptedPasswordEnrolsTheAgentUnderAnotherComputerName) {
    // The usage says what such a text is worth.
    const std::string help = work.Child("help.txt");
    Testing::RunProgram(Command({"-help"}), Environment(), help, 60s);
    EXPECT_NE(ReadFile(help).find("ZELClient -encrypt [text [file]]\n"), std::string::npos)
        << ReadFile(help);
    EXPECT_NE(ReadFile(help).find("it only keeps a password from casual sight"), std::string::npos);

    // "-encrypt" with the installed masthead.
    const std::string printed = work.Child("encrypt.txt");
    Testing::RunProgram(Command({"-encrypt", cEnrolmentPassword}, true), Environment(), printed,
                        120s);
    // The crypto set-up's message, then the encrypted text on a line of its own.
    const std::string lines = ReadFile(printed);
    EXPECT_EQ(lines.find(cEnrolmentPassword), std::string::npos) << lines;
    const std::size_t at = lines.find("\n+ZEL+");
    ASSERT_NE(at, std::string::npos) << lines;
    ASSERT_EQ(lines.back(), '\n');
    const std::string encrypted = lines.substr(at + 1, lines.size() - at - 2);
    EXPECT_EQ(encrypted.find('\n'), std::string::npos);

    // settings.json carries the encrypted enrolment password and the plain proxy password;
    // "-setSettings" stores both protected under this computer's name.
    ApplySettings({{"_ZELClient_SecureRegistration", encrypted},
                   {"_ZELClient_Comm_ProxyPass", cProxyPassword},
                   {"_ZELClient_RelaySelect_TertiaryRelayList", "127.0.0.1"}},
                  HeldComputerId());
    const std::string storedProxy = StoredValue("ZELClient_Comm_ProxyPass");
    const std::string storedEnrolment = StoredValue("_ZELClient_SecureRegistration");
    EXPECT_EQ(storedProxy.rfind("{aes,1}", 0), 0u) << storedProxy;
    EXPECT_EQ(storedEnrolment.rfind("{aes,1}", 0), 0u) << storedEnrolment;
    ExpectNoPlainSecret();
    const std::string firstName = UnixPlatform::PresentComputerName();
    EXPECT_TRUE(ProtectedUnder(storedProxy, firstName, cProxyPassword));
    EXPECT_TRUE(ProtectedUnder(storedEnrolment, firstName, encrypted));

    // The agent under another name: it enrols with the plain password.
    relay->Set("manual-password", cEnrolmentPassword);
    Testing::ChildProcess agent(Command({"-noservice"}, false, {"--hostname", cOtherName}),
                                Environment(), output);
    const auto enrolled = [](const Testing::RelayRequest& request) {
        return request.path.find("manual-key-exchange") != std::string::npos &&
               request.status == 200;
    };
    const auto anyEnrolled = [&] {
        for (const Testing::RelayRequest& request : relay->Requests())
            if (enrolled(request)) return true;
        return false;
    };
    if (!WaitUntil(anyEnrolled, 300s)) {
        std::string seen;
        for (const Testing::RelayRequest& request : relay->Requests())
            seen += request.event + " " + request.path + " " + std::to_string(request.status) +
                    (request.tls ? " tls " : " plain ") + request.error + "\n";
        FAIL() << seen << LogTail() << ReadFile(output);
    }
    ASSERT_TRUE(WaitForLog("Report posted successfully", 300s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    const std::string basic =
        "Basic " + Base64Encode(ConstData(std::string_view("agent:" + cEnrolmentPassword)));
    std::size_t exchanges = 0;
    for (const Testing::RelayRequest& request : relay->Requests()) {
        if (!enrolled(request)) continue;
        ++exchanges;
        EXPECT_EQ(request.Header("Authorization").value_or(""), basic);
    }
    EXPECT_EQ(exchanges, 1u);

    // The proxy password is protected again under the new name; the enrolment value, used, is
    // the empty text (protected like any secret); no plain secret anywhere.
    const std::string reprotected = StoredValue("ZELClient_Comm_ProxyPass");
    EXPECT_NE(reprotected, storedProxy);
    EXPECT_TRUE(ProtectedUnder(reprotected, cOtherName, cProxyPassword)) << reprotected;
    EXPECT_FALSE(ProtectedUnder(reprotected, firstName, cProxyPassword));
    EXPECT_TRUE(ProtectedUnder(StoredValue("_ZELClient_SecureRegistration"), cOtherName, ""));
    ExpectNoPlainSecret();
}

// A secret that begins with the protected form's mark but was not protected on this computer is
// refused by "-setSettings", which then writes nothing: it is neither stored in clear nor put in
// place of the value protected before.
TEST_P(ZELClientMastheadKeysTest, ASecretThatOnlyLooksProtectedIsRefused) {
    ApplySettings({{"_ZELClient_Comm_ProxyPass", cProxyPassword}}, HeldComputerId());
    const std::string stored = StoredValue("ZELClient_Comm_ProxyPass");
    ASSERT_TRUE(ProtectedUnder(stored, UnixPlatform::PresentComputerName(), cProxyPassword));
    const std::string lookalike = "{aes,1}" + cEnrolmentPassword;
    const int status = SetSettings({{"_ZELClient_Comm_ProxyPass", lookalike}}, HeldComputerId());
    EXPECT_NE(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_NE(
        ReadFile(output).find("Failed to update the Client Setting \"_ZELClient_Comm_ProxyPass\"."),
        std::string::npos)
        << ReadFile(output);
    EXPECT_EQ(StoredValue("ZELClient_Comm_ProxyPass"), stored);
    ExpectNoPlainSecret();
}

// A plain enrolment password needs no masthead-derived key: with a masthead that no
// secure-license owner signed, the agent enrols with it as given.
TEST_P(ZELClientProgramTest, APlainEnrolmentPasswordEnrolsWithAnyMasthead) {
    ApplySettings({{"_ZELClient_SecureRegistration", cEnrolmentPassword},
                   {"_ZELClient_RelaySelect_TertiaryRelayList", "127.0.0.1"}},
                  HeldComputerId());
    relay->Set("manual-password", cEnrolmentPassword);
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Successfully collected client certificate.", 300s)) << LogTail();
    ASSERT_TRUE(WaitForLog("Report posted successfully", 300s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientMastheadKeysTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
