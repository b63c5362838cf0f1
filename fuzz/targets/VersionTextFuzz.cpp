// Fuzz target: arbitrary bytes as version text, in the three forms the system reads: multi-part
// versions ("12,0,7"), dotted versions of up to four parts ("5.1.2.7") and free-form version
// strings compared in text order ("2.6.32-431.el6").
//
// A multi-part version never fails and its text reads back as the same version. A dotted version
// that is valid prints as text that reads back as the same valid version, and every version
// equals itself. The text order is a consistent order: a text equals itself, and the two halves of
// the input compare with opposite signs in the two directions.
#include "foundation/text/versions/LinuxCompareVersions.h"
#include "foundation/text/versions/ManyVersionText.h"
#include "foundation/text/versions/WinVersion.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

void CheckManyVersion(ConstData text) {
    const ManyVersion version = TextToManyVersion(text);
    const auto written = ManyVersionToText(version);
    Fuzz::Require(TextToManyVersion(ConstData(written)) == version);
}

void CheckWinVersion(const std::uint8_t* data, std::size_t size) {
    bool valid = false;
    const WinVersion version = ValidWinVersionFromString(data, size, valid);
    Fuzz::Require(version == version && version <= version && !(version < version));
    if (!valid) return;
    const std::string written = version.AsString();
    bool again = false;
    const WinVersion reread = ValidWinVersionFromString(
        reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), again);
    Fuzz::Require(again && reread.AsString() == written);
}

void CheckTextOrder(const std::string& text) {
    // NUL-terminated texts: the input up to its first zero byte, cut in two.
    const std::string whole = text.substr(0, text.find('\0'));
    const std::string a = whole.substr(0, whole.size() / 2);
    const std::string b = whole.substr(whole.size() / 2);
    Fuzz::Require(LinuxCompareVersions(whole.c_str(), whole.c_str()) == 0);
    Fuzz::Require(Sign(LinuxCompareVersions(a.c_str(), b.c_str())) ==
                  -Sign(LinuxCompareVersions(b.c_str(), a.c_str())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckManyVersion(ConstData(data, size));
    CheckWinVersion(data, size);
    CheckTextOrder(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
