// The content-type table and its file.
#include "agent/webserver/contenttypes/ReadContentType.h"

#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/config/ServerLogText.h"
#include "agent/webserver/contenttypes/BuiltInContentTypes.h"
#include "files/lineloop/FileLineLoop.h"
#include "foundation/io/encodings/WholeFiles.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/errors/DiagnosticMessage.h"
#include "foundation/text/textops/TextTrimming.h"

#include <array>
#include <vector>

namespace {

void LogDebug(const UStringRef<UTF8>& text) {
    // With no logger installed the message is dropped, so a table can be built before or without a
    // server logger.
    if (HTTPServerLogger::s_logger) HTTPServerLogger::s_logger->Debug(text);
}

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// The fields of a line between its commas, trimmed, the empty ones left out.
std::vector<std::string> Fields(const UStringRef<UTF8>& line) {
    std::vector<std::string> fields;
    const UTF8::Unit* start = line.begin();
    // The loop has no end condition of its own because the end of the line closes a field just as
    // a comma does; `at` is compared with the end before it is read. ".q,,type/q" gives ".q" and
    // "type/q", since the empty middle field is left out.
    for (const UTF8::Unit* at = line.begin();; ++at) {
        if (at == line.end() || *at == ',') {
            const UStringRef<UTF8> field = TrimAsciiWhitespace(UStringRef<UTF8>(start, at));
            if (!field.IsEmpty()) fields.push_back(Text(field));
            if (at == line.end()) break;
            start = at + 1;
        }
    }
    return fields;
}

} // namespace

ReadContentType::ReadContentType(const FileLocation& location) : headersFile(location) {
    // The built-in entries must go in first: emplace keeps an entry that is already there, and
    // CreateFileContentTypeMap writes out whatever the map holds.
    PopulateContentTypeMap();
    if (headersFile.IsEmpty()) return;
    try {
        UnixPlatform::UnixFileInfo info;
        info.Set(headersFile);
        if (!info.Exists())
            CreateFileContentTypeMap();
        else
            PopulateContentTypeMapFromFile();
    } catch (...) {
        // Has to be called inside the handler, where the exception being handled can still be
        // described.
        const AutoUString<UTF8> error = MakeDiagnosticMessage();
        LogDebug(LogText(U8("Creation of ContentTypeHeaders.txt failed: {error}"), error.Ref()));
    }
}

void ReadContentType::PopulateContentTypeMap() {
    for (const ContentTypeEntry& entry : cBuiltInContentTypes)
        extensionMap.emplace(entry.extension, entry.type);
}

void ReadContentType::CreateFileContentTypeMap() {
    CreateFile(headersFile);
    std::string text;
    // The map iterates in ascending byte order, so the file comes out sorted by extension.
    for (const auto& [extension, type] : extensionMap)
        text += extension + " , " + type + "\n";
    WriteStringToFile(text, headersFile);
}

void ReadContentType::PopulateContentTypeMapFromFile() {
    // A file that cannot be read as a whole goes no further.
    ReadFileIntoUString(headersFile, IANANamedTextEncoding("UTF-8"));
    std::array<std::uint8_t, 2048> buffer;
    const UnixPlatform::FileReadingPath path(headersFile, false);
    for (FileLineLoop line(Data(buffer.data(), buffer.size()), path, 0, GetLocalEncoding(), true);
         !line.Finished(); ++line) {
        const AutoUString<UTF8> text = line.TextWithoutEnding<UTF8>();
        const std::vector<std::string> fields = Fields(text.Ref());
        // Tested before the fields are counted, so a line for a known extension is passed over
        // silently even when it is malformed: ".txt" alone is not reported, ".bar" alone is.
        if (!fields.empty() && extensionMap.count(fields[0])) continue;
        // An empty line has no fields and is reported like a line with one or three.
        if (fields.size() == 2)
            extensionMap.emplace(fields[0], fields[1]);
        else
            LogDebug(U8("Error occurred while reading ContentTypeHeaders.txt"));
    }
}

AutoUString<UTF8> ReadContentType::ExtType(const UStringRef<UTF8>& path) {
    // Walks back until the character before `at` is a full stop. For "/x/a.gz" it halts on "g" and
    // the step back below takes in the stop, giving ".gz"; without a stop it reaches the beginning
    // and the whole text is returned.
    const UTF8::Unit* at = path.end();
    while (at != path.begin() && at[-1] != '.')
        --at;
    if (at != path.begin()) --at;
    return MakeUString(UStringRef<UTF8>(at, path.end()));
}

UStringRef<UTF8> ReadContentType::GetContentType(const FileLocation& location) const {
    const AutoUString<UTF8> extension = ExtType(location.PathRef());
    const auto found = extensionMap.find(Text(extension.Ref()));
    if (found == extensionMap.end()) return UStringRef<UTF8>();
    // The view points into the string held by the map, so the caller may use it only while this
    // table lives.
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(found->second.data());
    return UStringRef<UTF8>(begin, begin + found->second.size());
}
