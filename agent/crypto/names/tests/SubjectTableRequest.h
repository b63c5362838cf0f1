// Test support: whether a crypto set-up context's request for the table of equivalent subjects
// really makes the process's table. The check runs in a process of its own (a death test in the
// threadsafe style, which starts the test afresh), since a process makes its table only once:
//
//     GTEST_FLAG_SET(death_test_style, "threadsafe");
//     EXPECT_EXIT(ExitZeroWhenItMakesTheSubjectTable(context), ExitedWithCode(0), "");
#pragma once

#include "agent/crypto/CryptoSetUpContext.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <cstdlib>

// Asks `context` for the table while no certificate of it can be read: a context that makes the
// table fails with CreateX509Failed, and the process ends with 0; one that does not ends with 1.
inline void ExitZeroWhenItMakesTheSubjectTable(CryptoSetUpContext& context) {
    CryptoFunctions unreadable;
    unreadable.d2i_X509 = [](X509**, const unsigned char**, long) -> X509* { return nullptr; };
    unreadable.ERR_get_error = []() -> unsigned long { return 0; };
    const ScopedCryptoBinding binding(unreadable);
    try {
        context.InitializeEquivalentSubjectHolder();
    } catch (const CreateX509Failed&) {
        std::_Exit(0);
    }
    std::_Exit(1);
}
