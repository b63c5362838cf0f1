// SocketIPAddressList: the resolved socket addresses of a host, in order. The list owns its
// nodes and destroys them with itself.
#pragma once

#include "foundation/core/stacks/List.h"
#include "foundation/io/net/SocketIPAddressNode.h"

#include <cstdint>

class SocketIPAddressList : private List {
public:
    SocketIPAddressList() = default;
    ~SocketIPAddressList();

    // Appends a node for an AF_INET or AF_INET6 entry and returns 1; other families return 0.
    int AddNew(const addrinfo& result, std::uint16_t port, bool map);
    // Appends a node for a valid address and returns 1; an invalid one returns 0. Throws as the
    // node constructor does.
    int AddNew(const IPAddressUnified& address, std::uint16_t port, bool map);
    // Destroys every node.
    void RemoveAll();

    SocketIPAddressNode* FirstNode() const;
    using List::Count;
    using List::IsEmpty;
};
