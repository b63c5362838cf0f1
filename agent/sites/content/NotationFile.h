// NotationFile: the notation store of one content file, as the sites and the cache entries reach
// it: create, read and write the notation of one message of the file, keyed by the message's index
// within the file. The store itself is installed by the agent (SetFactory); MessageFile makes its
// NotationFile through that factory on first use.
#pragma once

#include "agent/sites/notation/Notation.h"

#include <cstdint>
#include <functional>
#include <memory>

class MessageFile;

// No notation store is installed, so a content file cannot reach its notations.
class NoNotationStore : public DebuggableException {};

class NotationFile {
public:
    using Factory = std::function<std::unique_ptr<NotationFile>(MessageFile&)>;

    virtual ~NotationFile() = default;

    // Makes room for the notation of message `index`; nothing is written yet.
    virtual void New(Notation& notation, std::uint32_t index) = 0;
    // Reads the stored notation of message `index` into `notation`.
    virtual void Read(Notation& notation, std::uint32_t index) = 0;
    // Stores `notation` as that of message `index`.
    virtual void Write(const Notation& notation, std::uint32_t index) = 0;

    // Installs the maker of every file's store (an empty function removes it).
    static void SetFactory(Factory factory);
    // A new store for `file`; NoNotationStore when none is installed.
    static std::unique_ptr<NotationFile> Make(MessageFile& file);
};
