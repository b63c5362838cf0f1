// UploadManager: the file list, the chunks and the relay's answers.
#include "agent/main/upload/UploadManager.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/textops/TextTrimming.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace {

UploadManager* theManager = nullptr;
std::mutex theManagerLock;

constexpr std::uint32_t kMaxBackoff = 30000;
constexpr std::uint32_t kMinBackoff = 1000;
constexpr std::uint64_t kProbeBytes = 200;
constexpr std::size_t kPieceBytes = 1024;

std::uint32_t GrowBackoff(std::uint32_t backoff) {
    const std::uint64_t doubled = std::uint64_t{backoff} * 2;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(doubled, kMinBackoff, kMaxBackoff));
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualIgnoringCase(StdToUTF8Ref(std::string_view(text).substr(0, prefix.size())),
                             StdToUTF8Ref(prefix));
}

// The decimal number text[first, last), at most `limit`; false when empty, not decimal or too
// large.
bool ReadUploadNumber(const std::string& text, std::size_t first, std::size_t last,
                      std::uint64_t limit, std::uint64_t& value) {
    if (first >= last) return false;
    value = 0;
    for (std::size_t i = first; i < last; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// A folder of the agent's own in the temporary folder, made with a name nobody can foresee
// (mkdtemp: exclusive, mode 0700), so that no other user can have put a link or a file at the
// names of the chunk file and its response file beside it first. Throws when it cannot be made.
std::string PrivateTempFolder() {
    std::error_code ec;
    auto folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    std::string pattern = (folder / "zel-upload-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder in " + folder.string());
    return pattern;
}

// A file deleted when the step ends, whatever the outcome; a failed delete is ignored. Without a
// location it is a file of its own in a private folder, which goes with it.
class TempFile {
public:
    explicit TempFile(const std::string& location)
        : folder_(location.empty() ? PrivateTempFolder() : std::string()),
          path_(location.empty() ? folder_ + "/chunk" : location) {}
    ~TempFile() {
        std::error_code ec;
        for (int attempt = 0; attempt < 3 && std::filesystem::exists(path_, ec); ++attempt)
            std::filesystem::remove(path_, ec);
        // Only once empty: the response file beside the chunk goes first.
        if (!folder_.empty()) ::rmdir(folder_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

FileLocation UploadLocation(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

} // namespace

void UploadManager::SendLogMessage(const std::string& text) {
    log_.LogMessage(StdToUTF8Ref(text));
}

void UploadManager::SendLogDebugMessage(const std::string& text) {
    log_.LogDebugMessage(StdToUTF8Ref(text));
}

UploadResult ParseUploadResultHeader(const std::string& header) {
    UploadResult result;
    static const std::string prefix = "Success=";
    if (!StartsWithNoCase(header, prefix)) return result;
    const std::size_t start = prefix.size();
    const std::size_t first = header.find(',', start);
    if (first == std::string::npos) {
        result.status = UploadResult::Status::FirstCommaMissing;
        return result;
    }
    const std::size_t second = header.find(',', first + 1);
    if (second == std::string::npos) {
        result.status = UploadResult::Status::SecondCommaMissing;
        return result;
    }
    std::uint64_t limit = 0;
    if (!ReadUploadNumber(header, start, first, std::numeric_limits<std::uint64_t>::max(),
                          result.held) ||
        !ReadUploadNumber(header, first + 1, second, std::numeric_limits<std::uint64_t>::max(),
                          result.rate) ||
        !ReadUploadNumber(header, second + 1, header.size(),
                          std::numeric_limits<std::uint32_t>::max(), limit)) {
        result.status = UploadResult::Status::BadNumber;
        return result;
    }
    result.limit = static_cast<std::uint32_t>(limit);
    result.status = UploadResult::Status::Ok;
    return result;
}

UploadManager::UploadManager(const std::string& /*name*/, UploadManagerLog& log, bool paused,
                             const std::string& chunkFile, UploadManagerEnvironment environment)
    : BackgroundWorker(paused, environment.sleep ? *environment.sleep : RealWorkerSleep()),
      bufferFolder_(std::move(environment.bufferFolder)), chunkFile_(chunkFile),
      fileStopwatch_(environment.clock), log_(log), clock_(std::move(environment.clock)),
      now_(std::move(environment.now)) {
    {
        std::lock_guard lock(theManagerLock);
        next_ = theManager;
        theManager = this;
    }
    Launch();
}

UploadManager::~UploadManager() {
    Shutdown(30);
    std::lock_guard lock(theManagerLock);
    if (theManager == this) theManager = next_;
}

bool UploadManager::Shutdown(unsigned long seconds) {
    return BackgroundWorker::Shutdown(seconds);
}

bool UploadManager::Pause(unsigned long seconds) {
    return BackgroundWorker::Pause(seconds);
}

bool UploadManager::IsUploadManagerInstalled() {
    std::lock_guard lock(theManagerLock);
    return theManager != nullptr;
}

UploadManager* UploadManager::GetUploadManager() {
    std::lock_guard lock(theManagerLock);
    return theManager;
}

bool UploadManager::AbortFlagChecker() {
    std::lock_guard lock(theManagerLock);
    return theManager && (theManager->IsShutdownRequested() || theManager->IsPauseRequested());
}

void UploadManager::SetParentURL(const std::string& url) {
    if (IsPaused()) parentURL_ = url;
}

void UploadManager::SetChunkSize(std::uint32_t bytes) {
    if (IsPaused()) chunkSize_ = bytes;
}

void UploadManager::SetThrottleKBPS(std::uint64_t kbps) {
    if (IsPaused()) throttle_ = kbps;
}

void UploadManager::SetCleanupHours(std::uint32_t hours) {
    if (IsPaused()) cleanupHours_ = hours;
}

void UploadManager::SetParentRelayURL(const std::string& url) {
    if (IsPaused()) parentRelayURL_ = url;
}

// The connection settings only: the client credentials stay as they were set.
void UploadManager::SetAuthHandler(const AuthenticationHandler& handler) {
    auth_.Set(handler.ProxyUser(), handler.ProxyPassword(), handler.ProxyDomain(), handler.User(),
              handler.Password(), handler.ProxyHost(), handler.ProxyPort(),
              handler.EncryptedProxyCredentialsInUse(), handler.RequireTLS12(),
              handler.AddressOrdering());
}

void UploadManager::SetClientAuthenticationCredentials(
    const ClientAuthenticationCredentials& credentials) {
    auth_.ClientCredentials() = credentials;
}

std::string UploadManager::GetUploadProgress() const {
    std::lock_guard lock(progressLock_);
    return progress_;
}

void UploadManager::SetUploadProgress(const std::string& text, bool log) {
    if (log) SendLogDebugMessage(text);
    std::lock_guard lock(progressLock_);
    progress_ = text;
}

TimeInterval UploadManager::GetCleanupInterval() const {
    return TimeInterval(static_cast<std::int64_t>(cleanupHours_) * 3600000000LL);
}

Instant UploadManager::Now() const {
    return now_ ? now_() : Instant::Now();
}

void UploadManager::CheckInterrupt() const {
    if (IsShutdownRequested() || IsPauseRequested()) throw InterruptWorkException();
}

void UploadManager::NextFile() {
    ++index_;
    position_ = 0;
}

unsigned long UploadManager::DoWork() {
    try {
        return DoWorkStep();
    } catch (const InterruptWorkException&) {
        return 0;
    }
}

unsigned long UploadManager::DoWorkStep() {
    if (parentRelayURL_.empty()) return 1000;
    const bool building = index_ >= files_.size();
    try {
        const unsigned long delay = building ? BuildFileList() : UploadChunk();
        exceptionBackoff_ = 0;
        return delay;
    } catch (const InterruptWorkException&) {
        throw;
    } catch (const std::exception& e) {
        if (building) {
            SendLogDebugMessage(std::string("Caught exception from BuildFileList: ") + e.what());
            files_.clear();
            index_ = 0;
            position_ = 0;
            SendLogMessage("Error building file list for upload");
        } else {
            SendLogDebugMessage(std::string("Caught exception from UploadChunk: ") + e.what());
            SendLogMessage("Error uploading file '" + files_[index_].name + "' at position " +
                           std::to_string(position_));
            NextFile();
        }
    }
    exceptionBackoff_ = GrowBackoff(exceptionBackoff_);
    return exceptionBackoff_;
}

unsigned long UploadManager::BuildFileList() {
    Stopwatch scan(clock_);
    scan.Start();
    index_ = 0;
    position_ = 0;
    files_.clear();
    bool scanned = false;
    try {
        std::vector<std::string> doomed;
        const Instant now = Now();
        const HashAlgorithms algorithms = AllowableHashAlgorithms::The().GetSignatureAlgorithms();
        for (std::size_t a = 0; a < algorithms.size(); ++a) {
            const std::string folderName = UTF8ToStd(algorithms[a]);
            const std::filesystem::path folder = std::filesystem::path(bufferFolder_) / folderName;
            std::error_code ec;
            if (!std::filesystem::is_directory(folder, ec)) continue;
            for (const auto& dirEntry : std::filesystem::directory_iterator(folder)) {
                CheckInterrupt();
                std::error_code typeError;
                if (!dirEntry.is_regular_file(typeError)) continue;
                const std::string name = dirEntry.path().filename().string();
                const FileItem item(UploadLocation(dirEntry.path().string()));
                if (name.empty()) continue;
                if (name[0] == '_') {
                    TimeInterval age(now.Microseconds() - item.ModificationTime().Microseconds());
                    if (age > GetCleanupInterval()) doomed.push_back(dirEntry.path().string());
                    continue;
                }
                // An empty file has no byte range to send; it waits where it is.
                const auto size = static_cast<std::uint64_t>(dirEntry.file_size());
                if (size == 0) continue;
                files_.push_back(
                    {dirEntry.path().string(), folderName, name, size, item.ModificationTime()});
            }
        }
        for (const auto& path : doomed) {
            CheckInterrupt();
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        scanned = true;
    } catch (const std::exception& e) {
        SendLogDebugMessage(std::string("Caught exception in BuildFileList: ") + e.what());
        index_ = 0;
        position_ = 0;
        files_.clear();
        SendLogMessage("Error building file list for upload");
    }
    if (scanned)
        std::stable_sort(files_.begin(), files_.end(),
                         [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
    scan.Stop();
    const std::int64_t elapsedMs = scan.ElapsedTime().Microseconds() / 1000;
    const auto delay =
        static_cast<unsigned long>(std::clamp<std::int64_t>(elapsedMs * 100, 1000, 100000));
    CheckInterrupt();
    return delay;
}

unsigned long UploadManager::UploadChunk() {
    if (index_ >= files_.size()) return 1000;
    std::uint64_t chunk = std::max<std::uint32_t>(chunkSize_, 1024);
    if (relayChunkLimit_ != 0 && relayChunkLimit_ < 1024) relayChunkLimit_ = 1024;
    if (position_ == 0) {
        fileStopwatch_.Reset();
        fileStopwatch_.Start();
        bytesSent_ = 0;
        chunk = kProbeBytes;
    }
    if (relayChunkLimit_ != 0) chunk = std::min<std::uint64_t>(chunk, relayChunkLimit_);
    const Entry entry = files_[index_];
    fileSize_ = entry.size;
    if (fileSize_ - position_ < chunk) chunk = fileSize_ - position_;
    const std::uint64_t last = position_ + chunk - 1;
    if (position_ == 0)
        SendLogMessage("Starting upload of file '" + entry.name + "' of size " +
                       std::to_string(fileSize_));

    TempFile chunkFile(chunkFile_);
    {
        CloseOnExecInputFile in(entry.path);
        if (!in) throw std::runtime_error("cannot open " + entry.path);
        in.seekg(static_cast<std::streamoff>(position_));
        CloseOnExecOutputFile out(chunkFile.Path());
        if (!out) throw std::runtime_error("cannot create " + chunkFile.Path());
        bytesSent_ += chunk;
        char piece[kPieceBytes];
        for (std::uint64_t left = chunk; left > 0;) {
            CheckInterrupt();
            const auto size =
                static_cast<std::streamsize>(std::min<std::uint64_t>(left, kPieceBytes));
            in.read(piece, size);
            if (in.gcount() != size) throw std::runtime_error("cannot read " + entry.path);
            out.write(piece, size);
            left -= static_cast<std::uint64_t>(size);
        }
        out.close();
        if (!out) throw std::runtime_error("cannot write " + chunkFile.Path());
    }
    TempFile responseFile(chunkFile.Path() + "_reponse");

    const std::string url = GetParentURL(entry.folder, entry.name, position_, last, fileSize_);
    CopiedUString<UTF8> captured;
    int status = 0;
    const int error = PostHttp(URL(StdToUTF8Ref(url)), UploadLocation(chunkFile.Path()),
                               UploadLocation(responseFile.Path()), U8("x-zel-upload-result:"),
                               captured, &status, auth_, &UploadManager::AbortFlagChecker);
    const bool accepted =
        ParseResult(error, status, UTF8ToStd(captured.Ref()), entry.name, responseFile.Path());

    std::uint64_t delay = 0;
    if (accepted) {
        std::uint64_t rate = throttle_ * 1024;
        if (relayRate_ != 0 && rate > relayRate_) rate = relayRate_;
        if (rate != 0) {
            const std::uint64_t expected = bytesSent_ * 1000 / rate;
            const auto elapsed =
                static_cast<std::uint64_t>(fileStopwatch_.ElapsedTime().Microseconds() / 1000);
            delay = expected > elapsed ? expected - elapsed : 0;
        }
        if (position_ != kProbeBytes) errorBackoff_ = 0;
    } else {
        position_ = 0;
        const bool atMost = errorBackoff_ == kMaxBackoff;
        errorBackoff_ = GrowBackoff(errorBackoff_);
        delay = errorBackoff_;
        SendLogMessage("Error uploading file '" + entry.name +
                       (atMost ? "', moving to next file in " : "', restarting in ") +
                       std::to_string(delay / 1000) + " second(s)");
        if (atMost) NextFile();
    }
    return static_cast<unsigned long>(std::clamp<std::uint64_t>(delay, 100, 100000));
}

std::string UploadManager::GetParentURL(const std::string& folder, const std::string& name,
                                        std::uint64_t start, std::uint64_t end,
                                        std::uint64_t size) const {
    std::string base = parentURL_;
    if (!StartsWithNoCase(base, "http")) base = parentRelayURL_ + base;
    // The names are query values: a '&', '=', '#' or blank in a name must not change the query.
    return base + "?" + PercentEncode(ConstData(folder)) + "=" + PercentEncode(ConstData(name)) +
           "&range=" + std::to_string(start) + "," + std::to_string(end) + "," +
           std::to_string(size);
}

bool UploadManager::ParseResult(int error, int status, const std::string& header,
                                const std::string& name, const std::string& responseFile) {
    if (error != 0) {
        SetUploadProgress("Error: PostHttp function returned error code " + std::to_string(error),
                          true);
        return false;
    }
    if (status != 200) {
        SetUploadProgress(
            "Error: PostHttp function returned HTTP status code " + std::to_string(status), true);
        return false;
    }
    const UploadResult result = ParseUploadResultHeader(header);
    switch (result.status) {
    case UploadResult::Status::FirstCommaMissing:
        SetUploadProgress("Error: invalid result header in server response (first comma not "
                          "found)",
                          true);
        return false;
    case UploadResult::Status::SecondCommaMissing:
        SetUploadProgress("Error: invalid result header in server response (second comma not "
                          "found)",
                          true);
        return false;
    case UploadResult::Status::BadNumber:
        SetUploadProgress("Error: invalid result header in server response (bad number)", true);
        return false;
    case UploadResult::Status::Ok: {
        // A relay that claims more than the file holds is answering about another file: the
        // chunk counts as refused rather than the file as done.
        if (result.held > fileSize_) {
            SetUploadProgress("Error: invalid result header in server response (position " +
                                  std::to_string(result.held) + " beyond size " +
                                  std::to_string(fileSize_) + ")",
                              true);
            return false;
        }
        position_ = result.held;
        relayRate_ = result.rate;
        relayChunkLimit_ = result.limit;
        SetUploadProgress(
            name + ": " + std::to_string(position_) + " of " + std::to_string(fileSize_) +
                " bytes in " +
                std::to_string(fileStopwatch_.ElapsedTime().Microseconds() / 1000000) + " seconds",
            false);
        if (position_ == fileSize_) {
            const std::string path = files_[index_].path;
            SendLogMessage("Successfully uploaded file '" + path + "'");
            std::error_code ec;
            std::filesystem::remove(path, ec);
            NextFile();
        }
        return true;
    }
    case UploadResult::Status::NotSuccess:
        break;
    }
    std::string message;
    std::error_code ec;
    const auto size = std::filesystem::file_size(responseFile, ec);
    if (!ec && size < 512) {
        CloseOnExecInputFile in(responseFile);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.good() || in.eof()) message = UTF8ToStd(TrimAsciiWhitespace(StdToUTF8Ref(text)));
    }
    if (message.empty()) message = "Error: invalid or missing result header in server response";
    SetUploadProgress(message, true);
    return false;
}
