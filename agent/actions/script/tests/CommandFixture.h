// A command object over a recording context and log, working in a temporary site folder: Run
// executes one script line as the running action would, waiting for a worker thread and running
// the clean-up when the command started one.
#pragma once

#include "agent/actions/context/tests/RecordingEvaluationContext.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/script/ActionShellCommand.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/threads/PortableThread.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CommandFixture : public ::testing::Test {
protected:
    CommandFixture()
        : command(context, 77, 5, 9, configuration, downloads, DravinSourceEncoding::utf8) {
        context.log = &log;
        command.actionFolder = FileLocation(StdToUTF8Ref(site.Path()));
    }

    // Reads `line` (and, for block commands, what follows it in `script`) and executes it; a
    // command that starts a thread is waited for and cleaned up, whose verdict counts.
    bool Run(const std::string& line) {
        remaining = line;
        if (!command.GetCommand(remaining)) {
            ADD_FAILURE() << "no command in " << line;
            return false;
        }
        PortableThread* thread = nullptr;
        reexecute = false;
        bool hasDelay = false;
        unsigned long delay = 0;
        unsigned short extra = 0;
        const bool verdict =
            command.Execute(thread, reexecute, delay, hasDelay, false, remaining, extra);
        if (thread == nullptr) return verdict;
        startedThread = true;
        while (!thread->IsComplete())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        thread->Abandon();
        return command.CleanUp();
    }

    std::string Path(const std::string& name) const { return site.Child(name); }

    Testing::TemporaryFolder site;
    RecordingLog log;
    RecordingEvaluationContext context;
    DownloadConfiguration configuration;
    DownloadList downloads;
    ActionShellCommand command;
    std::string remaining;
    bool reexecute = false;
    bool startedThread = false;
};

} // namespace Testing
