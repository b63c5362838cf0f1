// The pool of writing connections and the sending of files.
#include "agent/webserver/protocol/WritingHTTPConnectionPool.h"

#include "agent/settings/utilities/SafeSubLocation.h"
#include "agent/webserver/config/ServerLogText.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/fileio/UnixFileTime.h"
#include "foundation/io/filelocation/FileNameErrors.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/errors/DiagnosticMessage.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/textops/TextTrimming.h"
#include "foundation/text/timetext/TimeToText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const char cCRLF[] = "\r\n";

void Put(Buffer& out, ConstData bytes) {
    const std::uint32_t size = std::min(bytes.Size(), out.RoomSize());
    if (size > 0) std::memcpy(out.Cursor(), bytes.Start(), size);
    out.Advance(size);
}

void Put(Buffer& out, const char* text) {
    Put(out, ConstData(ConstCString(text)));
}

ConstData Trimmed(ConstData text) {
    const UStringRef<UTF8> trimmed =
        TrimAsciiWhitespace(UStringRef<UTF8>(text.begin(), text.end()));
    return ConstData(trimmed.begin(), trimmed.end());
}

bool IsRegularFile(const FileLocation& location) {
    return UnixPlatform::IsRegularThroughLinks(UnixPlatform::StatusOf(location));
}

// A NUL would cut the name short where the file system sees it: "a%00.x" would be served as "a".
bool IsForbiddenName(const UStringRef<UTF8>& name) {
    const ConstData bytes(name.begin(), name.end());
    if (bytes == ConstData("..")) return true;
    return std::any_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t c) { return c == '/' || c == '\\' || c == '\0'; });
}

} // namespace

ByteRange RangeHeader(const HTTPHeaders& headers) {
    ByteRange range = cWholeFile;
    const UStringRef<UTF8> value = headers.ValueOrEmpty(U8("Range"));
    const ConstData text(value.begin(), value.end());
    const ConstData prefix("bytes=");
    if (text.Size() < prefix.Size() || !(ConstData(text.begin(), prefix.Size()) == prefix))
        return range;
    const ConstData rest(text.begin() + prefix.Size(), text.end());
    const std::uint8_t* dash = std::find(rest.begin(), rest.end(), '-');
    if (dash == rest.end()) return range;
    range.first = ReadAsciiDecimalNumeral64(Trimmed(ConstData(rest.begin(), dash)));
    const ConstData last = Trimmed(ConstData(dash + 1, rest.end()));
    if (!last.IsEmpty()) range.second = ReadAsciiDecimalNumeral64(last);
    if (range.first > range.second) throw InvalidRange();
    return range;
}

void WriteServerHeaders(Buffer& out, const HTTPServerConfiguration& configuration,
                        const HTTPThrottleSettings& settings) {
    // One text for every answer of the same second on this thread.
    thread_local GMTTextCache now;
    Put(out, "Date: ");
    Put(out, now.Text(Instant::Now()));
    Put(out, cCRLF);
    if (!configuration.useKeepAlive) Put(out, "Connection: close\r\n");
    if (configuration.dynamicThrottleEnabled && settings.dynamic.enabled)
        Put(out, "x-zel-sendbackchannel: 1\r\n");
}

AsyncCountingHTTPFileReader::AsyncCountingHTTPFileReader(
    std::unique_ptr<FileReadingPath> file, const ByteRange& range, Instant lastModified,
    const HTTPResponse& response, ConstData extraHeaderText,
    MutexGuarded<std::uint32_t>* activeFileReaders)
    : AsyncHTTPFileReader(std::move(file), range, lastModified, response, extraHeaderText),
      activeFileReaders(activeFileReaders) {}

AsyncCountingHTTPFileReader::~AsyncCountingHTTPFileReader() {
    --*activeFileReaders->Acquire();
}

WritingHTTPConnectionPool::WritingHTTPConnectionPool(const HTTPServerConfiguration& configuration,
                                                     ThrottleClock clock, WallClock wallClock)
    : configuration(configuration), logger(HTTPServerLogger::The()), activeFileReaders(0),
      contentTypes(configuration.contentTypeFile), clock_(clock), wallClock_(wallClock) {}

void WritingHTTPConnectionPool::AddFixedHeaders(HTTPResponse& response) const {
    response.Header(U8("Strict-Transport-Security"), U8("max-age=31536000; includeSubDomains"));
    if (configuration.extendedSecurityHeaders) {
        response.Header(U8("X-XSS-Protection"), U8("1; mode=block"));
        response.Header(U8("X-Content-Type-Options"), U8("nosniff"));
    }
}

const HTTPResponse& WritingHTTPConnectionPool::FixedHeadersOnly() {
    const int extended = configuration.extendedSecurityHeaders ? 1 : 0;
    if (fixedHeadersExtended_ != extended) {
        fixedHeadersOnly_ = HTTPResponse();
        AddFixedHeaders(fixedHeadersOnly_);
        fixedHeadersExtended_ = extended;
    }
    return fixedHeadersOnly_;
}

std::string
WritingHTTPConnectionPool::ServerHeaderText(const HTTPThrottleSettings& settings) const {
    std::array<std::uint8_t, 256> bytes;
    Buffer out(Data(bytes.data(), bytes.data() + bytes.size()));
    WriteServerHeaders(out, configuration, settings);
    return std::string(reinterpret_cast<const char*>(bytes.data()),
                       std::size_t(out.Cursor() - bytes.data()));
}

void WritingHTTPConnectionPool::Queue(const std::shared_ptr<HTTPRequestParameters>& request,
                                      std::unique_ptr<AsyncDataReader> reader,
                                      const HTTPThrottleSettings& settings) {
    connections.push_back(std::make_unique<WritingHTTPConnection>(
        request, std::move(reader), configuration, settings, logger, clock_));
}

void WritingHTTPConnectionPool::SendResponse(const std::shared_ptr<HTTPRequestParameters>& request,
                                             const HTTPResponse& response) {
    const HTTPThrottleSettings settings =
        LoadThrottleSettings(request->headers, request->clientAddress);
    const std::string serverHeaders = ServerHeaderText(settings);
    HTTPResponse copy = response;
    AddFixedHeaders(copy);
    Queue(request, std::make_unique<AsyncHTTPResponseReader>(copy, TextOf(serverHeaders)),
          settings);
}

bool WritingHTTPConnectionPool::OpenInDocumentRoot(const FileLocation& location,
                                                   std::unique_ptr<FileReadingPath>& file) {
    if (!documentRootAsked_) {
        documentRootAsked_ = true;
        documentRoot_.Take(configuration.documentRoot);
    }
    std::string name;
    if (!documentRoot_.Holds(location, name)) return false;
    auto opened = std::make_unique<FileReadingPath>();
    try {
        opened->OpenInOwnFolder(documentRoot_, name, location);
    } catch (const SymbolicLinkInTheWay&) {
        return false;
    } catch (const FileNotFoundError&) {
        // Nothing there, or the root was made anew since it was taken: the usual look answers,
        // and the root is taken again.
        documentRootAsked_ = false;
        return false;
    } catch (const NotARegularFile&) {
        return false;
    }
    file = std::move(opened);
    return true;
}

void WritingHTTPConnectionPool::SendFile(const std::shared_ptr<HTTPRequestParameters>& request,
                                         const FileLocation& location, bool asAttachment) {
    std::unique_ptr<FileReadingPath> file;
    Instant modified;
    // A file of the agent's cache is looked at and opened at once, from the root held open; any
    // other file, and whatever that cannot decide, is looked up and then opened by its path.
    bool opened = false;
    try {
        opened = OpenInDocumentRoot(location, file);
    } catch (const FileIOError&) {
    }
    if (opened) {
        modified = UnixPlatform::SecondsToInstant(file->OpenedStatus().st_mtim.tv_sec);
    } else {
        UnixPlatform::FileItem item;
        item.Lookup(location);
        if (!UnixPlatform::IsRegularThroughLinks(item)) {
            SendResponse(request, ErrorHTTPResponse(HTTP::NotFound));
            return;
        }
        modified = item.ModificationTime();
    }
    try {
        if (!file) file = std::make_unique<FileReadingPath>(location, false);
    } catch (const FileNotFoundError&) {
        SendResponse(request, ErrorHTTPResponse(HTTP::NotFound));
        return;
    } catch (const DirectoryNotFoundError&) {
        SendResponse(request, ErrorHTTPResponse(HTTP::NotFound));
        return;
    } catch (const NotARegularFile&) {
        // A name replaced by a folder or a device after the look-up above.
        SendResponse(request, ErrorHTTPResponse(HTTP::NotFound));
        return;
    } catch (const FilePermissionError&) {
        SendResponse(request, ErrorHTTPResponse(HTTP::Forbidden));
        return;
    } catch (...) {
        const AutoUString<UTF8> message = MakeDiagnosticMessage();
        logger.Debug(LogText(U8("Error opening {path}: {msg}"), location.PathRef(), message.Ref()));
        SendResponse(request, ErrorHTTPResponse(HTTP::InternalServerError));
        return;
    }
    const HTTPThrottleSettings settings =
        LoadThrottleSettings(request->headers, request->clientAddress);
    const ByteRange range = RangeHeader(request->headers);
    const Instant lastModified = std::min(modified, wallClock_());
    const std::string serverHeaders = ServerHeaderText(settings);

    // The fixed headers, then the content headers, when there are any, on a copy of them.
    const HTTPResponse& fixed = FixedHeadersOnly();
    HTTPResponse withContent;
    const HTTPResponse* chosen = &fixed;
    const UStringRef<UTF8> type = asAttachment || !configuration.extendedSecurityHeaders
                                      ? UStringRef<UTF8>()
                                      : contentTypes.GetContentType(location);
    if (asAttachment || !type.IsEmpty()) {
        withContent = fixed;
        chosen = &withContent;
    }
    if (asAttachment) {
        withContent.Header(U8("Content-Type"), U8("application/octet-stream"));
        withContent.Header(U8("Content-Transfer-Encoding"), U8("Binary"));
        withContent.Header(U8("Content-Disposition"), U8("attachment"));
    } else if (!type.IsEmpty()) {
        withContent.Header(U8("Content-Type"), type);
    }
    const HTTPResponse& response = *chosen;

    std::unique_ptr<AsyncDataReader> reader;
    const ConstData extra(serverHeaders);
    if (configuration.maxActiveFileDownloads != 0) {
        auto count = activeFileReaders.Acquire();
        if (*count < configuration.maxActiveFileDownloads) {
            reader = std::make_unique<AsyncCountingHTTPFileReader>(
                std::move(file), range, lastModified, response, extra, &activeFileReaders);
            ++*count;
        }
    } else {
        reader = std::make_unique<AsyncHTTPFileReader>(std::move(file), range, lastModified,
                                                       response, extra);
    }
    if (!reader) {
        file.reset();
        SendResponse(request, ErrorHTTPResponse(HTTP::ServiceUnavailable));
        return;
    }
    Queue(request, std::move(reader), settings);
}

void WritingHTTPConnectionPool::SendFile(const std::shared_ptr<HTTPRequestParameters>& request,
                                         const URLPath& path,
                                         const IANANamedTextEncoding& fallbackEncoding,
                                         bool asAttachment) {
    FileLocation location = configuration.documentRoot;
    // The lookup of each candidate only decides whether the name is tried again in the fallback
    // encoding; with UTF-8 as the fallback there is no second try, so the name is not looked up
    // here and the single lookup before the open answers for the whole path.
    const bool secondDecoding =
        !(NormalizeIANAEncoding(fallbackEncoding) == NormalizeIANAEncoding(GetUTF8Encoding()));
    try {
        for (URLPathLoop component(path, URLPathLoop::AtStart()); !component.Done(); ++component) {
            const URLEncodedData encoded = component.Current().Name();
            AutoUString<UTF8> name = encoded.DecodedUText();
            FileLocation candidate;
            if (ValidateEncoding(name.Ref()).IsSuccess()) {
                try {
                    candidate = MakeSafeSubLocation(location, name.Ref());
                } catch (const IllegalFileName&) {
                }
            }
            if (secondDecoding && (candidate.IsEmpty() || !IsRegularFile(candidate))) {
                name = encoded.DecodedUTextWithEncoding(fallbackEncoding);
                candidate = MakeSafeSubLocation(location, name.Ref());
            }
            if (IsForbiddenName(name.Ref())) {
                SendResponse(request, ErrorHTTPResponse(HTTP::BadRequest));
                return;
            }
            location = candidate;
        }
    } catch (const IllegalFileName&) {
        SendResponse(request, ErrorHTTPResponse(HTTP::NotFound));
        return;
    } catch (...) {
        SendResponse(request, ErrorHTTPResponse(HTTP::BadRequest));
        return;
    }
    SendFile(request, location, asAttachment);
}

std::uint64_t WritingHTTPConnectionPool::ThrottleBPSPerConnection(std::uint64_t kbps) const {
    if (kbps == 0) return 0;
    const std::uint64_t bytes = kbps * 1024;
    if (connections.empty()) return bytes;
    return std::max<std::uint64_t>(bytes / connections.size(), 1);
}

double WritingHTTPConnectionPool::ThrottlePercentagePerConnection() const {
    const double fraction = configuration.dynamicThrottleFraction;
    return connections.empty() ? fraction : fraction / double(connections.size());
}

std::map<std::string, std::uint64_t> WritingHTTPConnectionPool::GetThrottleGroupCountMap() const {
    std::map<std::string, std::uint64_t> counts;
    for (const auto& connection : connections) {
        const std::string& group = connection->ThrottleSettings().throttleGroup;
        if (!group.empty()) ++counts[group];
    }
    return counts;
}

void WritingHTTPConnectionPool::AddSocketsForSelect(SocketSet& sockets) {
    const TimeMark now = clock_();
    const std::uint64_t staticShare = ThrottleBPSPerConnection(configuration.throttleKBPS);
    const std::uint64_t maxShare = ThrottleBPSPerConnection(configuration.dynamicThrottleMaxKBPS);
    const std::uint64_t minShare = ThrottleBPSPerConnection(configuration.dynamicThrottleMinKBPS);
    const double percentage = ThrottlePercentagePerConnection();
    const std::map<std::string, std::uint64_t> groups = GetThrottleGroupCountMap();
    for (const auto& connection : connections) {
        const bool local = connection->Request()->clientAddress.isLoopbackAddress();
        connection->UpdateBandwidthThrottling(maxShare, minShare, percentage,
                                              local ? 0 : staticShare, groups);
        const int descriptor = connection->Request()->socket.Descriptor();
        if (connection->WantsRead()) sockets.AddReadSocket(descriptor);
        if (connection->WantsWrite(now)) sockets.AddWriteSocket(descriptor);
    }
}

void WritingHTTPConnectionPool::PumpSockets(SocketSet& sockets, TimeMark now) {
    for (auto at = connections.begin(); at != connections.end();) {
        WritingHTTPConnection& connection = **at;
        try {
            const int descriptor = connection.Request()->socket.Descriptor();
            if (sockets.ReadyForRead(descriptor)) connection.Read(now);
            if (!connection.IsClosed() && sockets.ReadyForWrite(descriptor)) connection.Write(now);
            if (!connection.IsClosed()) connection.CheckIdle(now);
        } catch (...) {
            const AutoUString<UTF8> message = MakeDiagnosticMessage();
            logger.Debug(LogText(U8("PumpSockets write error with client {ip}: {msg}"),
                                 TextOf(AddressText(connection.Request()->clientAddress)),
                                 message.Ref()));
            at = connections.erase(at);
            continue;
        }
        if (connection.IsClosed())
            at = connections.erase(at);
        else
            ++at;
    }
}

void WritingHTTPConnectionPool::CloseAll() {
    connections.clear();
}
