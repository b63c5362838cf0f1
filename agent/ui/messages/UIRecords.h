// The records that messages of both directions carry: ProgressID names one run of an action,
// UIActionStatus its download counts, state text and retries, LocalAcceptor the local user that
// the action history records for it.
#pragma once

#include "agent/ui/messages/XMLSerialize.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <string>
#include <utility>

struct ProgressID {
    ProgressID() = default;
    ProgressID(std::uint64_t id, std::uint16_t tryCount) : id(id), tryCount(tryCount) {}

    // The action's ID.
    std::uint64_t id = 0;
    // The action's try count: with the ID it names one run of the action.
    std::uint16_t tryCount = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ProgressID>
void XMLSerialize(Archive& archive, Self& record) {
    XMLSerialize(archive, "ID", record.id);
    XMLSerialize(archive, "TryCount", record.tryCount);
}

struct UIActionStatus {
    // The action's state text, in the local character set.
    NullOr<std::string> actionStateString;
    // Bytes of the action's downloads received so far, and in all.
    NullOr<std::uint32_t> bytesDownloaded;
    NullOr<std::uint32_t> bytesToDownload;
    NullOr<std::uint32_t> maxRetryCount;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, UIActionStatus>
void XMLSerialize(Archive& archive, Self& record) {
    XMLSerialize(archive, "BytesDownloaded", record.bytesDownloaded);
    XMLSerialize(archive, "BytesToDownload", record.bytesToDownload);
    XMLSerialize(archive, "ActionStateString", record.actionStateString);
    XMLSerialize(archive, "MaxRetryCount", record.maxRetryCount);
}

struct LocalAcceptor {
    LocalAcceptor() = default;
    LocalAcceptor(CopiedUString<UTF8> userName, bool cancelled)
        : userName(std::move(userName)), cancelled(cancelled) {}

    CopiedUString<UTF8> userName;
    bool cancelled = false;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, LocalAcceptor>
void XMLSerialize(Archive& archive, Self& record) {
    XMLSerialize(archive, "UserName", record.userName);
    XMLSerialize(archive, "Cancelled", record.cancelled);
}
