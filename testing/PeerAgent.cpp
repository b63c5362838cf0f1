// An agent of a peer network, run by the launcher in its namespace and private folders.
#include "testing/PeerAgent.h"

#include "testing/ChildProcess.h"
#include "testing/Fixtures.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace Testing {
namespace {

namespace fs = std::filesystem;

std::string Tail(const std::string& text, std::size_t size) {
    return text.size() > size ? text.substr(text.size() - size) : text;
}

} // namespace

std::string SettingsWith(std::string settings, const std::string& anchor,
                         const SettingPairs& pairs) {
    const std::size_t at = settings.find(anchor);
    if (at == std::string::npos) throw std::runtime_error("the settings lack " + anchor);
    std::string entries;
    for (const auto& [key, value] : pairs)
        entries += "{\"key\": \"" + key + "\", \"value\": \"" + value + "\"}, ";
    if (!entries.empty() && settings.compare(at + anchor.size(), 1, "]") == 0)
        entries.resize(entries.size() - 2);
    settings.insert(at + anchor.size(), entries);
    return settings;
}

void MakeInstalledFolders(const std::string& varOpt, const std::string& etcOpt,
                          const std::string& opt, const std::string& cryptoBuilds) {
    fs::create_directories(fs::path(varOpt) / "ZELClient");
    // The compliance interface's answers go here; the agent writes into it but never makes it.
    fs::create_directory(fs::path(varOpt) / "ZELClient/ResponseDir");
    fs::permissions(fs::path(varOpt) / "ZELClient/ResponseDir", fs::perms(0755));
    fs::create_directories(fs::path(etcOpt) / "ZELClient");
    std::ofstream(fs::path(varOpt) / "ZELClient/zelclient.config");
    const fs::path bin = fs::path(opt) / "ZELClient/bin";
    fs::create_directories(bin);
    std::ofstream(bin / "ZELClient") << "the installed program's place\n";
    for (const char* build : {"libZELcrypto.so", "libZELcryptoFIPS.so"})
        fs::create_symlink(fs::read_symlink(fs::path(cryptoBuilds) / build), bin / build);
}

PeerAgent::PeerAgent(PeerAgentPrograms programs, std::string network, std::string address,
                     std::string computerId)
    : programs_(std::move(programs)), network_(std::move(network)), address_(std::move(address)),
      computerId_(std::move(computerId)) {
    MakeInstalledFolders(varOpt_.Path(), etcOpt_.Path(), opt_.Path(), programs_.cryptoBuilds);
    output_ = work_.Child("output.txt");
}

PeerAgent::~PeerAgent() = default;

std::vector<std::string> PeerAgent::Command(const std::vector<std::string>& arguments,
                                            bool privateProcesses) const {
    std::vector<std::string> command = {programs_.launcher};
    if (privateProcesses) command.push_back("--private-processes");
    for (const std::string& part : {std::string("--netns"), network_, varOpt_.Path(),
                                    etcOpt_.Path(), opt_.Path(), programs_.client})
        command.push_back(part);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

void PeerAgent::Install(const std::string& masthead, const std::string& settingsFile,
                        const SettingPairs& more, const std::vector<std::string>& environment,
                        bool held, const std::string& listenPort) {
    fs::copy_file(masthead, etcOpt_.Child("ZELClient/actionsite.azqm"),
                  fs::copy_options::overwrite_existing);
    std::string settings =
        SettingsWith(ReadWholeFile(settingsFile), "\"client_settings\": [", more);
    if (held)
        settings = SettingsWith(std::move(settings), "\"global_settings\": [",
                                {{"ComputerId", computerId_}, {"ListenPort", listenPort}});
    const std::string file = work_.WriteFile("settings.json", settings);
    const int status = RunProgram(Command({"-setSettings", file}, true), environment, output_,
                                  std::chrono::seconds(120));
    if (DescribeWaitStatus(status) != "exit status 0")
        throw std::runtime_error("-setSettings of agent " + address_ + ": " +
                                 DescribeWaitStatus(status) + ": " + Output());
}

void PeerAgent::Start(const std::vector<std::string>& environment) {
    process_ = std::make_unique<ChildProcess>(Command({"-noservice"}), environment, output_);
}

std::string PeerAgent::Stop(std::chrono::seconds grace) {
    if (!process_) return "not running";
    const int status = process_->Stop(grace);
    process_.reset();
    return DescribeWaitStatus(status);
}

pid_t PeerAgent::Pid() const {
    return process_ ? process_->Pid() : -1;
}

std::size_t PeerAgent::ResidentBytes() const {
    if (!process_) return 0;
    std::ifstream status("/proc/" + std::to_string(process_->Pid()) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

std::string PeerAgent::Log() const {
    std::string text;
    const fs::path logs = fs::path(varOpt_.Path()) / "ZELClient/__ZELData/__Global/Logs";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(logs, error))
        if (entry.path().extension() == ".log") text += ReadFileIfThere(entry.path());
    return text;
}

std::string PeerAgent::DebugLog() const {
    return ReadFileIfThere(varOpt_.Child("ZELClient/debug.log"));
}

std::string PeerAgent::PeersLog() const {
    return ReadFileIfThere(varOpt_.Child("ZELClient/peers.log"));
}

std::string PeerAgent::Output() const {
    return ReadFileIfThere(output_);
}

std::string PeerAgent::LogTail() const {
    return "agent " + address_ + " log:\n" + Tail(Log(), 4000) + "\npeers log:\n" +
           Tail(PeersLog(), 4000) + "\ndebug log:\n" + Tail(DebugLog(), 3000) + "\noutput:\n" +
           Output();
}

bool PeerAgent::WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        if (Log().find("Client shutdown (") != std::string::npos) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return done();
}

bool PeerAgent::WaitForLog(const std::string& text, std::chrono::seconds timeout) const {
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, timeout);
}

std::string PeerAgent::GlobalData(const std::string& name) const {
    return varOpt_.Child("ZELClient/__ZELData/__Global/" + name);
}

std::string PeerAgent::TestFile(const std::string& name) const {
    return varOpt_.Child("ZELTest/" + name);
}

} // namespace Testing
