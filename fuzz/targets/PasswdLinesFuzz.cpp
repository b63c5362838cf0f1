// Fuzz target: arbitrary bytes as the password file. Reading either fails with a parse or
// numeral error, or gives one account per line of seven fields.
#include "foundation/text/numerals/AsciiNumerals.h"
#include "fuzz/targets/FuzzSupport.h"
#include "relevance/inspectors/sessions/LocalUsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> copy(data, data + size);
    std::FILE* stream = ::fmemopen(copy.data(), copy.size(), "r");
    if (stream == nullptr) return 0;
    std::vector<LocalUser> users;
    try {
        ReadLocalUsers(stream, FileLocation(U8("/etc/passwd")), users);
        for (const LocalUser& user : users)
            Fuzz::Require(user.uid >= 0 && user.gid >= 0 && user.uid <= UINT32_MAX);
    } catch (const EtcPasswdParseError&) {
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {
    }
    std::fclose(stream);
    return 0;
}
