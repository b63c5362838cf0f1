// The agent's HTTPS server for peer agents, built as its worker step builds it (the agent's
// default limits: 50 downloads at once, TLS 1.2 only, keep-alive, client certificates asked
// for), beside nginx (a benchmark-only peer: bench/peer-packages.txt) set up to do the same work:
// one worker, TLS 1.2, the same cipher list and ffdhe3072 group, client certificates verified,
// no access log. Each server is a process started afresh, pinned to one processor; the peers run
// on the others, over `Testing::PeerClient` with the test CA's "peer" certificate. Measured: a
// 100 MB file on one and on five connections (MB/s), and a 1 KiB file on 20 kept-alive
// connections (requests/s and the 99th percentile of a request's time), alone and beside 1,000
// connections that stay open and ask nothing (the watch over many sockets). "ratio" is ours over
// nginx: 1 is as fast, above 1 faster. Two in-process cases have no peer: the readiness wait alone
// by the number of idle sockets, and the server's own work of one pass over connections that have
// not finished asking, far below its connection cap and at it.
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/webserver/client/ClientHttpServer.h"
#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/core/HTTPPlugInRegistry.h"
#include "agent/webserver/core/HTTPServer.h"
#include "agent/webserver/net/EpollReadiness.h"
#include "agent/webserver/net/ServerSocket.h"
#include "agent/webserver/net/SocketSet.h"
#include "bench/ToolComparison.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/threads/Mutex.h"
#include "testing/PeerClient.h"
#include "testing/TestCertificateAuthority.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t cLargeBytes = 100 * 1000 * 1000;
constexpr std::size_t cSmallBytes = 1024;
constexpr int cSmallConnections = 20;
constexpr int cRequestsPerSmallConnection = 500;
constexpr int cIdleConnections = 1000;

const char* const cNginx = "/usr/sbin/nginx";

// A port nothing listens on now.
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The processors this process may use: the last serves, the others run the peers.
struct Processors {
    int server = -1;
    cpu_set_t peers{};
};

Processors SplitProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    Processors split;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) split.server = cpu;
    split.peers = allowed;
    if (CPU_COUNT(&allowed) > 1) CPU_CLR(split.server, &split.peers);
    return split;
}

void PinThisThread(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ::sched_setaffinity(0, sizeof one, &one);
}

// The documents both servers serve, the masthead that admits the test CA's peers, and nginx's
// configuration, in one folder for the whole run.
class Site {
public:
    Site() : folder_("zel-peer-server-bench") {
        root_ = folder_.Path() + "/root";
        std::filesystem::create_directories(root_);
        std::string large(cLargeBytes, '\0');
        for (std::size_t i = 0; i < large.size(); ++i)
            large[i] = char((i * 2654435761u) >> 13);
        Write(root_ + "/Large1.bin", large);
        Write(root_ + "/Small1.bin", std::string(cSmallBytes, 's'));
        masthead_ = SignMasthead();
    }
    const std::string& Root() const { return root_; }
    const std::string& Masthead() const { return masthead_; }
    const std::string& Folder() const { return folder_.Path(); }
    bool Ready() const { return !masthead_.empty(); }

private:
    // An action-site masthead signed by the test CA's owner, carrying the registrar, as the
    // deployment signs one.
    std::string SignMasthead() {
        const std::string entity =
            "Content-Type: multipart/related; type=\"application/x-Dravin-Site-Masthead\"; "
            "boundary=\"PARTS\"\n"
            "x-dravin-site-gather-url: "
            "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite\n"
            "x-dravin-site-name: actionsite\n"
            "organization: ZEL Test Organization\n\n"
            "--PARTS\nContent-Type: text/plain\n\nThe description.\n--PARTS--\n";
        const std::string input = folder_.Path() + "/masthead.entity";
        const std::string output = folder_.Path() + "/actionsite.azqm";
        Write(input, entity);
        const std::string command = std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" +
                                    input + "' -signer '" + Testing::TestCAFile("owner", ".pem") +
                                    "' -inkey '" + Testing::TestCAFile("owner", ".key") +
                                    "' -certfile '" + Testing::TestCAFile("registrar", ".pem") +
                                    "' -out '" + output + "'";
        return std::system(command.c_str()) == 0 ? output : std::string();
    }

    benchtools::BenchFolder folder_;
    std::string root_;
    std::string masthead_;
};

Site& TheSite() {
    static Site site;
    return site;
}

// The server's lines go nowhere, as in an agent whose debug log is off.
struct QuietLogger : HTTPServerLogger {
    void Critical(const UStringRef<UTF8>&) override {}
    void Debug(const UStringRef<UTF8>&) override {}
    void AuditSSL(const UStringRef<UTF8>&) override {}
};

// The argument that makes this program the agent's server (below, `ServeAsAgent`), and the
// descriptor on which that process reports why it could not serve.
const char* const cServeArgument = "--serve-as-agent";
constexpr int cFailureDescriptor = 3;

// The agent's server, built as the worker step builds it, pinned to `cpu`, until it is killed:
// the body of the process that `OurServer` starts.
int ServeAsAgent(std::uint16_t port, const std::string& root, const std::string& masthead,
                 int cpu) {
    PinThisThread(cpu);
    ::signal(SIGPIPE, SIG_IGN);
    if (!IsOpenSSLInitialized()) {
        AutoMutexAquisition held(CryptoInitialisationState::The().SetUpMutex());
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    }
    QuietLogger logger;
    ScopedHTTPServerLogger installed(logger);
    HTTPServerConfiguration configuration;
    configuration.SetDefaults();
    // What the agent's option loader gives with the default options.
    configuration.enabled = true;
    configuration.maxActiveFileDownloads = 50;
    configuration.maxConnections = std::max<std::uint32_t>(2048, 50 * 2);
    configuration.tls12Only = true;
    configuration.useTLS = false;
    configuration.allowPlainHTTP = false;
    configuration.useKeepAlive = true;
    configuration.throttleKBPS = 0;
    configuration.port = port;
    configuration.documentRoot = FileLocation(StdToUTF8Ref(root));
    const HTTPPlugInRegistry registry;
    UnixPlatform::Event stop;
    std::string failure;
    try {
        ClientHttpServer server(FileLocation(StdToUTF8Ref(masthead)), configuration, registry,
                                stop);
        server.SetSSLContext(MakeSharedSslContext(
            FileLocation(StdToUTF8Ref(Testing::TestCAFile("peer-chain", ".pem"))),
            FileLocation(StdToUTF8Ref(Testing::TestCAFile("peer", ".key"))), true, true));
        server.Run();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unknown error";
    }
    if (!failure.empty() && ::write(cFailureDescriptor, failure.data(), failure.size()) < 0)
        return 2;
    return 1;
}

// The path of this program, so that the server's process carries its name.
std::string ThisProgram() {
    std::error_code failed;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string("/proc/self/exe") : path.string();
}

// The agent's server in a process of its own, started from this program afresh rather than
// forked from it: a forked server would share this process's memory, and the peers' threads
// would then copy each page they write to, and stop the other processors to flush it, during
// the first turn after the start, which is the agent's (nginx, which is started afresh too,
// pays nothing of the kind).
class OurServer {
public:
    OurServer(const Site& site, int cpu) : port_(FreePort()) {
        ::signal(SIGPIPE, SIG_IGN);
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            failure_ = "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], cFailureDescriptor);
        std::vector<std::string> arguments = {ThisProgram(), cServeArgument,  std::to_string(port_),
                                              site.Root(),   site.Masthead(), std::to_string(cpu)};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (pid_ < 0) {
            ::close(pipeEnds[0]);
            failure_ = "no process";
            return;
        }
        // Listening once a peer completes a handshake; a failure comes down the pipe.
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end && !running_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                char text[512];
                const ssize_t got = ::read(pipeEnds[0], text, sizeof text);
                failure_ = got > 0 ? std::string(text, std::size_t(got)) : "it ended";
                break;
            }
            Testing::PeerClientOptions options;
            options.role = "peer";
            options.timeout = std::chrono::milliseconds(1000);
            try {
                running_ = Testing::PeerClient(port_, options).Connected();
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        ::close(pipeEnds[0]);
        if (!running_ && failure_.empty()) failure_ = "no handshake";
    }
    ~OurServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool Running() const { return running_; }
    const std::string& Failure() const { return failure_; }
    std::uint16_t Port() const { return port_; }

private:
    std::uint16_t port_;
    std::string failure_;
    pid_t pid_ = -1;
    bool running_ = false;
};

// nginx in the foreground, one process pinned to `cpu`, ended by its process id.
class NginxServer {
public:
    NginxServer(const Site& site, int cpu) : port_(FreePort()) {
        if (::access(cNginx, X_OK) != 0) return;
        const std::string folder = site.Folder() + "/nginx";
        std::filesystem::create_directories(folder + "/temp");
        const std::string group = folder + "/ffdhe3072.pem";
        const std::string trusted = folder + "/trusted.pem";
        std::string anchors;
        for (const char* role : {"client-ca", "owner", "registrar", "root"})
            anchors += Testing::ReadTestCAFile(std::string(role) + ".pem");
        Write(trusted, anchors);
        const std::string makeGroup = std::string(ZEL_OPENSSL) +
                                      " genpkey -genparam -algorithm DH -pkeyopt group:ffdhe3072 "
                                      "-out '" +
                                      group + "' 2>/dev/null";
        if (std::system(makeGroup.c_str()) != 0) return;
        const std::string temp = folder + "/temp";
        const std::string configuration =
            "worker_processes 1;\nmaster_process off;\ndaemon off;\nuser root;\n"
            "pid " +
            folder + "/nginx.pid;\nerror_log " + folder +
            "/error.log error;\n"
            "events { worker_connections 4096; }\n"
            "http {\n"
            "  access_log off;\n"
            "  keepalive_requests 1000000;\n"
            "  client_body_temp_path " +
            temp + ";\n  proxy_temp_path " + temp +
            ";\n"
            "  fastcgi_temp_path " +
            temp + ";\n  uwsgi_temp_path " + temp +
            ";\n"
            "  scgi_temp_path " +
            temp +
            ";\n"
            "  server {\n"
            "    listen 127.0.0.1:" +
            std::to_string(port_) +
            " ssl;\n"
            "    root " +
            site.Root() +
            ";\n"
            "    ssl_certificate " +
            Testing::TestCAFile("peer-chain", ".pem") +
            ";\n"
            "    ssl_certificate_key " +
            Testing::TestCAFile("peer", ".key") +
            ";\n"
            "    ssl_protocols TLSv1.2;\n"
            "    ssl_ciphers HIGH+aRSA;\n"
            "    ssl_dhparam " +
            group +
            ";\n"
            "    ssl_verify_client on;\n"
            "    ssl_verify_depth 5;\n"
            "    ssl_client_certificate " +
            trusted +
            ";\n"
            "  }\n"
            "}\n";
        const std::string file = folder + "/nginx.conf";
        Write(file, configuration);
        const std::string cpuText = std::to_string(cpu);
        std::vector<std::string> arguments = {"/usr/bin/taskset", "-c", cpuText, cNginx, "-p",
                                              folder + "/",       "-c", file};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            return;
        }
        // Listening once a peer completes a handshake.
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end && !running_) {
            Testing::PeerClientOptions options;
            options.role = "peer";
            options.timeout = std::chrono::milliseconds(1000);
            try {
                running_ = Testing::PeerClient(port_, options).Connected();
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    ~NginxServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGQUIT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool Installed() const { return ::access(cNginx, X_OK) == 0; }
    bool Running() const { return running_; }
    std::uint16_t Port() const { return port_; }

private:
    std::uint16_t port_;
    pid_t pid_ = -1;
    bool running_ = false;
};

struct Figures {
    double seconds = 0;
    std::size_t bytes = 0;
    std::size_t requests = 0;
    std::vector<double> latencies;
    bool failed = false;
};

// `connections` peers, each connected first, then all asking at once for `requests` copies of
// `path` on their kept-alive connection; the time runs from the first request to the last byte.
Figures Drive(std::uint16_t port, const cpu_set_t& peers, int connections, int requests,
              const std::string& path, std::size_t expected) {
    Testing::PeerClientOptions options;
    options.role = "peer";
    options.hashBody = false;
    options.timeout = std::chrono::milliseconds(120000);
    std::vector<std::unique_ptr<Testing::PeerClient>> clients;
    for (int i = 0; i < connections; ++i) {
        clients.push_back(std::make_unique<Testing::PeerClient>(port, options));
        if (!clients.back()->Connected()) return Figures{0, 0, 0, {}, true};
    }
    std::vector<Figures> each(static_cast<std::size_t>(connections), Figures{});
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i)
        threads.emplace_back([&, i] {
            ::sched_setaffinity(0, sizeof peers, &peers);
            Figures& mine = each[std::size_t(i)];
            mine.latencies.reserve(std::size_t(requests));
            ++ready;
            while (!go)
                std::this_thread::yield();
            for (int r = 0; r < requests; ++r) {
                const auto start = Clock::now();
                const Testing::PeerResponse response = clients[std::size_t(i)]->Get(path);
                mine.latencies.push_back(benchtools::Seconds(Clock::now() - start));
                if (response.statusLine != "HTTP/1.1 200 OK" || response.body.size() != expected) {
                    mine.failed = true;
                    return;
                }
                mine.bytes += response.body.size();
                ++mine.requests;
            }
        });
    while (ready < connections)
        std::this_thread::yield();
    const auto start = Clock::now();
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    Figures total;
    total.seconds = benchtools::Seconds(Clock::now() - start);
    for (Figures& figures : each) {
        total.bytes += figures.bytes;
        total.requests += figures.requests;
        total.failed = total.failed || figures.failed;
        total.latencies.insert(total.latencies.end(), figures.latencies.begin(),
                               figures.latencies.end());
    }
    return total;
}

double Percentile99(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// `count` connections with their handshakes done, held open without a request; empty when one
// failed. They come from many loopback addresses, 25 from each: the agent's server lets one
// address hold no more connections than it sends files at once.
std::vector<std::unique_ptr<Testing::PeerClient>> IdleConnections(std::uint16_t port, int count) {
    Testing::PeerClientOptions options;
    options.role = "peer";
    options.timeout = std::chrono::milliseconds(20000);
    std::vector<std::unique_ptr<Testing::PeerClient>> idle;
    for (int i = 0; i < count; ++i) {
        options.sourceAddress = "127.0.1." + std::to_string(1 + i / 25);
        idle.push_back(std::make_unique<Testing::PeerClient>(port, options));
        if (!idle.back()->Connected()) return {};
    }
    return idle;
}

// Runs the same load against our server and nginx in each iteration, and reports both and the
// ratio; `large` picks the 100 MB file (MB/s), else the 1 KiB one (requests/s and p99), with
// `idle` further connections open on each server all the while.
void Compare(benchmark::State& state, bool large, int idle = 0) {
    Site& site = TheSite();
    if (!site.Ready()) {
        state.SkipWithError("the masthead could not be signed");
        return;
    }
    const Processors processors = SplitProcessors();
    OurServer ours(site, processors.server);
    NginxServer nginx(site, processors.server);
    if (!ours.Running()) {
        state.SkipWithError(("the agent's server did not start: " + ours.Failure()).c_str());
        return;
    }
    if (!nginx.Installed()) {
        state.SkipWithError("nginx is not installed (see bench/peer-packages.txt): no peer to "
                            "compare with");
        return;
    }
    if (!nginx.Running()) {
        state.SkipWithError("nginx did not start");
        return;
    }
    const int connections = int(state.range(0));
    const int requests = large ? 1 : cRequestsPerSmallConnection;
    const std::string path = large ? "/Large1.bin" : "/Small1.bin";
    const std::size_t expected = large ? cLargeBytes : cSmallBytes;
    const auto ourIdle = IdleConnections(ours.Port(), idle);
    const auto theirIdle = IdleConnections(nginx.Port(), idle);
    if (int(ourIdle.size()) != idle || int(theirIdle.size()) != idle) {
        state.SkipWithError("an idle connection could not be opened");
        return;
    }
    Figures ourTotal, theirTotal;
    for (auto _ : state) {
        const Figures a =
            Drive(ours.Port(), processors.peers, connections, requests, path, expected);
        const Figures b =
            Drive(nginx.Port(), processors.peers, connections, requests, path, expected);
        if (a.failed || b.failed) {
            state.SkipWithError(a.failed ? "a request to the agent's server failed"
                                         : "a request to nginx failed");
            return;
        }
        state.SetIterationTime(a.seconds);
        for (auto [from, to] : {std::pair{&a, &ourTotal}, std::pair{&b, &theirTotal}}) {
            to->seconds += from->seconds;
            to->bytes += from->bytes;
            to->requests += from->requests;
            to->latencies.insert(to->latencies.end(), from->latencies.begin(),
                                 from->latencies.end());
        }
    }
    if (large) {
        const double oursRate = double(ourTotal.bytes) / 1e6 / ourTotal.seconds;
        const double theirRate = double(theirTotal.bytes) / 1e6 / theirTotal.seconds;
        state.counters["ours_MBps"] = oursRate;
        state.counters["nginx_MBps"] = theirRate;
        state.counters["ratio"] = oursRate / theirRate;
    } else {
        const double oursRate = double(ourTotal.requests) / ourTotal.seconds;
        const double theirRate = double(theirTotal.requests) / theirTotal.seconds;
        state.counters["ours_rps"] = oursRate;
        state.counters["nginx_rps"] = theirRate;
        state.counters["ratio"] = oursRate / theirRate;
        state.counters["ours_p99_ms"] = Percentile99(ourTotal.latencies) * 1e3;
        state.counters["nginx_p99_ms"] = Percentile99(theirTotal.latencies) * 1e3;
    }
}

void LargeFile(benchmark::State& state) {
    Compare(state, true);
}
BENCHMARK(LargeFile)->Arg(1)->Arg(5)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void SmallFiles(benchmark::State& state) {
    Compare(state, false);
}
BENCHMARK(SmallFiles)
    ->Arg(cSmallConnections)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One pass of the server loop's readiness wait alone, in-process: 20 busy connections whose
// interest turns between reading and writing every pass, as each carries a request and then its
// response, beside `idle` connections that are only watched for reading. Each iteration builds
// the pass's set and waits with no time-out; range(1) picks a plain poll (0, the peer here), the
// long-lived epoll instance for every pass (1), or the server's own choice by the size of the
// pass (2). Where the first two cross shows when the interest list pays for its changes.
void ReadinessPass(benchmark::State& state) {
    const int idle = int(state.range(0));
    const bool throughEpoll = state.range(1) != 0;
    std::vector<std::array<int, 2>> pairs(std::size_t(idle + cSmallConnections));
    for (auto& pair : pairs)
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()) != 0) {
            state.SkipWithError("no socket pair");
            return;
        }
    EpollReadiness readiness = state.range(1) == 1 ? EpollReadiness(0, 0) : EpollReadiness();
    bool writing = false;
    for (auto _ : state) {
        SocketSet set = throughEpoll ? SocketSet(readiness) : SocketSet();
        for (int i = 0; i < cSmallConnections; ++i) {
            const int descriptor = pairs[std::size_t(i)][0];
            if (writing)
                set.AddWriteSocket(descriptor);
            else
                set.AddReadSocket(descriptor);
        }
        for (std::size_t i = cSmallConnections; i < pairs.size(); ++i)
            set.AddReadSocket(pairs[i][0]);
        set.Select(TimeInterval(0));
        benchmark::DoNotOptimize(set.ReadyForWrite(pairs[0][0]));
        writing = !writing;
    }
    for (auto& pair : pairs) {
        ::close(pair[0]);
        ::close(pair[1]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadinessPass)->ArgsProduct({{0, 100, 200, 1000, 4000}, {0, 1, 2}});

// The server's own share of a pass, in-process over plain connections: `held` connections that
// each sent the start of a request line and then nothing (as peers that are slow to ask), so that
// every pass walks them all, with nothing ready; range(1) 1 puts the server at its connection cap
// (maxConnections = held), where each pass also decides whether a held connection may make room
// for a new one, and 0 leaves it far below (the agent's 2048). The readiness wait is a poll with
// no time-out; the time is per pass.
class PassServer : public HTTPServer {
public:
    using HTTPServer::HTTPServer;
    void Pass() {
        SocketSet set(m_readiness);
        AddSocketsForSelect(set);
        set.Select(TimeInterval(0));
        PumpSockets(set);
    }

protected:
    RequestAllowedErrorCode AllowRequest(const std::shared_ptr<HTTPRequestParameters>&,
                                         HTTPPlugIn*) override {
        return RequestAllowed;
    }
};

void ServerPass(benchmark::State& state) {
    const int held = int(state.range(0));
    QuietLogger logger;
    ScopedHTTPServerLogger installed(logger);
    HTTPServerConfiguration configuration;
    configuration.SetDefaults();
    configuration.port = 0;
    configuration.maxActiveFileDownloads = 0;
    configuration.maxConnections = state.range(1) != 0 ? std::uint32_t(held) : 2048;
    configuration.readTimeout = TimeInterval::Second() * 3600;
    configuration.documentRoot = FileLocation(StdToUTF8Ref(TheSite().Root()));
    ServerSockets listeners;
    listeners.push_back(
        std::make_unique<ServerSocket>(IPAddressUnified(127, 0, 0, 1), configuration));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listeners.back()->Descriptor(), reinterpret_cast<sockaddr*>(&bound), &length);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = bound.ss_family == AF_INET6
                           ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                           : reinterpret_cast<const sockaddr_in&>(bound).sin_port;
    const HTTPPlugInRegistry registry;
    UnixPlatform::Event stop;
    PassServer server(configuration, registry, stop, &listeners);
    std::vector<int> clients;
    for (int i = 0; i < held; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::send(fd, "GET /", 5, MSG_NOSIGNAL) != 5) {
            state.SkipWithError("a connection could not be opened");
            return;
        }
        clients.push_back(fd);
        server.Pass();
    }
    for (int i = 0; i < 100 && server.TotalConnectionCount() < unsigned(held); ++i)
        server.Pass();
    if (server.TotalConnectionCount() != unsigned(held)) {
        state.SkipWithError("the server did not take every connection");
        return;
    }
    for (auto _ : state)
        server.Pass();
    state.counters["held"] = double(server.TotalConnectionCount());
    for (const int fd : clients)
        ::close(fd);
}
BENCHMARK(ServerPass)->ArgsProduct({{20, 1000}, {0, 1}})->Unit(benchmark::kMicrosecond);

void SmallFilesBesideIdle(benchmark::State& state) {
    Compare(state, false, cIdleConnections);
}
BENCHMARK(SmallFilesBesideIdle)
    ->Arg(cSmallConnections)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == cServeArgument)
        return ServeAsAgent(std::uint16_t(std::stoi(argv[2])), argv[3], argv[4],
                            std::stoi(argv[5]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
