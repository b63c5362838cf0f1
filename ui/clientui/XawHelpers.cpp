// The hidden window's show request and the word characters of the text widgets.
#include "ui/clientui/XawHelpers.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

bool IsShowActionRequestMessage(const char* data, std::size_t size) {
    return data != nullptr && size >= 4 && std::memcmp(data, "open", 4) == 0;
}

int IsWordCharacter(wchar_t character) {
    char bytes[MB_LEN_MAX] = {};
    if (std::wctomb(bytes, character) < 1) return 0;
    const auto first = static_cast<unsigned char>(bytes[0]);
    return std::isupper(first) || std::islower(first) || std::isdigit(first);
}
