// Signed-attribute stacks and their encoding through the library's signed-attributes item.
#include "agent/crypto/envelopes/signing/AttributeStacks.h"

#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

namespace {

void FreeAttribute(void* attribute) {
    Crypto().X509_ATTRIBUTE_free(static_cast<X509_ATTRIBUTE*>(attribute));
}

// The encoding's length, and the bytes when `out` is not null; a length below 1 is a failure.
int Encode(OPENSSL_STACK* stack, unsigned char** out) {
    return Crypto().ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(stack), out,
                                  Crypto().PKCS7_ATTR_SIGN_it());
}

} // namespace

void DisposeX509AttributeStack(OPENSSL_STACK* stack) noexcept {
    if (stack) Crypto().sk_pop_free(stack, FreeAttribute);
}

AutoX509AttributeStack CreateX509AttributeStack() {
    AutoX509AttributeStack stack(Crypto().sk_new_null());
    if (!stack.Get()) throw CreateX509AttributeStackFailed();
    return stack;
}

void AddAttribute(AutoX509AttributeStack& stack, AutoX509Attribute attribute) {
    if (Crypto().sk_push(stack.Get(), attribute.Get()) <= 0) throw X509_ATTRIBUTE_push_Failed();
    attribute.Release();
}

void AddAttributes(AutoX509AttributeStack& stack, OPENSSL_STACK* from) {
    const int count = from ? Crypto().sk_num(from) : 0;
    for (int i = 0; i < count; ++i)
        AddAttribute(stack, DuplicateX509Attribute(
                                static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(from, i))));
}

AutoX509AttributeStack DuplicateX509AttributeStack(OPENSSL_STACK* stack) {
    AutoX509AttributeStack copy = CreateX509AttributeStack();
    AddAttributes(copy, stack);
    return copy;
}

AutoX509AttributeStack MakeSignatureAttributeStack(const OpenSSLHashValue& digest,
                                                   int contentTypeNID,
                                                   AutoASN1UTCTime signingTime) {
    AutoX509AttributeStack stack = CreateX509AttributeStack();
    AddAttribute(stack, ContentTypeAttribute(contentTypeNID));
    AddAttribute(stack, SigningTimeAttribute(std::move(signingTime)));
    AddAttribute(stack, MessageDigestAttribute(digest));
    return stack;
}

AutoX509AttributeStack MakeCountersignatureAttributeStack(const OpenSSLHashValue& digest,
                                                          AutoASN1UTCTime signingTime) {
    AutoX509AttributeStack stack = CreateX509AttributeStack();
    AddAttribute(stack, SigningTimeAttribute(std::move(signingTime)));
    AddAttribute(stack, MessageDigestAttribute(digest));
    return stack;
}

unsigned long X509AttributeStackWrittenSizeBound(OPENSSL_STACK* stack) {
    const int length = Encode(stack, nullptr);
    if (length < 1) throw X509AttributeStackWrittenSizeBoundFailed();
    return static_cast<unsigned long>(length);
}

void WriteX509AttributeStack(Buffer& out, OPENSSL_STACK* stack) {
    const int bound = Encode(stack, nullptr);
    if (bound < 1) throw WriteX509AttributeStackFailed();
    if (out.RoomSize() < static_cast<std::uint32_t>(bound)) throw DataOverflow();
    unsigned char* cursor = out.Cursor();
    const int length = Encode(stack, &cursor);
    if (length < 1 || length > bound) throw WriteX509AttributeStackFailed();
    out.Advance(static_cast<std::uint32_t>(length));
}
