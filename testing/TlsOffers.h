// TlsOffers: whether this process's TLS library, under the machine's TLS policy, offers what a test
// needs, so that a test whose subject is missing skips with the library's own answer instead of
// failing:
//
//     if (const std::string why = Testing::TlsOffers::Suites("DHE-RSA-AES256-GCM-SHA384");
//         !why.empty())
//         GTEST_SKIP() << why;
#pragma once

#include <string>

namespace Testing {

struct TlsOffers {
    // Every suite of the colon-separated list of suite names, on a TLS 1.2 client connection at
    // the library's security level. Empty when each is offered; else the library's refusal of the
    // list, or the names it leaves out.
    static std::string Suites(const std::string& names);
};

} // namespace Testing
