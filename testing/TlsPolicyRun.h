// TlsPolicyRun: one test of this test program run again in a child process under a TLS policy of
// the test's own. The TLS library reads its configuration once, when it starts, so a test that
// needs other system-wide TLS settings cannot change them in its own process: it starts its
// program again, alone for a child test, with OPENSSL_CONF naming a configuration whose
// system-default section holds the given settings, and reads back what the child answered.
//
//     TEST(Suite, UnderPolicies) {
//         EXPECT_EQ(Testing::RunUnderTlsPolicy("MinProtocol = TLSv1.3", "Suite.Child"), "...");
//     }
//     TEST(Suite, Child) {
//         if (!Testing::InTlsPolicyRun()) GTEST_SKIP() << Testing::cTlsPolicyChildOnly;
//         Testing::AnswerTlsPolicyRun(...);
//     }
#pragma once

#include <string>

namespace Testing {

inline constexpr const char* cTlsPolicyChildOnly =
    "runs only in the child process of a test under a TLS policy of its own";

// `settings`: lines of the configuration's system-default TLS section ("Groups = X25519"), none
// for a configuration that sets nothing. `test`: the child's full name ("Suite.Name"). The child's
// answer; throws std::runtime_error when the child cannot be run, fails or gives no answer.
std::string RunUnderTlsPolicy(const std::string& settings, const std::string& test);

// Whether this process is such a child.
bool InTlsPolicyRun();
// The child's answer, written to its standard output for the parent.
void AnswerTlsPolicyRun(const std::string& text);

} // namespace Testing
