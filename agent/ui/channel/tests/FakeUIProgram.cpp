// A stand-in for the user-interface program, started by the channel tests through the channel.
// Its one argument picks what it does (none is "record"):
//
//   record     sends a frame describing itself (argument list, environment, user and group
//              ids, groups and open descriptors), then ReadyForData, then echoes
//   echo       sends ReadyForData, then sends every frame it reads back; signals SIGUSR1 (caught
//              without restarting calls) may arrive meanwhile
//   exit       ends at once with status 3
//   garbage    writes bytes that are no frame, then waits for the end of its input
//   deaf       closes its input, sends ReadyForData, and then writes small frames as below
//   play:FILE  writes the bytes of FILE as they are and ends
//   writeto:FILE   writes the description that "record" sends (with its process ID) to FILE,
//              then sends ReadyForData and echoes
//   answer:FILE    sends ReadyForData, then appends every document it reads to FILE (each
//              followed by a line "----"); it answers the initialisation info with a log line
//              ("UILogMessage" "Scripted user interface initialised"), accepts every offer
//              announced to it ("ActionTaken" with its ID) and then asks for its download
//              ("DownloadProgressRequest")
//   load:PAGE:FILE as "answer", and after the initialisation info it also asks for the page
//              PAGE of the offers tab ("LoadRequest" with "cid:load?page=PAGE")
//   childui:FILE   as "answer", and after the initialisation info it also tells that a child
//              user interface shows its window ("ClientUIVisibility" from "ChildUI")
//   child:FILE     as "answer", and after the initialisation info it also asks, as the child
//              user interface, for the progress of an action ("ActionProgressRequest")
//   wake:FILE      as "answer", and each time the agent announces a power save
//              ("PowerSaveModeStart") it asks, as the child user interface, for an action's
//              progress
//   saveload:PAGE:FILE as "answer", and each time the agent announces a power save it asks for
//              the page PAGE of the offers tab
//   progress:ID:FILE   as "answer", and whenever 250 ms pass without a document it asks for
//              the download progress of action ID ("DownloadProgressRequest")
//   window:STATE:FILE  as "answer", and once the initialisation info came, whenever 250 ms pass
//              without a document it reads the file STATE: when it says "shown" or "hidden" and
//              the agent was not told so last, it tells that its main window is shown or hidden
//              ("ClientUIVisibility", not as the child user interface), and then writes the
//              state it told into the file STATE.told
//   flood:MARKER:FILE  the first program to make the file MARKER (made exclusively, holding its
//              process ID) sends ReadyForData and then documents of 256 KiB as fast as the agent
//              takes them, reading nothing; any other acts as "answer:FILE"
//   hoard:MARKER:FILE  the first program to make MARKER sends ReadyForData and then 40 times a
//              document that asks 500 times for an action's progress ("ActionProgressRequest"),
//              reading nothing; it then waits, neither reading nor writing, until no one holds
//              its input's other end any more (at most 30 seconds), reads its input to its end
//              and ends with status 0; any other acts as "answer:FILE"
//   swamp:GO   writes its process ID to the file GO.pid, sends ReadyForData and reads what it
//              is sent (answering the initialisation info with the log line "Swamping user
//              interface initialised") until the file GO exists; then it sends six frames of
//              half the longest length, each of 2000 requests for an action's progress
//              ("ActionProgressRequest") padded with blanks, reading nothing, waits as "hoard"
//              does, reads its input to its end and ends with status 0
//   crowd:GO   appends its process ID as a line to the file GO.pids, sends ReadyForData, reads
//              what it is sent until the initialisation info came (answering it with the log line
//              "Crowding user interface initialised") and the file GO exists, and then sends
//              documents of 16 KiB, each of one element fewer than a document may hold (the root
//              and empty elements "<a/>"), as fast as the agent takes them, reading nothing
//   mute       sends ReadyForData, then neither reads nor writes until no one holds its input's
//              other end any more (at most 30 seconds), reads its input to its end and ends with
//              status 0
//   flood and crowd end with status 0 once the pipe to the agent is closed
//
// After the end of its input an echoing program writes small frames until one fails: it ends
// with status 0 when the pipe to the agent was closed (EPIPE), 4 when no write failed for five
// seconds, 5 for any other failure. A frame it cannot send otherwise ends it the same way (0 for
// a closed pipe, else 6), and one it cannot read with status 7. Frames go through the same
// reader and writer as the agent's.
#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/UIFrames.h"
#include "agent/ui/messages/UIToClientMessages.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/xml/SAXParser.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

void Nothing(int) {}

// A frame to the agent; a closed pipe ends the program as after its probes.
void Send(const UStringRef<UTF8>& text) {
    const UIFrameOutcome outcome = WriteUIFrame(STDOUT_FILENO, text);
    if (outcome) ::_exit(outcome.error == EPIPE ? 0 : 6);
}

void Send(const std::string& text) {
    Send(EncodingCast<UStringRef<UTF8>>(text));
}

std::string Record(int argc, char** argv) {
    std::string record = "FakeUIRecord\n";
    for (int i = 0; i < argc; ++i)
        record += "arg:" + std::string(argv[i]) + "\n";
    for (char** entry = environ; *entry != nullptr; ++entry)
        record += "env:" + std::string(*entry) + "\n";
    record += "uid:" + std::to_string(::getuid()) + "," + std::to_string(::geteuid()) + "\n";
    record += "gid:" + std::to_string(::getgid()) + "," + std::to_string(::getegid()) + "\n";
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    record += "groups:";
    for (int i = 0; i < count; ++i)
        record += (i ? "," : "") + std::to_string(groups[static_cast<std::size_t>(i)]);
    record += "\nfds:";
    bool first = true;
    for (int fd = 0; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) continue;
        record += (first ? "" : ",") + std::to_string(fd);
        first = false;
    }
    return record + "\n";
}

void SendReady() {
    const ReadyForData ready{1, 1, 1, 1, static_cast<std::int64_t>(::getpid())};
    Send(ConvertToXML(ready).Ref());
}

[[noreturn]] void Probe() {
    for (int i = 0; i < 250; ++i) {
        const UIFrameOutcome outcome = WriteUIFrame(STDOUT_FILENO, U8("<probe/>"));
        if (outcome) ::_exit(outcome.error == EPIPE ? 0 : 5);
        ::usleep(20000);
    }
    ::_exit(4);
}

[[noreturn]] void Echo() {
    for (;;) {
        std::string document;
        const UIFrameOutcome outcome = ReadUIFrame(STDIN_FILENO, document);
        if (outcome.fault == UIFrameOutcome::endInLength && outcome.error == 0) Probe();
        if (outcome) ::_exit(7);
        Send(document);
    }
}

// The IDs of the offers announced in `document`.
std::vector<std::uint64_t> AnnouncedOffers(const std::string& document) {
    std::vector<std::uint64_t> ids;
    try {
        const std::unique_ptr<XMLElement> root =
            SimpleXML::ParseXMLToTree(EncodingCast<UStringRef<UTF8>>(document));
        for (const XMLElement& child : root->Children())
            if (child.GetName() == U8("OfferAvailable") && child.HasChildElement(U8("ID")))
                ids.push_back(std::stoull(
                    std::string(reinterpret_cast<const char*>(
                                    child.GetChildElement(U8("ID")).GetValue().begin()),
                                child.GetChildElement(U8("ID")).GetValue().SizeInUnits())));
    } catch (...) {
    }
    return ids;
}

// What a scripted user interface asks for besides its answers: after the initialisation info,
// (as the child user interface showing its window) after it, each time the agent announces a
// power save, and (`progressId` not 0) the download progress of
// that action while no document comes.
struct Requests {
    std::string pageAfterStart;
    bool progressAfterStart = false;
    bool progressOnPowerSave = false;
    std::string pageOnPowerSave;
    std::uint64_t progressId = 0;
    bool childWindowAfterStart = false;
    // The file that says whether the main window is "shown" or "hidden", when one does.
    std::string windowStateFile;

    // Whether something is asked for whenever the agent sends nothing for a while.
    bool AsksWhileQuiet() const { return progressId != 0 || !windowStateFile.empty(); }
};

void SendLoadRequest(const std::string& page) {
    LoadRequest load;
    load.href = CopiedUString<UTF8>(StdToUTF8Ref("cid:load?page=" + page));
    load.tabID = CopiedUString<UTF8>(U8("Offers"));
    Send(ConvertToXML(load).Ref());
}

void SendChildWindowShown() {
    ClientUIVisibility visibility;
    visibility.visible = true;
    visibility.originator = CopiedUString<UTF8>(U8("ChildUI"));
    Send(ConvertToXML(visibility).Ref());
}

void SendLog(const char* text) {
    UILogMessage log;
    log.message = CopiedUString<UTF8>(StdToUTF8Ref(text));
    Send(ConvertToXML(log).Ref());
}

// The main window's state as the file `path` gives it, after `told` (the state the agent was told
// last, empty before the first): the agent is told of a change, then "`path`.told" holds it.
void TellWindowState(const std::string& path, std::string& told) {
    std::ifstream in(path, std::ios::binary);
    std::string state;
    std::getline(in, state);
    if ((state != "shown" && state != "hidden") || state == told) return;
    ClientUIVisibility visibility;
    visibility.visible = state == "shown";
    Send(ConvertToXML(visibility).Ref());
    told = state;
    // Whole or not at all, for a reader that waits for it.
    const std::string temporary = path + ".told." + std::to_string(::getpid());
    std::ofstream(temporary, std::ios::binary) << state << "\n";
    if (std::rename(temporary.c_str(), (path + ".told").c_str()) != 0) ::_exit(9);
}

void SendChildProgressRequest() {
    ActionProgressRequest request;
    request.id = 1;
    request.originator = CopiedUString<UTF8>(U8("ChildUI"));
    Send(ConvertToXML(request).Ref());
}

void AskForDownloadProgress(std::uint64_t id) {
    DownloadProgressRequest downloads;
    downloads.id = id;
    Send(ConvertToXML(downloads).Ref());
}

// Whether a document is there to be read within 250 ms.
bool InputWithinAQuarterSecond() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 250) != 0;
}

[[noreturn]] void Answer(const std::string& path, const Requests& requests = {}) {
    bool started = false;
    std::string windowTold;
    for (;;) {
        if (requests.AsksWhileQuiet() && !InputWithinAQuarterSecond()) {
            if (requests.progressId != 0) AskForDownloadProgress(requests.progressId);
            if (started && !requests.windowStateFile.empty())
                TellWindowState(requests.windowStateFile, windowTold);
            continue;
        }
        std::string document;
        const UIFrameOutcome outcome = ReadUIFrame(STDIN_FILENO, document);
        if (outcome.fault == UIFrameOutcome::endInLength && outcome.error == 0) Probe();
        if (outcome) ::_exit(7);
        std::ofstream(path, std::ios::binary | std::ios::app) << document << "\n----\n";
        if (document.find("<InitializationInfo>") != std::string::npos) {
            started = true;
            SendLog("Scripted user interface initialised");
            if (!requests.pageAfterStart.empty()) SendLoadRequest(requests.pageAfterStart);
            if (requests.progressAfterStart) SendChildProgressRequest();
            if (requests.childWindowAfterStart) SendChildWindowShown();
        }
        if (document.find("<PowerSaveModeStart") != std::string::npos) {
            if (requests.progressOnPowerSave) SendChildProgressRequest();
            if (!requests.pageOnPowerSave.empty()) SendLoadRequest(requests.pageOnPowerSave);
        }
        for (const std::uint64_t id : AnnouncedOffers(document)) {
            ActionTaken taken;
            taken.id = id;
            taken.isOffer = true;
            Send(ConvertToXML(taken).Ref());
            AskForDownloadProgress(id);
        }
    }
}

// Whether this program is the first to make the file `marker`, which then holds its process ID.
bool First(const std::string& marker) {
    const int made = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made < 0) return false;
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool written = ::write(made, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
    ::close(made);
    return written;
}

// Neither reads nor writes until no one holds the input's other end any more (at most 30
// seconds; a poll for no event still sees its hang-up), reads the input to its end and ends with
// status 0.
[[noreturn]] void WaitForTheEnd() {
    pollfd input{STDIN_FILENO, 0, 0};
    for (int waited = 0; waited < 30000 && (input.revents & POLLHUP) == 0; waited += 100)
        if (::poll(&input, 1, 100) < 0 && errno != EINTR) break;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    ::_exit(0);
}

// A document of `count` requests for an action's progress, padded with blanks to `length` bytes
// when it is shorter.
std::string ProgressRequests(int count, std::size_t length = 0) {
    ActionProgressRequest request;
    request.id = 1;
    const std::string one = EncodingCast<std::string>(ConvertToXML(request).Ref());
    const std::size_t first = one.find("<ActionProgressRequest");
    const std::size_t end = one.rfind("</");
    std::string asked = one.substr(0, first);
    for (int i = 0; i < count; ++i)
        asked += one.substr(first, end - first);
    const std::string tail = one.substr(end);
    if (asked.size() + tail.size() < length)
        asked += std::string(length - asked.size() - tail.size(), ' ');
    return asked + tail;
}

// Sends documents of 256 KiB, or progress requests at a pace, until the agent lets go.
[[noreturn]] void Overrun(bool flood) {
    const std::string big =
        "<UIToClient><Filler>" + std::string(256 * 1024, 'f') + "</Filler></UIToClient>";
    if (flood)
        for (;;)
            Send(big);
    // Twice as many requests as the agent lets answers wait, then a pause with nothing read or
    // written until the agent has let go of the pipe, then the end of the input read.
    const std::string asked = ProgressRequests(500);
    for (int i = 0; i < 40; ++i)
        Send(asked);
    WaitForTheEnd();
}

// What it is sent read until the file `go` exists; then long frames of 2000 progress requests
// each, and the end waited for.
[[noreturn]] void Swamp(const std::string& go) {
    std::ofstream(go + ".pid", std::ios::binary) << ::getpid() << "\n";
    SendReady();
    while (::access(go.c_str(), F_OK) != 0) {
        if (!InputWithinAQuarterSecond()) continue;
        std::string document;
        if (ReadUIFrame(STDIN_FILENO, document)) ::_exit(7);
        if (document.find("<InitializationInfo>") != std::string::npos)
            SendLog("Swamping user interface initialised");
    }
    // Six frames of 2000 requests ask for more answers than may wait; at half the longest length
    // they are less than may wait to be taken, so they are all read.
    const std::string frame = ProgressRequests(2000, cMaxUIFrameLength / 2);
    for (int i = 0; i < 6; ++i)
        Send(frame);
    WaitForTheEnd();
}

// Once the agent initialised it and the file `go` exists, documents of the most elements a
// document may hold but one, sent until the agent lets go.
[[noreturn]] void Crowd(const std::string& go) {
    std::ofstream(go + ".pids", std::ios::binary | std::ios::app) << ::getpid() << "\n";
    SendReady();
    bool initialised = false;
    while (!initialised || ::access(go.c_str(), F_OK) != 0) {
        if (!InputWithinAQuarterSecond()) continue;
        std::string document;
        if (ReadUIFrame(STDIN_FILENO, document)) ::_exit(7);
        if (document.find("<InitializationInfo>") == std::string::npos) continue;
        initialised = true;
        SendLog("Crowding user interface initialised");
    }
    std::string crowded = "<UIToClient>";
    for (std::size_t i = 1; i < cMaxUIDocumentElements - 1; ++i)
        crowded += "<a/>";
    crowded += "</UIToClient>";
    for (;;)
        Send(crowded);
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = &Nothing;
    ::sigaction(SIGUSR1, &action, nullptr);

    // "record" may be followed by anything, which is recorded with the rest.
    std::string mode = argc > 1 ? argv[1] : "record";
    if (mode.rfind("record", 0) == 0) mode = "record";
    if (mode == "exit") return 3;
    if (mode == "garbage") {
        const char text[] = "garbage that is no frame\n";
        if (::write(STDOUT_FILENO, text, sizeof text - 1) < 0) return 8;
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        return 0;
    }
    if (mode.rfind("play:", 0) == 0) {
        std::ifstream in(mode.substr(5), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t put = ::write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
            if (put <= 0) return 8;
            at += static_cast<std::size_t>(put);
        }
        return 0;
    }
    if (mode.rfind("swamp:", 0) == 0) Swamp(mode.substr(6));
    if (mode.rfind("crowd:", 0) == 0) Crowd(mode.substr(6));
    if (mode == "mute") {
        SendReady();
        WaitForTheEnd();
    }
    if (mode == "deaf") {
        ::close(STDIN_FILENO);
        SendReady();
        Probe();
    }
    if (mode == "record") Send(Record(argc, argv));
    if (mode.rfind("writeto:", 0) == 0) {
        const std::string path = mode.substr(8);
        const std::string temporary = path + ".part";
        std::ofstream(temporary, std::ios::binary)
            << Record(argc, argv) << "pid:" << ::getpid() << "\n";
        // Whole or not at all, for a reader that waits for it.
        if (std::rename(temporary.c_str(), path.c_str()) != 0) return 9;
    }
    SendReady();
    if (mode.rfind("answer:", 0) == 0) Answer(mode.substr(7));
    Requests requests;
    if (mode.rfind("child:", 0) == 0) {
        requests.progressAfterStart = true;
        Answer(mode.substr(6), requests);
    }
    if (mode.rfind("childui:", 0) == 0) {
        requests.childWindowAfterStart = true;
        Answer(mode.substr(8), requests);
    }
    if (mode.rfind("wake:", 0) == 0) {
        requests.progressOnPowerSave = true;
        Answer(mode.substr(5), requests);
    }
    for (const std::string prefix : {"load:", "saveload:"}) {
        if (mode.rfind(prefix, 0) != 0) continue;
        const std::size_t split = mode.find(':', prefix.size());
        if (split == std::string::npos) return 10;
        const std::string page = mode.substr(prefix.size(), split - prefix.size());
        (prefix == "load:" ? requests.pageAfterStart : requests.pageOnPowerSave) = page;
        Answer(mode.substr(split + 1), requests);
    }
    for (const std::string prefix : {"flood:", "hoard:"}) {
        if (mode.rfind(prefix, 0) != 0) continue;
        const std::size_t split = mode.find(':', prefix.size());
        if (split == std::string::npos) return 10;
        if (First(mode.substr(prefix.size(), split - prefix.size()))) Overrun(prefix == "flood:");
        Answer(mode.substr(split + 1));
    }
    if (mode.rfind("window:", 0) == 0) {
        const std::size_t split = mode.find(':', 7);
        if (split == std::string::npos) return 10;
        requests.windowStateFile = mode.substr(7, split - 7);
        Answer(mode.substr(split + 1), requests);
    }
    if (mode.rfind("progress:", 0) == 0) {
        const std::size_t split = mode.find(':', 9);
        if (split == std::string::npos) return 10;
        requests.progressId = std::stoull(mode.substr(9, split - 9));
        Answer(mode.substr(split + 1), requests);
    }
    Echo();
}
