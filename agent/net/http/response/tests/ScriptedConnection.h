// A connection for answer-reading tests: it hands out the given blocks one per read, exactly as
// cut, then reports the end of the stream. It stands in for the TLS connection, so the readers
// run with use-TLS set and no socket.
#pragma once

#include "agent/net/relayio/SocketReaderWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

class ScriptedConnection : public TlsConnection {
public:
    explicit ScriptedConnection(std::vector<std::string> blocks) : blocks_(std::move(blocks)) {}

    // Cuts `text` at the given offsets (ascending), and further into pieces of at most `limit`
    // bytes so that every piece fits one read.
    static std::vector<std::string> Cut(const std::string& text, std::vector<std::size_t> at,
                                        std::size_t limit = 4000) {
        std::vector<std::string> blocks;
        std::size_t from = 0;
        at.push_back(text.size());
        for (const std::size_t to : at) {
            for (; from < to; from += std::min(limit, to - from))
                blocks.push_back(text.substr(from, std::min(limit, to - from)));
        }
        return blocks;
    }

    int Read(char* buffer, int size) override {
        ++reads;
        if (next_ >= blocks_.size()) return 0;
        const std::string& block = blocks_[next_++];
        if (block.size() > static_cast<std::size_t>(size)) return -1;
        std::memcpy(buffer, block.data(), block.size());
        return static_cast<int>(block.size());
    }
    int Write(const char*, int length) override { return length; }
    // Nothing is held back: every block is handed out by a read of its own.
    int Pending() const override { return 0; }

    // Blocks not read yet.
    std::size_t Unread() const { return blocks_.size() - next_; }

    int reads = 0;

private:
    std::vector<std::string> blocks_;
    std::size_t next_ = 0;
};
