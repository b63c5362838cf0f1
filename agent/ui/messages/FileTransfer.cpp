// FileTransfer: reading a file through the Base64 line maker, and writing the content back
// through the line splitter and the Base64 line decoder into the file.
#include "agent/ui/messages/FileTransfer.h"

#include "foundation/compression/FileDataSink.h"
#include "foundation/formats/base64/Base64.h"
#include "foundation/formats/base64/Base64EncodingLineMaker.h"
#include "foundation/formats/mime/TransferDecoding.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/TextEncodingDataLabeller.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <string>
#include <utility>

FileTransfer::FileTransfer(const FileLocation& location, FileName name, FileName subfolder)
    : name(std::move(name)), subfolder(std::move(subfolder)) {
    ReadFromFile(location);
}

FileTransfer::FileTransfer(const UStringRef<UTF8>& text, FileName name, FileName subfolder)
    : name(std::move(name)), subfolder(std::move(subfolder)) {
    const std::string encoded = Base64Encode(ConstData(text.begin(), text.end()));
    content = EncodingCast<UStringRef<UTF8>>(encoded);
}

void FileTransfer::ReadFromFile(const FileLocation& location) {
    UStringBuilder<UTF8> text;
    TextEncodingDataLabeller<UTF8> labeller(text);
    LineFlattener flattener;
    Base64EncodingLineMaker lines;
    ReadFile(location, lines(flattener(LineFlattener::lf, labeller)), 0, nullptr);
    content = text.Ref();
}

void FileTransfer::WriteToFile(const FileLocation& location) const {
    // The program that wrote a file may be reading it: the new content goes to a file beside it
    // that replaces it whole, so that no reader meets a half-written one.
    UnixPlatform::FileReplacement replacement(location);
    FileDataSink sink(FileDataSink::FlushMode::noFlush);
    Base64DecodingDataMaker decoder;
    LineMaker lines(decoder(sink(replacement.Path(), 0)));
    lines.Start();
    lines.Receive(ConstData(content.begin(), content.end()));
    lines.ReceiveEnd();
    replacement.Commit();
}
