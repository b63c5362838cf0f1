// The writer of the text files that appendfile and createfile make in the action's folder: opened
// once, never through a link planted at the name nor one on the way that another user could have
// planted, written at its end through a small buffer, so that a text of any size is written as
// it is made, without being gathered first.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

class ActionFileWriter {
public:
    // Opens the file at `location` to add to its end, creating it; root or a "runas" user may
    // run it, so it is writable by the agent alone, whatever was there. Raises FileIOError
    // (SymbolicLinkInTheWay for a link).
    explicit ActionFileWriter(const FileLocation& location);
    ActionFileWriter(const ActionFileWriter&) = delete;
    ActionFileWriter& operator=(const ActionFileWriter&) = delete;

    // Adds `bytes`. A failure to write is kept, not raised: the writer then drops what follows,
    // and Close raises it.
    void Write(std::string_view bytes);
    // The bytes given so far.
    std::uint64_t Size() const { return size; }
    // Takes the file back to `size` bytes, as it was when Size() said so.
    void TruncateTo(std::uint64_t size);
    // Writes what is buffered and closes the file; raises FileIOError for any failure on the way.
    void Close();

private:
    void Flush();
    void Put(const char* bytes, std::size_t count);

    FileLocation location;
    UnixPlatform::OwnedDescriptor file;
    std::string buffer;
    std::uint64_t size = 0;
    int error = 0;
};
