// A crypto error queue that tests fill by hand, and a scope that installs a queue as the
// process's current one.
#pragma once

#include "foundation/io/errorfamily/CryptoErrorQueue.h"

#include <cstdint>
#include <deque>
#include <string>

namespace ErrorFamilyTest {

class FakeCryptoErrorQueue : public CryptoErrorQueue {
public:
    bool IsAvailable() override { return true; }
    std::uint32_t PeekError() override { return codes.empty() ? 0 : codes.front(); }
    std::uint32_t GetError() override {
        if (codes.empty()) return 0;
        const std::uint32_t code = codes.front();
        codes.pop_front();
        return code;
    }
    std::string ErrorString(std::uint32_t code) override {
        return "error:" + std::to_string(code) + ":fake";
    }

    std::deque<std::uint32_t> codes;
};

class ScopedCryptoErrorQueue {
public:
    explicit ScopedCryptoErrorQueue(CryptoErrorQueue& queue) { SetCryptoErrorQueue(&queue); }
    ~ScopedCryptoErrorQueue() { SetCryptoErrorQueue(nullptr); }
    ScopedCryptoErrorQueue(const ScopedCryptoErrorQueue&) = delete;
    ScopedCryptoErrorQueue& operator=(const ScopedCryptoErrorQueue&) = delete;
};

} // namespace ErrorFamilyTest
