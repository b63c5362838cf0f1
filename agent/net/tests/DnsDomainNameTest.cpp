// The host's DNS name: agreement with the resolver, and the refusals that leave the result alone.
#include "agent/net/DnsDomainName.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

char* Allocate(unsigned long size) {
    return static_cast<char*>(std::malloc(size));
}
char* AllocateNothing(unsigned long) {
    return nullptr;
}

TEST(GetDnsDomainName, AnswersTheResolversOfficialName) {
    char host[1024] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const hostent* entry = gethostbyname(host);
    char* name = nullptr;
    const bool answered = GetDnsDomainName(&name, &Allocate, false);
    if (entry == nullptr || entry->h_name == nullptr) {
        EXPECT_FALSE(answered);
        return;
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(std::string(name), std::string(entry->h_name));
    std::free(name);
}

TEST(GetDnsDomainName, RefusesWithoutPlaceOrMemoryAndLeavesTheResult) {
    char sentinel = 'x';
    char* name = &sentinel;
    EXPECT_FALSE(GetDnsDomainName(nullptr, &Allocate, false));
    EXPECT_FALSE(GetDnsDomainName(&name, nullptr, false));
    EXPECT_FALSE(GetDnsDomainName(&name, &AllocateNothing, false));
    EXPECT_EQ(name, &sentinel);
}

} // namespace
