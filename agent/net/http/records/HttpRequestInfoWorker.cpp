// The worker's record and the empty file location.
#include "agent/net/http/records/HttpRequestInfoWorker.h"

#include "foundation/io/filelocation/FileLocation.h"

HttpRequestInfoWorker::HttpRequestInfoWorker()
    : uploadFile(&EmptyFileLocation()), downloadFile(&EmptyFileLocation()) {}

const FileLocation& EmptyFileLocation() {
    static const FileLocation empty;
    return empty;
}
