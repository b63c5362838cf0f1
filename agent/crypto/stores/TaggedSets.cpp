// The [1] SET OF lists through the binding's set coders.
#include "agent/crypto/stores/TaggedSets.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/CryptoASN1Sets.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

namespace {

constexpr int taggedSetTag = 1;
constexpr int taggedSetClass = 0x80;

} // namespace

int CryptoStackCount(OPENSSL_STACK* stack) {
    return stack ? Crypto().sk_num(stack) : 0;
}

unsigned long TaggedSetSize(OPENSSL_STACK* stack, i2d_of_void* encode) {
    const int length = Crypto().i2d_ASN1_SET(stack, nullptr, encode, taggedSetTag, taggedSetClass,
                                             cryptoASN1IsSet);
    return length > 0 ? static_cast<unsigned long>(length) : 0;
}

unsigned long WriteTaggedSet(Buffer& out, OPENSSL_STACK* stack, i2d_of_void* encode) {
    if (out.RoomSize() < TaggedSetSize(stack, encode)) throw DataOverflow();
    unsigned char* at = out.Cursor();
    const int length =
        Crypto().i2d_ASN1_SET(stack, &at, encode, taggedSetTag, taggedSetClass, cryptoASN1IsSet);
    if (length <= 0) return 0;
    out.Advance(static_cast<std::uint32_t>(length));
    return static_cast<unsigned long>(length);
}

bool AppendTaggedSet(const ConstBuffer& in, OPENSSL_STACK* stack, d2i_of_void* decode,
                     void (*release)(void*)) {
    const unsigned char* at = in.Cursor();
    OPENSSL_STACK* read = Crypto().d2i_ASN1_SET(nullptr, &at, in.Size(), decode, release,
                                                taggedSetTag, taggedSetClass);
    if (!read) return false;
    // All or nothing: the elements move over only when the target can take every one.
    const int before = CryptoStackCount(stack);
    bool moved = true;
    for (int i = 0; moved && i < CryptoStackCount(read); ++i)
        moved = Crypto().sk_push(stack, Crypto().sk_value(read, i)) > 0;
    if (!moved) {
        while (CryptoStackCount(stack) > before)
            Crypto().sk_pop(stack);
        Crypto().sk_pop_free(read, release);
        return false;
    }
    Crypto().sk_free(read);
    return true;
}
