// For test programs that run action commands, programs and transfers in their own process: a
// global test environment that moves the whole program, before its first test, into a private
// mount namespace whose /var/opt and /etc/opt are empty folders of its own, so that nothing the
// tests start reads or writes this computer's agent folders. Where the namespace cannot be made
// (not root), the program says so once and runs as it is.
#pragma once

#include "testing/PrivateOptFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <string>

namespace Testing {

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

// Registers the environment; call once from a static initialiser of the test program.
inline bool UsePrivateOptFoldersInThisProgram() {
    ::testing::AddGlobalTestEnvironment(new PrivateOptFoldersEnvironment);
    return true;
}

} // namespace Testing
