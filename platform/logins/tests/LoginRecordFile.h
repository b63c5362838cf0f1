// Test support: a fixture machine (a platform root in a temporary folder) with an accounting
// file of the test's own records, written as the C library stores them, and with or without an
// X server socket.
#pragma once

#include "platform/logins/UnixLoginRecords.h"
#include "platform/root/UnixPlatformRoot.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utmpx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace logintests {

struct Entry {
    short type = UnixPlatform::userProcessRecord;
    std::string user;
    std::string line;
    std::string host;
    int pid = 0;
    std::string id;
    long time = 0;
};

// A live process id (this test's own), for records that must belong to a running login.
inline int LivePid() {
    return static_cast<int>(::getpid());
}

// An id that no running process has.
inline int DeadPid() {
    return 0x3ffffff0;
}

class FixtureMachine {
public:
    FixtureMachine() : root_(UnixPlatform::platformRootVariable, folder_.Path()) {
        std::filesystem::create_directories(folder_.Path() + "/var/run");
    }

    // Replaces the accounting file with `entries`; the bytes of `rawLine`, when given, stand in
    // the line field of the first entry as they are (NULs included).
    void WriteRecords(const std::vector<Entry>& entries, const std::string& rawLine = "") {
        std::FILE* file = std::fopen(UnixPlatform::LoginRecordsPath().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        bool first = true;
        for (const Entry& entry : entries) {
            utmpx record;
            std::memset(&record, 0, sizeof record);
            record.ut_type = entry.type;
            record.ut_pid = entry.pid;
            std::strncpy(record.ut_user, entry.user.c_str(), sizeof record.ut_user);
            std::strncpy(record.ut_line, entry.line.c_str(), sizeof record.ut_line);
            std::strncpy(record.ut_host, entry.host.c_str(), sizeof record.ut_host);
            std::strncpy(record.ut_id, entry.id.c_str(), sizeof record.ut_id);
            if (first && !rawLine.empty())
                std::memcpy(record.ut_line, rawLine.data(),
                            std::min(rawLine.size(), sizeof record.ut_line));
            record.ut_tv.tv_sec = static_cast<decltype(record.ut_tv.tv_sec)>(entry.time);
            first = false;
            ASSERT_EQ(std::fwrite(&record, sizeof record, 1, file), 1u);
        }
        std::fclose(file);
    }

    // Adds the socket name of X server 0 (an empty file stands for it).
    void StartXServer() {
        std::filesystem::create_directories(UnixPlatform::XSocketFolder());
        folder_.WriteFile("tmp/.X11-unix/X0", "");
    }

    const std::string& Path() const { return folder_.Path(); }
    std::string WriteFile(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(
            std::filesystem::path(folder_.Child(name)).parent_path());
        return folder_.WriteFile(name, content);
    }

private:
    Testing::TemporaryFolder folder_;
    Testing::ScopedEnvironment root_;
};

} // namespace logintests
