// The TCP connections of the system's socket tables (/proc/net/tcp and /proc/net/tcp6), as their
// lines give them: for tests that look at what a program holds open.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

struct TcpConnection {
    // Address and port in the tables' hexadecimal form ("0100007F:1F90"): each 32-bit word of an
    // address as the host reads it.
    std::string local;
    std::string remote;
    // "01" established, "08" waiting for the local close, ...
    std::string state;
    // The socket's inode, as a descriptor's link names it ("socket:[inode]").
    std::string inode;

    std::string LocalPort() const { return local.substr(local.find(':') + 1); }
    std::string RemotePort() const { return remote.substr(remote.find(':') + 1); }
    std::string RemoteAddress() const { return remote.substr(0, remote.find(':')); }
};

inline std::vector<TcpConnection> TcpConnections() {
    std::vector<TcpConnection> connections;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            TcpConnection connection;
            std::string slot, queues, timer, retransmits, uid, timeout;
            fields >> slot >> connection.local >> connection.remote >> connection.state >> queues >>
                timer >> retransmits >> uid >> timeout >> connection.inode;
            connections.push_back(std::move(connection));
        }
    }
    return connections;
}

} // namespace Testing
