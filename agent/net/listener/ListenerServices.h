// The services of higher layers that the UDP notification listener calls: the user-interface
// manager that takes its commands and log lines, and the persistent connection to the parent
// relay (with the peer download cache's multicast membership) that shares its socket list. The
// higher layers implement them.
#pragma once

#include "agent/settings/encodings/IOManLog.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One command for the control loop as the listener hands it over; the manager copies it field
// by field into its control command.
struct ListenerCommand {
    static constexpr std::size_t dataSize = 384;

    std::uint32_t type = 0;
    std::uint32_t argument1 = 0;
    std::uint32_t argument2 = 0;
    std::uint32_t sequence = 0;
    // UTF-8; "UDP" for the kinds without a text of their own.
    std::string text;
    // The first argument2 bytes are used, for the kinds that carry data.
    std::array<std::uint8_t, dataSize> data{};
    // Read from the persistent connection's stream rather than from a datagram, which anyone
    // may send.
    bool fromPersistentConnection = false;
};

// The user-interface manager as the listener reaches it.
class ListenerIOMan : public IOManLog {
public:
    // Takes the command over and routes it by its type.
    virtual void ITListenerCommand(ListenerCommand& command) = 0;
};

// The persistent connection and the peer cache. `sockets` is the listener's socket list; the
// connection adds its socket to it and takes it off again.
class ListenerConnectionServices {
public:
    virtual ~ListenerConnectionServices() = default;
    virtual void ResetPersistentConnection(std::vector<int>& sockets) = 0;
    virtual bool IsUDPListening() = 0;
    // A copy of the connection manager's UDP listener descriptor, or -1.
    virtual int CopyPersistentUDPListener() = 0;
    virtual void HandleConnection(std::vector<int>& sockets, ListenerIOMan& ioMan) = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsPersistentConnection(int fd) = 0;
    // Appends what the persistent connection `fd` holds now (read in 512-byte blocks): the count
    // appended; 0 when the stream has ended or failed; -1 when nothing is there yet. A plain
    // stream is read by ReadPlainPersistentConnection; a connection over TLS through its session.
    virtual int ReadPersistentConnection(int fd, std::vector<std::uint8_t>& bytes) = 0;
    // Closes the connection and takes its socket off `sockets`: status 3 when its stream ended,
    // 5 when the listener shuts down.
    virtual void ClosePersistentConnection(std::vector<int>& sockets, int status) = 0;
    virtual void CleanMulticastGroup(int fd) = 0;
    virtual void JoinMulticastGroupIfNeeded(int fd) = 0;
};

// ReadPersistentConnection of a connection read as a plain stream (one recv of at most 512
// bytes).
int ReadPlainPersistentConnection(int fd, std::vector<std::uint8_t>& bytes);
