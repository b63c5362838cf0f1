// Reading and writing the serialised form of a site file transform.
#include "agent/sites/filelist/STDFileTransform.h"

#include "foundation/core/textview/StdTextViews.h"

namespace {

// These two sizes fix where the vector ends and the key begins in the 48 bytes after the type
// byte.
constexpr std::uint32_t ivSize = 16;
constexpr std::uint32_t keySize = 32;

} // namespace

InvalidSTDFileTransform::InvalidSTDFileTransform(const char* reason)
    : ExceptionPL(StdToUTF8Ref(reason)) {}

std::string WriteSTDFileTransform(const STDFileTransform& transform) {
    // The braces make a string of exactly two characters, the first a zero byte, so the result
    // must be handled by its length and not as a C string. With a 16 byte vector and a 32 byte key
    // the encrypted form comes to 50 bytes.
    std::string bytes{'\0', static_cast<char>(transform.Type())};
    if (transform.Type() == STDFileTransform::encrypted) {
        bytes.append(transform.InitialisationVector().begin(),
                     transform.InitialisationVector().end());
        bytes.append(transform.Key().begin(), transform.Key().end());
    }
    return bytes;
}

STDFileTransform ReadSTDFileTransform(ConstBuffer& in) {
    // Each Get takes a byte off the front, so the emptiness test must come first. Empty input is
    // reported as an incompatible version too.
    if (in.IsEmpty() || in.Get() != 0)
        throw InvalidSTDFileTransform("Invalid agent-transform (incompatible version)");
    if (in.IsEmpty()) throw InvalidSTDFileTransform("Invalid agent-transform (type is missing)");
    switch (in.Get()) {
    case STDFileTransform::plain:
        return STDFileTransform::Plain();
    case STDFileTransform::compressed:
        return STDFileTransform::Compressed();
    case STDFileTransform::encrypted: {
        // Checked before the cursor arithmetic below, which would otherwise run past the end of
        // the input.
        if (in.Size() < ivSize + keySize)
            throw InvalidSTDFileTransform(
                "Invalid agent-transform (encryption key size is too short)");
        const ConstData iv(in.Cursor(), in.Cursor() + ivSize);
        const ConstData key(in.Cursor() + ivSize, in.Cursor() + ivSize + keySize);
        // Moves past both fields so that the caller finds `in` at whatever follows the transform.
        in.Skip(ivSize + keySize);
        return STDFileTransform::Encrypted(iv, key);
    }
    default:
        throw InvalidSTDFileTransform("Invalid agent-transform (unknown type)");
    }
}
