// Starting the program on the fake agent's pipes with posix_spawn, and stopping it by its id.
#include "ui/clientui/dialogs/tests/ClientUIProgramSession.h"

#include "testing/ChildProcess.h"
#include "testing/Fixtures.h"
#include "testing/SourceTree.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace ClientUITesting {
namespace {

// Runs the program as a child process on a fake agent's pipes and a private X server. The
// constructor makes the folder, the server, the desktop and the agent in that order; Launch then
// spawns the program and gives up the test's copies of its pipe ends. The Await methods and
// WaitForEnd poll until a deadline, and the destructor kills a program that has not been seen to
// end. Pointers builds the null-terminated arrays for posix_spawn; they borrow the strings'
// memory, so the vector passed in must stay alive and unchanged until the spawn.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// False for a program that has not ended and for one killed by a signal, whatever the code.
bool ExitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

std::string ClientUIProgramSession::Unavailable() {
    return Testing::XDesktop::Unavailable();
}

ClientUIProgramSession::ClientUIProgramSession(const std::string& artefacts,
                                               const std::string& fontPath)
    : artefacts_(artefacts) {
    std::error_code ignored;
    std::filesystem::remove_all(artefacts_, ignored);
    // Made before the server and the desktop, which are given this folder. Unlike the removal, a
    // failure here throws.
    std::filesystem::create_directories(artefacts_);
    std::filesystem::create_directories(BaseFolder());
    server_.emplace(artefacts_, Testing::ScreenSize{1280, 1024}, fontPath);
    desktop_.emplace(*server_, artefacts_);
    agent_.emplace();
}

ClientUIProgramSession::~ClientUIProgramSession() {
    // Once status_ is set the process has been reaped and its id may belong to another one, so it
    // is not signalled. The members go after this body, so the program is dead before its pipes
    // and display disappear.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void ClientUIProgramSession::Launch(const Start& start) {
    const std::string& display = start.display;
    std::vector<std::string> environment = server_->ClientEnvironment(start.locale);
    // Local times in the lines read the same in the test.
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("TZ="); });
    // The old entry is erased first because a lookup in an environment with duplicates normally
    // finds the earlier one. DISPLAY and LSAN_OPTIONS are treated alike.
    environment.push_back("TZ=UTC");
    if (start.recordLists) environment.push_back("CLIENTUI_LIST_RECORD=" + ListRecord());
    if (!display.empty()) {
        std::erase_if(environment,
                      [](const std::string& entry) { return entry.starts_with("DISPLAY="); });
        environment.push_back("DISPLAY=" + display);
    }
    std::erase_if(environment,
                  [](const std::string& entry) { return entry.starts_with("LSAN_OPTIONS="); });
    // The toolkit's own leaks at exit are not the program's.
    environment.push_back(std::string("LSAN_OPTIONS=suppressions=") +
                          Testing::SourcePath(CLIENTUI_LEAK_SUPPRESSIONS));
    // A path given in `start.program` wins over `recordLists`, which then affects only the
    // environment.
    const std::string program = Testing::BuildPath(
        !start.program.empty()
            ? start.program.c_str()
            : (start.recordLists ? XZELCLIENTUI_LISTRECORD_PROGRAM : XZELCLIENTUI_PROGRAM));
    const std::string errors = artefacts_ + "/program.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they are added: the pipe ends are copied to 0 and 1 before
    // everything from 3 upwards is closed.
    posix_spawn_file_actions_adddup2(&actions, agent_->programRead, 0);
    posix_spawn_file_actions_adddup2(&actions, agent_->programWrite, 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Nothing else of the test's: a copy of the agent's writing end would keep the program's
    // input open after the agent has closed it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> arguments = {program};
    arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    // The personality is read when a program starts: set for the spawn only.
    const int personalityBefore = personality(0xffffffff);
    // The child inherits the personality, so it is changed in the test process itself and put back
    // straight after the spawn.
    if (start.fixedAddresses) personality(personalityBefore | ADDR_NO_RANDOMIZE);
    // posix_spawn returns the error number itself and does not report through errno.
    const int error =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    if (start.fixedAddresses) personality(personalityBefore);
    posix_spawn_file_actions_destroy(&actions);
    // The program holds its ends now; the agent's side keeps only its own.
    ::close(agent_->programRead);
    ::close(agent_->programWrite);
    // The closed numbers can be reused by later opens, so they are not kept.
    agent_->programRead = -1;
    agent_->programWrite = -1;
    // The assertion returns from Launch when it fails, so it comes after the personality has been
    // restored and the descriptors closed.
    ASSERT_EQ(error, 0) << "cannot start " << program;
}

void ClientUIProgramSession::StopServer() {
    // The desktop was built on the server, so it goes first.
    desktop_.reset();
    server_.reset();
}

// Keeps the first status it gets, because a process can be reaped only once; later calls return it
// at once. Before a launch there is none.
std::optional<int> ClientUIProgramSession::WaitForEnd(std::chrono::milliseconds timeout) {
    if (status_ || pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            return status_;
        }
        // Checked after the poll, so a timeout of zero still looks once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ClientUIProgramSession::Errors() const {
    try {
        return Testing::ReadWholeFile(artefacts_ + "/program.log");
    } catch (const std::exception&) {
        // A log that cannot be read, such as before any launch, counts as empty.
        return "";
    }
}

std::string ClientUIProgramSession::AwaitDialog() const {
    const auto deadline = std::chrono::steady_clock::now() + Testing::cXPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> windows =
            desktop_->Search({"--onlyvisible", "--name", "^Tarnel Action Requests$"});
        if (!windows.empty()) return windows.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

// Documents are taken from the agent as they are read, so those skipped here cannot be awaited
// later. The deadline is looked at between documents, not during a read.
std::string ClientUIProgramSession::AwaitDocument(const std::string& marker) {
    const auto deadline = std::chrono::steady_clock::now() + Testing::cXPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string document = agent_->NextDocument();
        if (document.find(marker) != std::string::npos) return document;
    }
    return "";
}

} // namespace ClientUITesting
