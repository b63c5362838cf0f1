// The file forms of the UTF-8 record, through the file layer. A file's whole content is one
// record; a new record is written to a temporary file beside the target, flushed to disk and
// renamed over the target (UnixPlatform::FileReplacement), so that a reader sees either the old
// record or the new one.
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"

void WriteUTF8File(const UStringRef<UTF8>& text, const FileLocation& location) {
    UnixPlatform::FileReplacement replacement(location);
    UnixPlatform::FileWriter file(replacement.Path(), 0);
    PlatformFileDataWriter writer(file);
    WriteUTF8File(text, writer);
    replacement.Commit();
}

AutoUString<UTF8> ReadUTF8File(const FileLocation& location) {
    const FileReadingPath path(location, false);
    FileReader reader(path, 0);
    return ReadUTF8File(reader);
}
