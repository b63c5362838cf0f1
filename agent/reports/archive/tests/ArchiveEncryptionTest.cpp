// The encryption decision over setting, server and certificate, with its log and failure texts.
#include "agent/reports/archive/ArchiveEncryption.h"

#include "foundation/text/errors/ExceptionPL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls DecideArchiveEncryption with the certificate loader and the log writer passed in as
// lambdas, so neither a server nor a real certificate is involved. The table test records whether
// the loader ran, what was logged, and whether the call returned or threw, then compares all three
// with the row. The second test repeats calls on one ArchiveEncryptionNotices, the object that
// remembers which lines have been written, and counts the lines.
struct Case {
    const char* setting;
    bool serverAccepts;
    bool certificateLoads;
    // "yes", "no", or the failure text.
    std::string result;
    bool certificateAsked;
    std::vector<std::string> log;
};

TEST(ArchiveEncryption, OneTableOverSettingServerAndCertificate) {
    const Case cases[] = {
        {"required",
         false,
         true,
         "Not sending archive; encryption required and server is not compatible",
         false,
         {"Encryption: encryption required and server is not compatible; archive not sent"}},
        {"required", true, true, "yes", true, {"Encryption: archive transit is encrypted"}},
        {"required",
         true,
         false,
         "Not sending archive; encryption required and encryption certificate could not be loaded",
         true,
         {"Encryption: encryption required and no certificate; archive not sent"}},
        {"optional", true, true, "yes", true, {"Encryption: archive transit is encrypted"}},
        {"optional",
         true,
         false,
         "no",
         true,
         {"Encryption: optional encryption with no certificate; archive transit in the clear"}},
        {"optional", false, true, "no", false, {}},
        {"", true, true, "no", false, {}},
        {"Required", true, true, "no", false, {}},
    };
    for (const auto& c : cases) {
        // New for each row: two rows expect the same "archive transit is encrypted" line, and with
        // a shared object the second would log nothing.
        ArchiveEncryptionNotices notices;
        std::vector<std::string> log;
        bool asked = false;
        const auto load = [&] {
            // Shows that the loader is called only when its answer matters: a server that is not
            // compatible settles the matter before any certificate is loaded.
            asked = true;
            return c.certificateLoads;
        };
        const auto write = [&](std::string_view line) { log.emplace_back(line); };
        std::string result;
        try {
            result = DecideArchiveEncryption(c.setting, c.serverAccepts, load, write, notices)
                         ? "yes"
                         : "no";
        } catch (const ExceptionPL& failure) {
            // The failure text goes into the same variable as "yes" and "no", so one comparison
            // also tells a throw from a normal return.
            result = failure.what();
        }
        const std::string label = std::string(c.setting) + (c.serverAccepts ? " server" : "") +
                                  (c.certificateLoads ? " certificate" : "");
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(asked, c.certificateAsked) << label;
        EXPECT_EQ(log, c.log) << label;
    }
}

TEST(ArchiveEncryption, NoticesAreWrittenOncePerProcess) {
    ArchiveEncryptionNotices notices;
    std::vector<std::string> log;
    const auto write = [&](std::string_view line) { log.emplace_back(line); };
    // Two outcomes alternate over four calls. The first round writes one line for each outcome and
    // the second round adds none, hence 2 and not 4.
    for (int i = 0; i < 2; ++i) {
        DecideArchiveEncryption(
            "optional", true, [] { return true; }, write, notices);
        DecideArchiveEncryption(
            "optional", true, [] { return false; }, write, notices);
    }
    EXPECT_EQ(log.size(), 2u);
}

} // namespace
