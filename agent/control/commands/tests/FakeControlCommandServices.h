// A double of the services around the pending commands: a clock the test moves, a listener queue,
// recorded log lines and calls, options from a map, and a settable address list.
#pragma once

#include "agent/control/commands/tests/ControlCommandServicesBase.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Replaces the services that ControlCommands calls, holding all inputs and all results in public
// members. A test sets the inputs, runs the object under test, then reads the counters and vectors
// that the overrides filled. Setters for options and globals write into the same maps the getters
// read, so a value written through the interface is seen by later reads. Nothing is reset between
// calls, so counters are totals over all objects that share one instance.
struct FakeControlCommandServices : ControlCommandServicesBase {
    // The clock starts 20000 days after the epoch, in October 2024, and stands still until the
    // test assigns a new value.
    Instant now = Instant::Jan_1_1970_GMT() + TimeInterval::Day() * 20000;
    std::deque<std::optional<ControlCommand>> queue;
    std::vector<UIListenConfigData> listenConfigs;
    std::vector<std::string> agentLog, debugLog, relaySelectLog;
    std::vector<std::uint64_t> downloadPings;
    std::vector<std::uint32_t> pollMessages, usedCommands;
    int connectionEvents = 0;
    int interfaceReads = 0;
    std::vector<IPAddressUnified> interfaceAddresses;
    bool actionSite = true;
    std::uint32_t actionVersion = 0, actionChecksum = 0;
    std::string actionUrl = "http://server.example:52311/cgi-bin/actionsite";
    // std::less<> lets find take a string_view directly; operator[] needs a std::string key, which
    // is why the setters build one.
    std::map<std::string, bool, std::less<>> booleans;
    std::map<std::string, std::uint32_t, std::less<>> numbers;
    std::map<std::string, std::string, std::less<>> globals;
    std::string wolNetInfo, seekList, baseHost, primaryHost, secondaryHost;
    bool automatic = true, localRelay = false;
    bool peerCacheMayAnswer = false;
    int polls = 0, gatherRetries = 0, forcedReports = 0, downloadTriggers = 0, relayEvents = 0;
    // Each boolean option write is appended here, whatever the option's name.
    std::vector<bool> connectedWrites;

    Instant Now() override { return now; }
    bool PeekPendingCtrlCommand() override { return !queue.empty(); }
    // The queue must not be empty, since front and pop_front on an empty deque are undefined;
    // PeekPendingCtrlCommand is the test for that. A queued nullopt counts as pending and is
    // consumed, but yields no command.
    std::optional<ControlCommand> ReadCommand() override {
        auto front = queue.front();
        queue.pop_front();
        return front;
    }
    void WriteToIOMan(const UIListenConfigData& config) override {
        listenConfigs.push_back(config);
    }
    // The list is built anew from interfaceAddresses at each call, with every address marked up,
    // so a test can change the addresses between two reads.
    InterfaceAddressList ReadInterfaces(int) override {
        ++interfaceReads;
        std::vector<InterfaceAddress> entries;
        for (const auto& address : interfaceAddresses)
            entries.emplace_back(InterfaceAddress::up, address, nullptr);
        return InterfaceAddressList(std::move(entries));
    }
    // Only the type is recorded; the other three numbers are dropped.
    void CommandPollNewMessageArrived(std::uint32_t type, std::uint32_t, std::uint32_t,
                                      std::uint32_t) override {
        pollMessages.push_back(type);
    }
    void PollForCommands(AuthenticationHandler*, bool) override { ++polls; }
    bool HasActionSite() override { return actionSite; }
    std::uint32_t ActionSiteVersion() override { return actionVersion; }
    std::uint32_t ActionSiteVersionChecksum() override { return actionChecksum; }
    std::string ActionSiteUrl() override { return actionUrl; }
    void TriggerNonTimerRetry() override { ++gatherRetries; }
    void ReceivedDownloadPing(std::uint64_t id) override { downloadPings.push_back(id); }
    void NonTimerTriggerPendingDownloads() override { ++downloadTriggers; }
    void ForceReport() override { ++forcedReports; }
    void SetRelaySelectorConnectionEvent() override { ++relayEvents; }
    void SetPeerCacheMayAnswer(bool value) override { peerCacheMayAnswer = value; }
    void AgentLog(std::string_view text) override { agentLog.emplace_back(text); }
    void DebugLog(std::string_view text) override { debugLog.emplace_back(text); }
    void RelaySelectLog(std::string_view text) override { relaySelectLog.emplace_back(text); }
    void NewCommandUsed(std::uint32_t type, std::uint32_t, std::uint32_t) override {
        usedCommands.push_back(type);
    }
    void ConnectionEventMessage() override { ++connectionEvents; }
    std::string GetWOLNetInfo() override { return wolNetInfo; }
    // The caller's default applies only to a name absent from the map: a stored false wins over a
    // default of true.
    bool BooleanOption(std::string_view name, bool byDefault) override {
        auto found = booleans.find(name);
        return found == booleans.end() ? byDefault : found->second;
    }
    std::uint32_t NumericOption(std::string_view name, std::uint32_t byDefault) override {
        auto found = numbers.find(name);
        return found == numbers.end() ? byDefault : found->second;
    }
    void SetOptionValueBoolean(std::string_view name, bool value) override {
        booleans[std::string(name)] = value;
        connectedWrites.push_back(value);
    }
    bool IsLocalRelayOrServer() override { return localRelay; }
    bool GetRelaySelectAutomatic() override { return automatic; }
    std::string BaseRelayHost() override { return baseHost; }
    std::string PrimaryDownloadRelayHost() override { return primaryHost; }
    std::string SecondaryDownloadRelayHost() override { return secondaryHost; }
    std::string GetAffiliationSeekList() override { return seekList; }
    // A name never set gives nullopt, while one set to an empty text gives that empty text, so the
    // two cases stay distinct.
    std::optional<std::string> GetGlobalOption(std::string_view name) override {
        auto found = globals.find(name);
        if (found == globals.end()) return std::nullopt;
        return found->second;
    }
    void SetGlobalOption(std::string_view name, std::string_view value) override {
        globals[std::string(name)] = std::string(value);
    }
};
