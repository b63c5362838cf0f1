// The file forms of the UTF-8 record, through the file layer. A file's whole content is one
// record; a new record is written to a temporary file beside the target, flushed to disk and
// renamed over the target (UnixPlatform::FileReplacement), so that a reader sees either the old
// record or the new one.
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"

namespace {

// The DataWriter face of a file writer.
class FileDataWriter : public DataWriter {
public:
    explicit FileDataWriter(UnixPlatform::FileWriter& file) : file_(file) {}
    DataWriter& operator<<(ConstData bytes) override {
        file_ << bytes;
        return *this;
    }

private:
    UnixPlatform::FileWriter& file_;
};

} // namespace

void WriteUTF8File(const UStringRef<UTF8>& text, const FileLocation& location) {
    UnixPlatform::FileReplacement replacement(location);
    UnixPlatform::FileWriter file(replacement.Path(), 0);
    FileDataWriter writer(file);
    WriteUTF8File(text, writer);
    replacement.Commit();
}

AutoUString<UTF8> ReadUTF8File(const FileLocation& location) {
    const FileReadingPath path(location, false);
    FileReader reader(path, 0);
    return ReadUTF8File(reader);
}
