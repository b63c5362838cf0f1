// The host selector's log: text gathered into one line of at most 1024 bytes (the rest is cut
// off silently) and written, when the line ends, as "RelaySelectLog: " and the line to a writer:
// the caller's, or else the process-wide one the agent installs at start-up (its verbose
// messages); with neither, lines are dropped.
#pragma once

#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class HostSelectorLog {
public:
    static constexpr std::size_t lineLimit = 1024;
    // Takes each finished line, prefix included.
    using Writer = std::function<void(std::string_view)>;

    // Without a writer, lines go to the process-wide writer of the moment.
    explicit HostSelectorLog(Writer writer = nullptr);

    // Installs the process-wide writer; set once at start-up, before relay selection runs.
    static void SetDefaultWriter(Writer writer);
    // Writes what is pending.
    ~HostSelectorLog();
    HostSelectorLog(const HostSelectorLog&) = delete;
    HostSelectorLog& operator=(const HostSelectorLog&) = delete;

    HostSelectorLog& operator<<(std::string_view text);
    HostSelectorLog& operator<<(const char* text) { return *this << std::string_view(text); }
    HostSelectorLog& operator<<(std::int64_t number);
    HostSelectorLog& operator<<(std::uint64_t number);
    HostSelectorLog& operator<<(int number) { return *this << std::int64_t{number}; }
    HostSelectorLog& operator<<(unsigned number) { return *this << std::uint64_t{number}; }
    // The address's standard text, zeros compressed, without its zone.
    HostSelectorLog& operator<<(const IPAddressUnified& address);
    // Ends the line: a non-empty line goes to the writer.
    void End();

private:
    Writer writer_;
    std::string line_;
};
