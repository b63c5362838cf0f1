// The compliance interface's files: their XML forms, the guarded opens of the request folder and
// the rename protocol. The documents are flat, so they are written here line by line with CR LF
// ends; they are read with the system's XML reader into a tree.
#include "agent/ui/compliance/ClientComplianceFiles.h"

#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLTreeParser.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Turns compliance requests and responses into flat XML documents and back, and moves them through
// the request and response folders. Writing goes from a record through DocumentText to
// WriteThroughTemporary, so a reader of the final name meets the old file, no file or a whole new
// one. Reading goes through ReadGuardedFile and CompleteRoot to a walk over the root's children,
// which skips names it does not know. The state kept between calls is the request folder's record,
// guarded by its own mutex.
constexpr const char* cRequestRoot = "ZELClientComplianceRequest";
constexpr const char* cResponseRoot = "ZELClientComplianceResponse";

std::string LocalPath(const FileLocation& location) {
    return std::string(location.LibPath().begin());
}

// --- writing -------------------------------------------------------------------------------------

// Element text and attribute values. Line ends in a value are written as references so that the
// CR LF of the layout never changes a text.
std::string Escaped(const std::string& text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '>':
            out += "&gt;";
            break;
        // An XML reader turns a raw CR LF into a single LF but leaves referenced characters alone.
        // "a\r\nb" is therefore written as a&#xd;&#xa;b and comes back with both characters.
        case '\r':
            out += "&#xd;";
            break;
        case '\n':
            out += "&#xa;";
            break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Collects the document in one string. Each piece starts with CR LF instead of ending in it, which
// is why the finished text has no final line end. Values are escaped but element names are not, so
// names must already be valid XML. The root pointer is used again in End and has to stay valid
// until then.
class DocumentText {
public:
    explicit DocumentText(const char* root, bool withEncoding) : root_(root) {
        text_ = "<?xml version=\"1.0\"?>\r\n<";
        text_ += root;
        text_ += " Version=\"1.0\"";
        // This is an attribute of the root element, not part of the XML declaration.
        // ReadResponseText looks for it to decide whether item texts need repair.
        if (withEncoding) text_ += " Encoding=\"UTF-8\"";
        text_ += ">";
    }
    void Element(int depth, const char* name, const std::string& value) {
        text_ += "\r\n" + std::string(depth, '\t') + "<" + name + ">" + Escaped(value, false) +
                 "</" + name + ">";
    }
    void Open(int depth, const char* name) {
        text_ += "\r\n" + std::string(depth, '\t') + "<" + name + ">";
    }
    void Close(int depth, const char* name) {
        text_ += "\r\n" + std::string(depth, '\t') + "</" + name + ">";
    }
    // Closes the root and moves the text out, so it must be the last call on the object and made
    // once.
    std::string End() {
        Close(0, root_);
        return std::move(text_);
    }

private:
    const char* root_;
    std::string text_;
};

// --- reading -------------------------------------------------------------------------------------

// The tree parser with a count of the elements still open.
class CountingTreeParser : public XMLTreeParser {
public:
    void StartElement(const UStringRef<UTF8>& name, const XMLAttributeMap& attributes) override {
        XMLTreeParser::StartElement(name, attributes);
        ++open_;
    }
    void EndElement() override {
        XMLTreeParser::EndElement();
        // The count is unsigned: an end without a start would otherwise wrap it to a huge value.
        if (open_ > 0) --open_;
    }
    std::size_t Open() const { return open_; }

private:
    std::size_t open_ = 0;
};

// The root of `text`, or null for no root or elements still open at the end.
std::unique_ptr<XMLElement> CompleteRoot(const std::string& text) {
    // A text cut off in the middle must not pass as a document. For "<a><b></b>" the count runs 1,
    // 2, 1 and ends above zero, so the text is refused whatever the tree holds.
    CountingTreeParser tree;
    SimpleXML::SAXParser parser(tree);
    parser.Parse(StdToUTF8Ref(text));
    if (tree.Open() != 0 || !tree.HasRoot()) return nullptr;
    return tree.TakeRoot();
}

std::string Text(const XMLElement& element) {
    return UTF8ToStd(element.GetValue());
}

// The comparison is exact, including case. On no match `type` keeps its value, and both readers
// rely on that to keep the type they already have.
bool TypeFromText(const std::string& text, ClientComplianceType& type) {
    for (const ClientComplianceType candidate :
         {ClientComplianceType::Open, ClientComplianceType::Close, ClientComplianceType::Progress})
        if (text == ClientComplianceTypeText(candidate)) {
            type = candidate;
            return true;
        }
    return false;
}

// Invalid UTF-8 sequences of `text` replaced by U+FFFD; valid text unchanged.
std::string RepairedUTF8(const std::string& text) {
    // A bad sequence costs one byte at a time, so valid text right after it survives. For the
    // bytes E2 82 41, E2 asks for three bytes but 41 is no continuation byte, so E2 gives one
    // U+FFFD; 82 cannot start a sequence and gives another; 41 is then copied as "A".
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        // Length 0 marks bytes that cannot start a sequence: the continuation bytes 80 to BF, C0
        // and C1, which could only begin overlong forms, and everything above F4.
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        // The remaining length is tested before the loop, so that p[i] never reads past the end
        // when the text stops inside a sequence.
        bool valid = length != 0 && static_cast<std::size_t>(end - p) >= length;
        for (std::size_t i = 1; valid && i < length; ++i)
            valid = (p[i] & 0xC0) == 0x80;
        // The second byte decides the cases the lead byte leaves open. After E0 or F0 a low value
        // means an overlong form; after ED a value from A0 up means a surrogate, as in ED A0 80
        // for U+D800; after F4 a value from 90 up lies beyond U+10FFFF.
        if (valid && length == 3) {
            valid = !(lead == 0xE0 && p[1] < 0xA0) && !(lead == 0xED && p[1] >= 0xA0);
        } else if (valid && length == 4) {
            valid = !(lead == 0xF0 && p[1] < 0x90) && !(lead == 0xF4 && p[1] >= 0x90);
        }
        if (!valid) {
            out += "\xEF\xBF\xBD";
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), length);
        p += length;
    }
    return out;
}

// --- files ---------------------------------------------------------------------------------------

// The bytes of the regular file at `path`, looked at before it is opened, without following a
// link or blocking; false when there is no such file. Anything but a regular file of at most
// `limit` bytes throws, never opened.
bool ReadGuardedFile(const std::string& path, std::size_t limit, std::string& out) {
    struct stat status {};
    UnixPlatform::OwnedDescriptor file(
        UnixPlatform::OpenRegularToReadAt(AT_FDCWD, path.c_str(), false, status));
    if (!file.IsOpen()) {
        // errno still belongs to the failed open here; a call placed in between could change it
        // and turn a missing file into an exception.
        if (errno == ENOENT) return false;
        throw ClientComplianceUnsafeFile();
    }
    // Refuses an oversized file before reading any of it. The size is only a snapshot, so the loop
    // below checks again.
    if (static_cast<std::uint64_t>(status.st_size) > limit) throw ClientComplianceUnsafeFile();
    out.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw ClientComplianceUnsafeFile();
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
        // The file may grow while it is read. With a limit of 65536 bytes at most one 8192-byte
        // buffer more, 73728 bytes in all, is held before this throws. `out` then keeps the
        // partial bytes, so callers must not use it after an exception.
        if (out.size() > limit) throw ClientComplianceUnsafeFile();
    }
    return true;
}

// Writes `text` to a new file of a unique name in the folder of `location`, then renames it
// over `location`. False when any step fails; the temporary file is then gone.
bool WriteThroughTemporary(const std::string& text, const FileLocation& location,
                           const char* temporaryName) {
    // The temporary file lies in the target's own folder because rename works only within one file
    // system.
    std::string pattern = LocalPath(location.Parent()) + "/" + temporaryName + ".XXXXXX";
    // mkostemp replaces the six X characters in place, so it needs a writable, NUL-terminated
    // buffer. Afterwards `name` holds the real file name, which rename and unlink use.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    UnixPlatform::OwnedDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (!file.IsOpen()) return false;
    // mkostemp creates the file readable by its owner alone. Programs of other users must be able
    // to read it, and fchmod sets the mode regardless of the umask.
    bool written = ::fchmod(file.Get(), 0644) == 0;
    const char* next = text.data();
    std::size_t left = text.size();
    while (written && left > 0) {
        const ssize_t put = ::write(file.Get(), next, left);
        if (put < 0 && errno == EINTR) continue;
        // A result of zero counts as a failure too, so that the loop cannot spin without progress.
        if (put <= 0) {
            written = false;
            break;
        }
        // write may take only part of the data: if it takes 8192 of 10000 bytes, the next turn
        // starts at byte 8192 with 1808 left.
        next += put;
        left -= static_cast<std::size_t>(put);
    }
    // The data is forced to disk before the rename, so that after a crash the final name does not
    // stand for a file whose contents were never stored.
    written = written && ::fsync(file.Get()) == 0;
    if (written && ::rename(name.data(), LocalPath(location).c_str()) == 0) return true;
    ::unlink(name.data());
    return false;
}

// Tries three times and then gives up without telling the caller. A name that is already gone
// counts as done, and a link is itself removed, not its target.
void RemoveIfPresent(const FileLocation& location) {
    const std::string path = LocalPath(location);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
    }
}

// Makes `path` and its missing parents; the last one gets `mode` exactly (no umask).
bool MakeFolders(const std::string& path, mode_t mode) {
    // The search starts at 1 to skip the leading slash. For "/a/b/c" the loop makes "/a" and
    // "/a/b", and the call after it makes "/a/b/c". Folders that already exist are accepted.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    struct stat status {};
    // EEXIST is also reported when a file or a link has the name. lstat does not follow links, so
    // a link is refused here even if it leads to a folder.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    // mkdir applies the umask: 0777 under a umask of 022 gives 0755, which chmod then corrects. A
    // folder that already has the mode is left alone, so a process that does not own it, and could
    // not change it, still succeeds.
    if ((status.st_mode & 07777) != mode && ::chmod(path.c_str(), mode) != 0) return false;
    return true;
}

FileLocation StorageChild(const char* name) {
    return StoragePath::GetStorageLocation().Child(StdToUTF8Ref(name));
}

} // namespace

std::string ClientComplianceTypeText(ClientComplianceType type) {
    const std::optional<UStringRef<UTF8>> word = ClientComplianceTypeWord(type);
    return word ? UTF8ToStd(*word) : std::string();
}

ClientComplianceRequest CreateComplianceRequestOpen(const std::string& url, const std::string& doc,
                                                    std::uint32_t flags) {
    return {ClientComplianceType::Open, url, doc, flags};
}

ClientComplianceRequest CreateComplianceRequestClose() {
    return {ClientComplianceType::Close, {}, {}, 0};
}

ClientComplianceRequest CreateComplianceRequestProgress() {
    return {ClientComplianceType::Progress, {}, {}, 0};
}

namespace {

// The request folder of the storage folder in use, made by the first call that names it, and the
// path of its request file, which each polling round opens: the rounds neither make the folder
// again nor build the path anew. A call whose making failed leaves the next call to try again.
struct RequestFolder {
    std::mutex lock;
    std::optional<FileLocation> storage;
    FileLocation folder;
    std::string requestFile;
    bool made = false;
};

// The mutex is released on return, so callers lock it again to copy the field they want. They must
// not hold it while calling, because std::mutex is not recursive.
RequestFolder& MadeRequestFolder() {
    static RequestFolder state;
    const FileLocation& storage = StoragePath::GetStorageLocation();
    std::lock_guard locker(state.lock);
    // An empty optional differs from every location, so this branch fills the fields on the first
    // call as well as after a change of the storage folder.
    if (state.storage != storage) {
        state.storage = storage;
        state.folder = storage.Child(StdToUTF8Ref("RequestDir"));
        state.requestFile = LocalPath(state.folder.Child(U8("request.xml")));
        state.made = false;
    }
    // A failure shows only in `made`. The paths are set either way, so callers still get a name,
    // and opening or writing under it is what fails.
    if (!state.made) state.made = MakeFolders(LocalPath(state.folder), 0777);
    return state;
}

std::string RequestFilePath() {
    RequestFolder& state = MadeRequestFolder();
    std::lock_guard locker(state.lock);
    // The string is copied while the lock is held; a reference could be read while another thread
    // replaces the path after a change of storage.
    return state.requestFile;
}

} // namespace

FileLocation RequestDir() {
    RequestFolder& state = MadeRequestFolder();
    std::lock_guard locker(state.lock);
    return state.folder;
}

FileLocation ResponseDir() {
    // The installation makes this folder; without it, answers fail to be written.
    return StorageChild("ResponseDir");
}

FileLocation RequestFileName() {
    return RequestDir().Child(U8("request.xml"));
}

// WriteRequestFile does not write to this exact path: it uses the same base name with a random
// suffix, so that two writers do not share a temporary file. The response side does the same.
FileLocation TempRequestFileName() {
    return RequestDir().Child(U8("requestTemp.xml"));
}

FileLocation ResponseFileName() {
    return ResponseDir().Child(U8("response.xml"));
}

FileLocation TempResponseFileName() {
    return ResponseDir().Child(U8("responseTemp.xml"));
}

FileLocation ResponseFileFullPath() {
    return ResponseFileName();
}

// Goes through RequestDir, so asking for this path also makes the folder when it has not been made
// yet.
FileLocation ComplianceLockFileName() {
    return RequestDir().Child(U8("lockfile"));
}

std::string WriteRequestText(const ClientComplianceRequest& request) {
    DocumentText document(cRequestRoot, false);
    document.Element(1, "RequestType", ClientComplianceTypeText(request.type));
    // Close and Progress consist of their type alone; ReadRequestText builds them with empty texts
    // and zero flags.
    if (request.type == ClientComplianceType::Open) {
        document.Element(1, "RequestURL", request.siteURL);
        document.Element(1, "RequestDOC", request.document);
        document.Element(1, "RequestFlags", std::to_string(request.flags));
    }
    return document.End();
}

std::string WriteResponseText(const ClientComplianceResponse& response) {
    DocumentText document(cResponseRoot, true);
    document.Element(1, "ResponseType", ClientComplianceTypeText(response.type));
    // Answers to Open and Close carry no progress elements, so a reader finds the default
    // progressState, stateError, in them. The progress fields mean something only when the type is
    // Progress.
    if (response.type == ClientComplianceType::Progress) {
        document.Element(1, "ResponseProgressState", std::to_string(response.progressState));
        document.Element(1, "ResponseProgressError", std::to_string(response.progressError));
        document.Element(1, "ResponseProgressPercent", std::to_string(response.progressPercent));
    }
    for (const ClientComplianceResponseItem& item : response.items) {
        document.Open(1, "ResponseItem");
        document.Element(2, "Designator", item.designator);
        document.Element(2, "Result", item.result);
        document.Element(2, "ResultType", item.resultType);
        document.Element(2, "EvaluationTime", item.evaluationTime);
        document.Element(2, "Description", item.description);
        document.Element(2, "Comment", item.comment);
        document.Close(1, "ResponseItem");
    }
    return document.End();
}

// `out` is assigned only at the end, so a false return or an exception leaves the caller's record
// as it was.
bool ReadRequestText(ClientComplianceRequest& out, const std::string& text) {
    const std::unique_ptr<XMLElement> root = CompleteRoot(text);
    if (!root || UTF8ToStd(root->GetName()) != cRequestRoot) return false;
    // A request whose type is missing or unknown is taken as Progress and not refused.
    ClientComplianceType type = ClientComplianceType::Progress;
    std::string url;
    std::string doc;
    std::uint32_t flags = 0;
    // Order does not matter, and a repeated element overrides the earlier one. A repeated type
    // does so only when it is recognised: "Open" followed by an unknown word stays Open.
    for (const XMLElement& child : root->Children()) {
        const std::string name = UTF8ToStd(child.GetName());
        if (name == "RequestType")
            TypeFromText(Text(child), type);
        else if (name == "RequestURL")
            url = Text(child);
        else if (name == "RequestDOC")
            doc = Text(child);
        else if (name == "RequestFlags")
            flags = ReadAsciiDecimalNumeral(ConstData(Text(child)));
    }
    // Building the record anew drops a URL, document or flags that came with a Close or Progress.
    // A malformed flags number has already thrown by then, whatever the type.
    if (type == ClientComplianceType::Open)
        out = CreateComplianceRequestOpen(url, doc, flags);
    else
        out = type == ClientComplianceType::Close ? CreateComplianceRequestClose()
                                                  : CreateComplianceRequestProgress();
    return true;
}

ClientComplianceResponse ReadResponseText(const std::string& text) {
    const std::unique_ptr<XMLElement> root = CompleteRoot(text);
    if (!root) throw ClientComplianceResponseReadFailure();
    if (UTF8ToStd(root->GetName()) != cResponseRoot)
        throw ClientComplianceResponseBadDocumentType();
    const bool utf8 = root->HasAttribute("Encoding") &&
                      UTF8ToStd(root->GetAttribute("Encoding").Ref()) == "UTF-8";
    // Only a root marked Encoding="UTF-8" has its item texts taken as parsed; without the mark
    // each field goes through RepairedUTF8, so invalid bytes reach the caller as U+FFFD.
    const auto itemText = [utf8](const XMLElement& element) {
        return utf8 ? Text(element) : RepairedUTF8(Text(element));
    };
    ClientComplianceResponse response(ClientComplianceType::Progress);
    // `response` starts as Progress, so without this flag a document with no recognisable type
    // would look like a genuine Progress answer. Requests are treated more leniently.
    bool typeFound = false;
    for (const XMLElement& child : root->Children()) {
        const std::string name = UTF8ToStd(child.GetName());
        if (name == "ResponseType") {
            if (TypeFromText(Text(child), response.type)) typeFound = true;
        } else if (name == "ResponseProgressState") {
            response.progressState =
                static_cast<std::uint32_t>(ReadAsciiSignedDecimalNumeral(ConstData(Text(child))));
        } else if (name == "ResponseProgressError") {
            response.progressError = ReadAsciiSignedDecimalNumeral(ConstData(Text(child)));
        } else if (name == "ResponseProgressPercent") {
            response.progressPercent =
                static_cast<std::uint32_t>(ReadAsciiSignedDecimalNumeral(ConstData(Text(child))));
        } else if (name == "ResponseItem") {
            ClientComplianceResponseItem item;
            for (const XMLElement& field : child.Children()) {
                const std::string fieldName = UTF8ToStd(field.GetName());
                // Picks the member that belongs to the element's name, or null for a name not
                // known here, which is skipped. Fields that do not appear stay empty, and the item
                // is added all the same.
                std::string* target = fieldName == "Designator"       ? &item.designator
                                      : fieldName == "Result"         ? &item.result
                                      : fieldName == "ResultType"     ? &item.resultType
                                      : fieldName == "EvaluationTime" ? &item.evaluationTime
                                      : fieldName == "Description"    ? &item.description
                                      : fieldName == "Comment"        ? &item.comment
                                                                      : nullptr;
                if (target != nullptr) *target = itemText(field);
            }
            response.Add(item);
        }
    }
    if (!typeFound) throw ClientComplianceResponseTypeFailure();
    return response;
}

// False covers two cases, no file and a text that is not a request; a file that the guarded open
// refuses throws instead.
bool ReadRequestFile(ClientComplianceRequest& out, const FileLocation& location) {
    std::string text;
    if (!ReadGuardedFile(LocalPath(location), cMaximumRequestFileBytes, text)) return false;
    return ReadRequestText(out, text);
}

// Unlike a missing request, a missing response is an error and throws the read failure.
ClientComplianceResponse ReadResponseFile(const FileLocation& location) {
    std::string text;
    // A response is as large as its results; the requester trusts the agent's folder.
    if (!ReadGuardedFile(LocalPath(location), std::size_t(1) << 30, text))
        throw ClientComplianceResponseReadFailure();
    return ReadResponseText(text);
}

void WriteRequestFile(const ClientComplianceRequest& request, const FileLocation& location) {
    if (!WriteThroughTemporary(WriteRequestText(request), location, "requestTemp.xml"))
        throw ClientComplianceRequestIOWriteFailure();
}

void WriteResponseFile(const ClientComplianceResponse& response, const FileLocation& location) {
    if (!WriteThroughTemporary(WriteResponseText(response), location, "responseTemp.xml"))
        throw ClientComplianceResponseIOWriteFailure();
}

bool ClientComplianceRequestIORead(ClientComplianceRequest& out) {
    const std::string path = RequestFilePath();
    // Most rounds find no request: a look at the name says so without the descriptors of the
    // guarded open. A file that is there is opened and judged by that open, as always.
    struct stat seen {};
    // Only a certain absence ends the round here. Other errors go on to the guarded open, which
    // reports them, and so does a dangling link, because the link itself is examined and not its
    // target.
    if (::fstatat(AT_FDCWD, path.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return false;
    std::string text;
    // The file can disappear after the look above, so absence is handled a second time.
    if (!ReadGuardedFile(path, cMaximumRequestFileBytes, text)) return false;
    return ReadRequestText(out, text);
}

void ClientComplianceRequestIORelease() {
    RemoveIfPresent(RequestFileName());
}

void ClientComplianceResponseIOWrite(const ClientComplianceResponse& response) {
    WriteResponseFile(response, ResponseFileName());
}

void ClientComplianceResponseIORelease() {
    RemoveIfPresent(ResponseFileName());
}

void ClientComplianceRequestIOWrite(const ClientComplianceRequest& request) {
    WriteRequestFile(request, RequestFileName());
}

// The name itself is examined, so a link counts as a request even if its target is missing. Any
// failure of lstat reads as no request, not just absence.
bool ClientComplianceRequestExists() {
    struct stat status {};
    return ::lstat(LocalPath(RequestFileName()).c_str(), &status) == 0;
}

// Returns at once; the pacing between rounds comes from the wait in ClientAPIThread::Main.
bool ClientComplianceRequestIOWait(unsigned long /*milliseconds*/) {
    return true;
}

ClientComplianceResponse ClientComplianceResponseIORead() {
    return ReadResponseFile(ResponseFileName());
}

// Copies the bytes without parsing them, so a malformed response is copied as it stands. On a
// failure `target` keeps its earlier contents, since it is replaced only by the final rename.
void CopyClientComplianceResponseFileTo(const FileLocation& target) {
    std::string text;
    if (!ReadGuardedFile(LocalPath(ResponseFileName()), std::size_t(1) << 30, text))
        throw ClientComplianceResponseReadFailure();
    if (!WriteThroughTemporary(text, target, "responseCopy"))
        throw ClientComplianceResponseIOWriteFailure();
}

bool ReadRegularFileNoFollow(const FileLocation& location, std::size_t limit, std::string& out) {
    return ReadGuardedFile(LocalPath(location), limit, out);
}

// A name that passes can be appended to a folder's path without leaving that folder. NUL is
// excluded because system calls stop at it: "a", NUL, "b" would be checked as three characters but
// opened as "a".
bool IsSinglePathElement(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
