// Reading the host name into at most 1023 bytes and converting it to UTF-8.
#include "foundation/io/platformhelpers/ComputerName.h"

#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <unistd.h>

#include <array>

namespace {

int SystemHostName(char* buffer, std::size_t size) {
    return ::gethostname(buffer, size);
}

} // namespace

ComputerName::ComputerName() : ComputerName(&SystemHostName) {}

ComputerName::ComputerName(HostNameReader reader) {
    std::array<char, 1024> buffer{};
    if (reader(buffer.data(), buffer.size() - 1) != 0) return;
    // A name that filled the buffer may come without its NUL.
    buffer.back() = '\0';
    try {
        name_ = UnixPlatform::ToUTF8(EncodingCast<UStringRef<Local8Bit>>(buffer.data())).Ref();
    } catch (const std::exception&) {
        // A name the locale cannot decode is no name.
    }
}
