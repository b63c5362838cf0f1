// FileTransfer: one whole file carried inside a user-interface message, its name, the subfolder
// it belongs in (empty for the top level) and its bytes as Base64 text. Made from a file, the
// text is cut into lines of 64 characters, each followed by a line feed, and the last line (what
// is left, possibly nothing) is followed by one too; made from a text in memory, it is one line
// without a line feed. WriteToFile takes either form.
#pragma once

#include "agent/ui/messages/XMLSerialize.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/text/strings/CopiedUString.h"

class FileTransfer {
public:
    // Everything empty.
    FileTransfer() = default;
    // The file's bytes, read now; the file error of the file layer passes on.
    FileTransfer(const FileLocation& location, FileName name, FileName subfolder);
    // The UTF-8 bytes of `text`.
    FileTransfer(const UStringRef<UTF8>& text, FileName name, FileName subfolder);

    // Replaces the content with the file's bytes; the file error passes on.
    void ReadFromFile(const FileLocation& location);
    // Writes the decoded content to `location`, in place of what was there: a file beside it,
    // readable and writable by the owner only, is renamed over it once complete. The file error
    // passes on, and the old file is then left as it was.
    void WriteToFile(const FileLocation& location) const;

    FileName name;
    FileName subfolder;
    CopiedUString<UTF8> content;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, FileTransfer>
void XMLSerialize(Archive& archive, Self& file) {
    XMLSerialize(archive, "FileName", file.name);
    XMLSerialize(archive, "SubFolder", file.subfolder);
    XMLSerialize(archive, "Content", file.content);
}
