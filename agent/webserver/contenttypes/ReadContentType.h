// ReadContentType: the MIME type of a file by its extension. A built-in table of 447 extensions,
// extended by the lines "{extension} , {type}" of an extension file when its location is given;
// a location where nothing is yet gets the built-in entries written there, for editing. The file
// adds extensions but never changes a built-in one, and of two lines for one extension the first
// wins. Nothing about the file makes construction fail: a failure is logged (debug) and the
// entries gathered so far stay. Read-only once built.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

#include <map>
#include <string>

class ReadContentType {
public:
    explicit ReadContentType(const FileLocation& headersFile);

    // The type of the location's extension (exactly as written), or the empty text; a view into
    // the table.
    UStringRef<UTF8> GetContentType(const FileLocation& location) const;
    // From the last full stop of the text to its end (a full stop inside a folder's name counts
    // too); the whole text without one.
    static AutoUString<UTF8> ExtType(const UStringRef<UTF8>& path);

    std::size_t Size() const { return extensionMap.size(); }

    void PopulateContentTypeMap();
    void PopulateContentTypeMapFromFile();
    void CreateFileContentTypeMap();

private:
    // Extensions with their full stop, compared byte by byte.
    std::map<std::string, std::string> extensionMap;
    FileLocation headersFile;
};
