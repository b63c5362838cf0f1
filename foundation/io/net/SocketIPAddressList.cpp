// The owning list of resolved socket addresses.
#include "foundation/io/net/SocketIPAddressList.h"

#include <sys/socket.h>

#include <memory>

// Builds the list of resolved addresses from lookup entries or address values, and frees it again.
// Both AddNew forms filter their input and hand the rest to Append, so their 1 or 0 can be summed
// as a count of added nodes. RemoveAll deletes from the head until none is left, relying on each
// node to unlink itself.
SocketIPAddressList::~SocketIPAddressList() {
    RemoveAll();
}

namespace {

template <class Source>
int Append(List& list, const Source& source, std::uint16_t port, bool map) {
    // The constructor may throw on a bad zone; the list is then still untouched. The list becomes
    // the owner only after the node is linked.
    auto node = std::make_unique<SocketIPAddressNode>(source, port, map);
    list.Add(*node, AfterEnd{});
    node.release();
    return 1;
}

} // namespace

int SocketIPAddressList::AddNew(const addrinfo& result, std::uint16_t port, bool map) {
    if (result.ai_family != AF_INET && result.ai_family != AF_INET6) return 0;
    return Append(*this, result, port, map);
}

int SocketIPAddressList::AddNew(const IPAddressUnified& address, std::uint16_t port, bool map) {
    if (!address.IsValid()) return 0;
    return Append(*this, address, port, map);
}

void SocketIPAddressList::RemoveAll() {
    while (SocketIPAddressNode* node = FirstNode())
        delete node; // a linked node takes itself out of the list
}

SocketIPAddressNode* SocketIPAddressList::FirstNode() const {
    return static_cast<SocketIPAddressNode*>(First());
}
