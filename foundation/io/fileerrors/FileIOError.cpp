// FileIOError: the body that holds the code, the paths and the last message made, and the steps
// that make the message.
#include "foundation/io/fileerrors/FileIOError.h"

#include "foundation/io/fileerrors/MakeErrorString.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>

struct FileIOError::Body {
    Body(int code, UStringRef<UTF8> first, UStringRef<UTF8> second)
        : code(code), firstPath(first), secondPath(second) {}

    int code;
    CopiedUString<UTF8> firstPath;
    CopiedUString<UTF8> secondPath;
    // The last message made, and its local 8-bit form (the text what() hands out).
    CopiedUString<UTF8> message;
    std::string localMessage;
};

namespace {

bool SameText(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    return std::equal(a.begin(), a.begin() + a.SizeInUnits(), b.begin(),
                      b.begin() + b.SizeInUnits());
}

// One step of the message: `pattern` with the text so far and one more value.
AutoUString<UTF8> Step(UStringRef<UTF8> pattern, const AutoUString<UTF8>& sofar,
                       UStringRef<UTF8> value) {
    return MakeUString(UFormat(pattern, pattern) + sofar.Ref() + value);
}

} // namespace

FileIOError::FileIOError(int code)
    : body_(std::make_unique<Body>(code, UStringRef<UTF8>(), UStringRef<UTF8>())) {}

FileIOError::FileIOError(int code, UStringRef<UTF8> firstPath, UStringRef<UTF8> secondPath)
    : body_(std::make_unique<Body>(code, firstPath, secondPath)) {}

FileIOError::FileIOError(const FileIOError& other)
    : DebuggableException(other),
      body_(std::make_unique<Body>(other.body_->code, other.body_->firstPath,
                                   other.body_->secondPath)) {}

FileIOError& FileIOError::operator=(const FileIOError& other) {
    // Made completely before anything is replaced; self-assignment copies harmlessly.
    std::unique_ptr<Body> copy =
        std::make_unique<Body>(other.body_->code, other.body_->firstPath, other.body_->secondPath);
    DebuggableException::operator=(other);
    body_ = std::move(copy);
    return *this;
}

FileIOError::~FileIOError() = default;

int FileIOError::GetCode() const noexcept {
    return body_->code;
}

UStringRef<UTF8> FileIOError::GetFirstPath() const noexcept {
    return body_->firstPath.Ref();
}

UStringRef<UTF8> FileIOError::GetSecondPath() const noexcept {
    return body_->secondPath.Ref();
}

void FileIOError::MakeErrorMessage() const {
    const AutoUString<UTF8> className =
        UnixPlatform::ToUTF8(EncodingCast<UStringRef<Local8Bit>>(DebuggableException::what()));
    const UStringRef<UTF8> named = U8("File error \"{e}\"");
    AutoUString<UTF8> text = MakeUString(UFormat(named, named) + className.Ref());
    if (!body_->firstPath.IsEmpty()) text = Step(U8("{s} on \"{p}\""), text, body_->firstPath);
    if (!body_->secondPath.IsEmpty()) text = Step(U8("{s} and \"{p}\""), text, body_->secondPath);
    if (body_->code != 0) {
        const AutoUString<UTF8> error = MakeErrorString(static_cast<std::uint32_t>(body_->code));
        text = Step(U8("{s} : \"{e}\""), text, error);
    }
    // Replaced only when the text changed, so that texts handed out stay valid meanwhile.
    if (!SameText(body_->message.Ref(), text.Ref())) body_->message = text.Ref();
}

const char* FileIOError::what() const noexcept {
    try {
        MakeErrorMessage();
        const AutoUString<Local8Bit> local = UnixPlatform::ToLocal8Bit(body_->message.Ref());
        if (body_->localMessage.compare(0, std::string::npos, local.begin(), local.SizeInUnits()) !=
            0)
            body_->localMessage.assign(local.begin(), local.SizeInUnits());
        return body_->localMessage.c_str();
    } catch (...) {
        return DebuggableException::what();
    }
}

UStringRef<UTF8> FileIOError::uwhat() const noexcept {
    try {
        MakeErrorMessage();
        return body_->message.Ref();
    } catch (...) {
        return DebuggableException::uwhat();
    }
}
