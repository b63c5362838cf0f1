// The global test environment of private agent folders.
#include "testing/OptFoldersEnvironment.h"

#include "testing/PrivateOptFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <string>

namespace Testing {

namespace {

class PrivateOptFoldersEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string why;
        if (!CanUsePrivateOptFolders(why)) {
            std::cerr << "Running without private /var/opt and /etc/opt: " << why << "\n";
            return;
        }
        folder = std::make_unique<TemporaryFolder>();
        const std::string varOpt = folder->Child("var-opt");
        const std::string etcOpt = folder->Child("etc-opt");
        ::mkdir(varOpt.c_str(), 0755);
        ::mkdir(etcOpt.c_str(), 0755);
        const std::string failed = EnterPrivateOptFolders(varOpt, etcOpt);
        if (!failed.empty()) FAIL() << "private folders: " << failed;
    }

private:
    std::unique_ptr<TemporaryFolder> folder;
};

} // namespace

bool UsePrivateOptFoldersInThisProgram() {
    ::testing::AddGlobalTestEnvironment(new PrivateOptFoldersEnvironment);
    return true;
}

} // namespace Testing
