// The relay-chain log: the chain text with this agent's nodes, the dated file and its lines, the
// clean-up of old files, and a chain that cannot take the relay node.
#include "agent/registration/tests/RegistrationFixture.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

class RelayChainTest : public RegistrationFixture {
protected:
    std::string Today() const {
        const std::time_t seconds =
            static_cast<std::time_t>(Instant::Now().Microseconds() / 1000000);
        std::tm local{};
        ::localtime_r(&seconds, &local);
        char name[16];
        std::strftime(name, sizeof name, "%Y%m%d", &local);
        return name;
    }
    std::string ReadLog(const std::string& day) const {
        std::ifstream file(RelayChainFolder() + "/" + day + ".txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(RelayChainTest, ChainText) {
    RelayChainMessage names;
    EXPECT_EQ(RegistrationManager::RelayChainText("r:5(relayA)", false, 7, names),
              "r:5(relayA) - c:7(hostB)");
    EXPECT_EQ(RegistrationManager::RelayChainText("r:5(relayA)", true, 7, names),
              "r:7(hostB) - c:7(hostB)");
    EXPECT_EQ(RegistrationManager::RelayChainText("", true, 7, names), "N/A");
    EXPECT_THROW(RegistrationManager::RelayChainText("nonode", true, 7, names), std::runtime_error);
}

TEST_F(RelayChainTest, LinesOfTheDayFile) {
    options().SetComputerId(7);
    manager.ManageRelayChain("r:5(relayA)", true, false);
    manager.ManageRelayChain("", false, false);
    const std::string text = ReadLog(Today());
    std::istringstream lines(text);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_TRUE(services.debug.empty());
    EXPECT_EQ(first.rfind("At ", 0), 0u) << text;
    EXPECT_NE(first.find(" - S - r:5(relayA) - c:7(hostB)"), std::string::npos) << text;
    EXPECT_EQ(second.substr(second.size() - 10), " - F - N/A") << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(RelayChainTest, UnreplaceableChainLosesOnlyItsLine) {
    manager.ManageRelayChain("nonode", true, true);
    ASSERT_EQ(services.debug.size(), 1u);
    EXPECT_EQ(services.debug[0].rfind("RelayChain: Unexpected error:  ", 0), 0u);
    EXPECT_EQ(ReadLog(Today()), "");
}

TEST_F(RelayChainTest, OldFilesAreRemovedBeforeTheWrite) {
    const std::string folderPath = RelayChainFolder();
    manager.ManageRelayChain("", true, false);
    std::ofstream(folderPath + "/20000101.txt") << "old\n";
    manager.ManageRelayChain("", true, false);
    struct stat info {};
    EXPECT_NE(::stat((folderPath + "/20000101.txt").c_str(), &info), 0);
}

} // namespace
