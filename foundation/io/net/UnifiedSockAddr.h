// UnifiedSockAddr: room for an IPv4 or an IPv6 socket address, readable through the generic
// header whichever of the two it holds (the family is the common first member of all three).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

union UnifiedSockAddr {
    sockaddr generic;
    sockaddr_in ipv4;
    sockaddr_in6 ipv6;
};
