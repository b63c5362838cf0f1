// Test support: a STREAMS transport that answers with recorded replies (or fails a call with an
// errno), and builders of MIB2 replies: sections, the IP group record and route entries.
#pragma once

#include "platform/mib2/UnixMIB2Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace mibtests {

using UnixPlatform::strbuf;

// One answer of getmsg: its result and bytes, or a failure with an errno.
struct Reply {
    int result = 0;
    std::vector<std::uint8_t> bytes;
    int error = 0;
};

// Each Getmsg call takes one entry from the front of `replies`, so a section needs two entries:
// its control part, then its data part.
class Recorded : public UnixPlatform::MIB2Transport {
public:
    std::deque<Reply> replies;
    int openError = 0;
    // Number of Putmsg calls that fail with EINTR before one succeeds; with 2, the third call
    // records its request.
    int putmsgInterruptions = 0;
    int closes = 0;

    int Open(const char*) override {
        if (openError != 0) {
            errno = openError;
            return -1;
        }
        return 7;
    }
    int Putmsg(int, const strbuf* control, const strbuf*, int) override {
        if (putmsgInterruptions-- > 0) {
            errno = EINTR;
            return -1;
        }
        // Copies 28 bytes without looking at the control length, so a request has to be at least
        // seven words long.
        std::uint32_t words[7];
        std::memcpy(words, control->buf, sizeof words);
        request.assign(words, words + 7);
        return 0;
    }
    int Getmsg(int, strbuf* control, strbuf* data, int*) override {
        if (replies.empty()) {
            errno = EIO;
            return -1;
        }
        // The entry is removed before its error is looked at, so a retry after EINTR gets the next
        // reply, not the same failure.
        Reply reply = replies.front();
        replies.pop_front();
        if (reply.error != 0) {
            errno = reply.error;
            return -1;
        }
        strbuf* target = control != nullptr ? control : data;
        // Bytes beyond the caller's buffer are dropped, not kept for a later call; the recorded
        // result is returned unchanged.
        const std::size_t n = std::min<std::size_t>(reply.bytes.size(), target->maxlen);
        if (n > 0) std::memcpy(target->buf, reply.bytes.data(), n);
        target->len = static_cast<int>(n);
        return reply.result;
    }
    int Close(int) override {
        ++closes;
        return 0;
    }
    std::vector<std::uint32_t> request;
};

inline std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes(words.size() * 4);
    std::size_t at = 0;
    for (const std::uint32_t word : words) {
        std::memcpy(bytes.data() + at, &word, 4);
        at += 4;
    }
    return bytes;
}

// The control part announcing a section, then its data part.
inline void Section(Recorded& r, std::uint32_t level, std::uint32_t name,
                    const std::vector<std::uint8_t>& data) {
    // The last word is the real size of `data`. Tests that need a wrong announced length push
    // their replies by hand.
    r.replies.push_back(
        {2, Words({22, 12, 16, 0x20, level, name, static_cast<std::uint32_t>(data.size())})});
    r.replies.push_back({0, data});
}

// A control part with result 0 and a zero length; no data part follows it.
inline void End(Recorded& r) {
    r.replies.push_back({0, Words({22, 12, 16, 0x20, 0, 0, 0})});
}

// The entry size occupies bytes 80 to 83, so a group shorter than 84 bytes goes out without it.
inline std::vector<std::uint8_t> IpGroup(std::uint32_t entrySize, std::size_t size = 168) {
    std::vector<std::uint8_t> group(size);
    if (size >= 84) std::memcpy(group.data() + 80, &entrySize, 4);
    return group;
}

struct Entry {
    std::uint8_t dest[4];
    std::string name;
    std::uint8_t gateway[4];
    std::uint8_t mask[4];
    std::uint32_t ref, ireType, obpkt, ibpkt, flags;
};

// The last field ends at byte 116 of the entry, so `section` must hold at least `at` + 116 bytes.
inline void Put(std::vector<std::uint8_t>& section, std::size_t at, const Entry& e) {
    std::uint8_t* p = section.data() + at;
    std::memcpy(p, e.dest, 4);
    // The full length is stored although at most 32 bytes are copied: a 40-character name is
    // announced as 40.
    const auto length = static_cast<std::uint32_t>(e.name.size());
    std::memcpy(p + 4, &length, 4);
    std::memcpy(p + 8, e.name.data(), std::min<std::size_t>(e.name.size(), 32));
    std::memcpy(p + 56, e.gateway, 4);
    std::memcpy(p + 72, e.mask, 4);
    std::memcpy(p + 88, &e.ref, 4);
    std::memcpy(p + 100, &e.ireType, 4);
    std::memcpy(p + 104, &e.obpkt, 4);
    std::memcpy(p + 108, &e.ibpkt, 4);
    std::memcpy(p + 112, &e.flags, 4);
}

} // namespace mibtests
