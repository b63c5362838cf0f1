// Running a program (ovk, xovk, the agent) as it is installed, without touching this computer's
// agent folders: the program runs in a private mount namespace in which a test's folders stand in
// for /var/opt (the agent's settings and storage), /etc/opt (the default masthead) and, when
// given, /opt (the installed programs and libraries).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Testing {

// In the calling process, which should be a fresh child: a private mount namespace in which
// `varOpt` is bind-mounted over /var/opt, `etcOpt` over /etc/opt and, when not empty, `opt` over
// /opt. Returns an empty text on success, else what failed.
std::string EnterPrivateOptFolders(const std::string& varOpt, const std::string& etcOpt,
                                   const std::string& opt = "");

// In the calling process: enters the network namespace `name` (/run/netns/NAME, a name of
// letters, digits, "-" and "_"). Returns an empty text on success, else what failed.
std::string EnterNetworkNamespace(const std::string& name);

// Whether this process may make such a namespace (tried once in a child); `why` tells why not.
bool CanUsePrivateOptFolders(std::string& why);

struct OptFoldersRun {
    int status = -1; // the exit status; 128 + signal when killed
    std::string out; // standard output
    std::string err; // standard error
};

struct OptFoldersInvocation {
    std::string varOpt;
    std::string etcOpt;
    std::string opt; // stands in for /opt when not empty
    // Stands in for /etc/passwd when not empty: the password database of the test's users.
    std::string passwordFile;
    // The network namespace (a name under /run/netns) the program runs in, entered before the
    // mount namespace; this process's own when empty.
    std::string networkNamespace;
    std::string workFolder; // current folder of the program
    std::vector<std::string> arguments;
    // The name the program is given as its first argument; its path when empty.
    std::string programName;
    std::string input;                 // standard input
    bool closedStandardOutput = false; // standard output closed instead of captured
    // Set in the program's environment; the query tools' own variables and the locale variables
    // (LANG, LANGUAGE, LC_*) are unset unless given here.
    std::vector<std::pair<std::string, std::string>> environment;
};

// Runs the program `program` as the invocation says and waits for its end.
OptFoldersRun RunInPrivateOptFolders(const std::string& program,
                                     const OptFoldersInvocation& invocation);

} // namespace Testing
