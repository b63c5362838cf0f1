// The host name: as the system gives it, empty when it cannot be read, and a name that fills the
// whole buffer.
#include "foundation/io/platformhelpers/ComputerName.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

std::string Text(const ComputerName& name) {
    return EncodingCast<std::string>(name.Ref());
}

TEST(ComputerName, IsTheSystemsHostName) {
    char expected[1024] = {};
    ASSERT_EQ(::gethostname(expected, sizeof expected - 1), 0);
    EXPECT_EQ(Text(ComputerName()), expected);
}

TEST(ComputerName, IsEmptyWhenTheNameCannotBeRead) {
    EXPECT_EQ(Text(ComputerName([](char* buffer, std::size_t size) {
                  std::memset(buffer, 'x', size);
                  return -1;
              })),
              "");
}

TEST(ComputerName, AFullBufferGivesAtMost1023Bytes) {
    const ComputerName name([](char* buffer, std::size_t size) {
        std::memset(buffer, 'h', size);
        return 0;
    });
    EXPECT_EQ(Text(name), std::string(1023, 'h'));
}

} // namespace
