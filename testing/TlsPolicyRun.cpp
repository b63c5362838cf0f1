// The child run: this program (/proc/self/exe) started again with a gtest filter for the one
// child test and the policy's configuration in its environment; its answer comes back between
// two marker lines on its standard output, which a pipe carries.
#include "testing/TlsPolicyRun.h"

#include "testing/TemporaryFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace Testing {

namespace {

constexpr const char* cChildVariable = "ZEL_TLS_POLICY_RUN";
constexpr const char* cAnswerStart = "<<tls-policy-answer>>\n";
constexpr const char* cAnswerEnd = "<</tls-policy-answer>>\n";

std::string Configuration(const std::string& settings) {
    return "openssl_conf = openssl_init\n"
           "[openssl_init]\nssl_conf = ssl_section\n"
           "[ssl_section]\nsystem_default = system_default_section\n"
           "[system_default_section]\n" +
           settings + "\n";
}

// Whether the child keeps the variable: not the configuration, nor GoogleTest's own (a shard's
// index would leave the child's one test to another shard, an output file would be overwritten).
bool Inherited(const std::string& entry) {
    return entry.rfind("OPENSSL_CONF=", 0) != 0 && entry.rfind("GTEST_", 0) != 0;
}

// This process's environment less what the child must not inherit, with the child's two
// variables.
std::vector<std::string> ChildEnvironment(const std::string& configurationFile) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        if (Inherited(*entry)) entries.emplace_back(*entry);
    entries.push_back("OPENSSL_CONF=" + configurationFile);
    entries.push_back(std::string(cChildVariable) + "=1");
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs the child to its end; its standard output.
std::string RunChild(std::vector<std::string> arguments, std::vector<std::string> environment) {
    int output[2];
    if (::pipe(output) != 0) throw std::runtime_error("no pipe for the child");
    // Everything the child needs is made before the fork: after it only exec.
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execve("/proc/self/exe", argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(output[1]);
    if (child < 0) {
        ::close(output[0]);
        throw std::runtime_error("the child could not be started");
    }
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(output[0], chunk, sizeof chunk)) != 0;)
        if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child under the TLS policy failed: " + text);
    return text;
}

} // namespace

std::string RunUnderTlsPolicy(const std::string& settings, const std::string& test) {
    const TemporaryFolder folder;
    const std::string file = folder.WriteFile("policy.cnf", Configuration(settings));
    const std::string output =
        RunChild({"child", "--gtest_filter=" + test, "--gtest_color=no"}, ChildEnvironment(file));
    const std::size_t start = output.find(cAnswerStart);
    const std::size_t end = output.find(cAnswerEnd);
    if (start == std::string::npos || end == std::string::npos || end < start)
        throw std::runtime_error("the child under the TLS policy gave no answer: " + output);
    const std::size_t from = start + std::char_traits<char>::length(cAnswerStart);
    return output.substr(from, end - from);
}

bool InTlsPolicyRun() {
    return std::getenv(cChildVariable) != nullptr;
}

void AnswerTlsPolicyRun(const std::string& text) {
    std::fputs(cAnswerStart, stdout);
    std::fputs(text.c_str(), stdout);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
    std::fputs(cAnswerEnd, stdout);
    std::fflush(stdout);
}

} // namespace Testing
