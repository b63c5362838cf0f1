// What an unprivileged local user (uid 4242, through setpriv) does in the tests of programs that
// run as root: swap a regular file and a named pipe, or links to files of other kinds, at a path
// that the program reads, and keep an SQLite database of its own busy while root reads it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

// The path of setpriv, which the script below needs.
inline constexpr const char* setprivPath = "/usr/bin/setpriv";

// A shell script, FOLDER its one argument: in FOLDER, uid 4242 puts a regular file at "a", says
// "ready" (an empty file of that name), then renames a new regular file and a new named pipe onto
// "a" in turn until a file "stop" appears, ending on the pipe. It works from inside FOLDER, which
// the user must own, as it may not pass the test's own folders on the way there.
inline constexpr const char* fileAndPipeSwapScript =
    "cd \"$1\" || exit 1\n"
    "exec /usr/bin/setpriv --reuid 4242 --regid 4242 --clear-groups /bin/sh -c '\n"
    "  echo x > a && : > ready || exit 1\n"
    "  while [ ! -e stop ]; do\n"
    "    echo x > f && mv -f f a\n"
    "    mkfifo p && mv -f p a\n"
    "  done 2>/dev/null\n"
    "'\n";

// A Python program that uid 4242 runs on its database "w.db" in the current folder, its first
// argument saying what it does ("ready" is an empty file it makes once it is under way; "stop", a
// file whose appearance ends a loop):
// - make ROWS: makes the database in write-ahead-log mode with table t (x, v, pad) of ROWS rows
//   of v = 0, never checkpointed, and ends as a killed program would, leaving the log and its
//   shared index beside the database;
// - truncate: empties the shared index "w.db-shm", says ready, and empties it again and again;
// - close: reads the table and closes as a program that ends well does, whereupon SQLite folds
//   the log into the database and removes the log and its index;
// - write: says ready, then in turn sets every row's v to 1, 2, 3 ... in one transaction each,
//   with a checkpoint after each commit (passive, full, restart, truncate in turn), and a pause
//   of 20 ms after every third, so that some questions fall between commits and some on them.
inline constexpr const char* databaseOwnerProgram = R"py(import os, sqlite3, sys, time
what = sys.argv[1]
if what == "make":
    db = sqlite3.connect("w.db", isolation_level=None)
    db.execute("pragma journal_mode=wal")
    db.execute("pragma wal_autocheckpoint=0")
    db.execute("create table t (x, v, pad)")
    db.execute("begin")
    db.executemany("insert into t values (?, 0, zeroblob(200))",
                   ((n,) for n in range(int(sys.argv[2]))))
    db.execute("commit")
    os._exit(0)
if what == "close":
    db = sqlite3.connect("w.db")
    db.execute("select count(*) from t").fetchall()
    db.close()
if what == "truncate":
    os.truncate("w.db-shm", 0)
    open("ready", "w").close()
    while not os.path.exists("stop"):
        os.truncate("w.db-shm", 0)
if what == "write":
    db = sqlite3.connect("w.db", isolation_level=None)
    open("ready", "w").close()
    n = 0
    while not os.path.exists("stop"):
        n += 1
        db.execute("begin")
        db.execute("update t set v = ?", (n,))
        db.execute("commit")
        db.execute("pragma wal_checkpoint(%s)" % ("PASSIVE", "FULL", "RESTART", "TRUNCATE")[n % 4])
        time.sleep(0.02 * (n % 3 == 0))
)py";

// A shell script, FOLDER, a Python program and its arguments its arguments: runs the program as
// uid 4242 from inside FOLDER, which the user must own.
inline constexpr const char* asDatabaseOwnerScript =
    "cd \"$1\" || exit 1\n"
    "program=\"$2\"\n"
    "shift 2\n"
    "exec /usr/bin/setpriv --reuid 4242 --regid 4242 --clear-groups /usr/bin/python3 -c "
    "\"$program\" \"$@\"\n";

// The command that runs databaseOwnerProgram with `arguments` as uid 4242 in `folder`.
inline std::vector<std::string> DatabaseOwnerCommand(const std::string& folder,
                                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/bin/sh", "-c",   asDatabaseOwnerScript,
                                        "owner",   folder, databaseOwnerProgram};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// databaseOwnerProgram started with `arguments` as uid 4242 in `folder`, its output into `log`;
// killed by its process id when it still runs at the end.
class DatabaseOwner {
public:
    DatabaseOwner(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::string& log) {
        const std::vector<std::string> command = DatabaseOwnerCommand(folder, arguments);
        std::vector<char*> argv;
        for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~DatabaseOwner() {
        if (pid_ == -1) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    DatabaseOwner(const DatabaseOwner&) = delete;
    DatabaseOwner& operator=(const DatabaseOwner&) = delete;

    bool Running() const { return pid_ != -1; }
    // Waits at most `seconds` for the end: the wait status, or -1 while it still runs.
    int Ended(int seconds) {
        for (int wait = 0; pid_ != -1 && wait < seconds * 100; ++wait) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

// A shell script, FOLDER, PIPE and NODE its arguments: as in fileAndPipeSwapScript, uid 4242 puts a
// regular file at "a" in FOLDER and says "ready", then renames a new regular file, a new symbolic
// link to PIPE and one to NODE (absolute paths of files the user need not own) onto "a" in turn
// until "stop" appears.
inline constexpr const char* fileAndLinksSwapScript =
    "cd \"$1\" || exit 1\n"
    "exec /usr/bin/setpriv --reuid 4242 --regid 4242 --clear-groups /bin/sh -c '\n"
    "  echo x > a && : > ready || exit 1\n"
    "  while [ ! -e stop ]; do\n"
    "    echo x > f && mv -f f a\n"
    "    ln -s \"$0\" p && mv -f p a\n"
    "    ln -s \"$1\" n && mv -f n a\n"
    "  done 2>/dev/null\n"
    "' \"$2\" \"$3\"\n";

} // namespace Testing
