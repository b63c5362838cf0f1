// The running agent with a console session, for the tests of the user-interface program it
// starts: a login record of the test's user on the display ":0", an X server's socket and a
// session process whose environment holds the X values, all under the platform root the agent is
// given, and the stand-in user-interface program beside the agent (a test may put another there).
#pragma once

#include "agent/client/tests/ProgramFixture.h"
#include "platform/root/UnixPlatformRoot.h"

#include <gtest/gtest.h>

#include <paths.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#include <utmpx.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ProgramTesting {

inline std::string CurrentUser() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? user->pw_name : "";
}

inline std::vector<std::string> Lines(const std::string& record, const std::string& kind) {
    std::vector<std::string> lines;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind + ":", 0) == 0) lines.push_back(line.substr(kind.size() + 1));
    return lines;
}

// Whether the process is gone (or only waits to be reaped).
inline bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// The setting that ends the agent's paced sleeps as soon as its user-interface manager hands the
// main thread something: the lines about the programs (started, ended, unable to launch) are then
// written within a pass, not at the end of an idle pass, which the idle pacing of its work (the
// reading of the process table among it) can stretch to a minute on a busy machine.
inline std::pair<std::string, std::string> PromptUILines() {
    return {"_ZELClient_Resource_AccelerateForPendingMessage", "1"};
}

class ZELClientUITest : public ZELClientProgramTest {
protected:
    // The program the agent finds as its user-interface program.
    virtual std::string UIProgram() const { return Testing::BuildPath(UI_CHANNEL_FAKE_PROGRAM); }

    void SetUp() override {
        ZELClientProgramTest::SetUp();
        if (IsSkipped()) return;
        // The user-interface program beside the agent.
        fs::copy_file(UIProgram(), fs::path(opt.Path()) / "ZELClient/bin/XZELClientUI");
        // The machine's console session.
        platform = work.Child("platform");
        fs::create_directories(fs::path(platform) / "var/run");
        fs::create_directories(fs::path(platform) / "tmp/.X11-unix");
        std::ofstream(fs::path(platform) / "tmp/.X11-unix/X0");
        session = std::make_unique<Testing::ChildProcess>(
            std::vector<std::string>{"/bin/sleep", "600"},
            std::vector<std::string>{"DISPLAY=:5", "XAUTHORITY=/tmp/xauth-session",
                                     "HOME=/nowhere"},
            work.Child("session.txt"));
        WriteLoginRecord(session->Pid());
    }

    void WriteLoginRecord(pid_t pid, const std::string& user = CurrentUser()) {
        const std::string path = platform + _PATH_UTMPX;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        utmpx record;
        std::memset(&record, 0, sizeof record);
        record.ut_type = USER_PROCESS;
        record.ut_pid = pid;
        std::strncpy(record.ut_user, user.c_str(), sizeof record.ut_user);
        std::strncpy(record.ut_line, ":0", sizeof record.ut_line);
        std::strncpy(record.ut_id, ":0", sizeof record.ut_id);
        record.ut_tv.tv_sec = static_cast<decltype(record.ut_tv.tv_sec)>(::time(nullptr));
        ASSERT_EQ(std::fwrite(&record, sizeof record, 1, file), 1u);
        std::fclose(file);
    }

    // The program beside the agent, reachable for any user: for a session of a user other than
    // the test's.
    void LetEveryUserRunTheProgram() const {
        for (fs::path folder = fs::path(opt.Path()) / "ZELClient/bin";;
             folder = folder.parent_path()) {
            std::error_code error;
            fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add, error);
            if (folder == fs::path(opt.Path()) || folder == folder.root_path()) break;
        }
    }

    std::vector<std::string> AgentEnvironment() const {
        std::vector<std::string> environment = Environment();
        environment.push_back(std::string(UnixPlatform::platformRootVariable) + "=" + platform);
        return environment;
    }

    std::string platform;
    std::unique_ptr<Testing::ChildProcess> session;
};

} // namespace ProgramTesting
