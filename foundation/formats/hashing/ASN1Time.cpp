// Reading the fixed forms of certificate times byte by byte.
#include "foundation/formats/hashing/ASN1Time.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <algorithm>

namespace {

constexpr std::uint32_t utcTimeLength = 13;
constexpr std::uint32_t generalizedTimeLength = 15;

int TwoDigits(const std::uint8_t* at) {
    return (at[0] - '0') * 10 + (at[1] - '0');
}

} // namespace

TimeObject ReadASN1_TIME(ConstData text) {
    const std::uint32_t length = text.Size();
    if (length != utcTimeLength && length != generalizedTimeLength) throw InvalidASN1_TIME();
    const std::uint8_t* bytes = text.Start();
    if (bytes[length - 1] != 'Z') throw InvalidASN1_TIME();
    if (!std::all_of(bytes, bytes + length - 1,
                     [](std::uint8_t c) { return c >= '0' && c <= '9'; }))
        throw InvalidASN1_TIME();
    const std::uint8_t* fields = bytes + length - utcTimeLength;
    int century = TwoDigits(bytes);
    if (length == utcTimeLength) century = fields[0] < '5' ? 20 : 19;
    const std::uint32_t year = static_cast<std::uint32_t>(century * 100 + TwoDigits(fields));
    const TimeObject time(DateRecord(static_cast<unsigned char>(TwoDigits(fields + 4)),
                                     static_cast<Month>(TwoDigits(fields + 2)), year),
                          TimeOfDay(static_cast<std::uint8_t>(TwoDigits(fields + 6)),
                                    static_cast<std::uint8_t>(TwoDigits(fields + 8)),
                                    static_cast<std::uint8_t>(TwoDigits(fields + 10))),
                          TimeZone());
    if (!time.Valid()) throw InvalidASN1_TIME();
    return time;
}

TimeObject ReadASN1_TIME(const ASN1_TIME* time) {
    if (time == nullptr) throw InvalidASN1_TIME();
    const CryptoFunctions& crypto = Crypto();
    // The library's accessor takes the value as modifiable; it is only read.
    ASN1_STRING* value = const_cast<ASN1_TIME*>(time);
    const unsigned char* data = crypto.ASN1_STRING_data(value);
    const int length = crypto.ASN1_STRING_length(value);
    if (data == nullptr || length < 0) throw InvalidASN1_TIME();
    return ReadASN1_TIME(ConstData(data, static_cast<std::uint32_t>(length)));
}
