// SET OF and SEQUENCE OF coding over the bound library's stack and DER header functions.
#include "foundation/io/cryptoseam/CryptoASN1Sets.h"

#include "foundation/io/cryptoseam/CryptoStandInSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The library's error numbers for the failures queued here.
constexpr int libraryASN1 = 13;
constexpr int reasonHeaderTooLong = 123;
constexpr int reasonTooLong = 155;
constexpr int reasonWrongTag = 168;
// ASN1_get_object's result bits: an error, and a constructed element.
constexpr int headerError = 0x80;
constexpr int headerConstructed = 0x20;

int StackSize(OPENSSL_STACK* stack) {
    return SupportFunction<int (*)(const OPENSSL_STACK*)>(CryptoSupport::OPENSSL_sk_num)(stack);
}

void* StackElement(OPENSSL_STACK* stack, int index) {
    return SupportFunction<void* (*)(const OPENSSL_STACK*, int)>(CryptoSupport::OPENSSL_sk_value)(
        stack, index);
}

void QueueError(int reason) {
    SupportFunction<void (*)()>(CryptoSupport::ERR_new)();
    SupportFunction<void (*)(const char*, int, const char*)>(CryptoSupport::ERR_set_debug)(
        __FILE__, __LINE__, "d2i_ASN1_SET");
    SupportFunction<void (*)(int, int, const char*, ...)>(CryptoSupport::ERR_set_error)(
        libraryASN1, reason, nullptr);
}

// Pops and releases every element; the stack itself stays.
void EmptyStack(OPENSSL_STACK* stack, void (*release)(void*)) {
    auto pop = SupportFunction<void* (*)(OPENSSL_STACK*)>(CryptoSupport::OPENSSL_sk_pop);
    while (StackSize(stack) > 0) {
        void* element = pop(stack);
        if (release) release(element);
    }
}

// Reads the elements of the content [p, end) onto `stack`; false when one is refused.
bool ReadElements(OPENSSL_STACK* stack, const unsigned char* p, const unsigned char* end,
                  d2i_of_void* d2i, void (*release)(void*)) {
    auto push =
        SupportFunction<int (*)(OPENSSL_STACK*, const void*)>(CryptoSupport::OPENSSL_sk_push);
    while (p < end) {
        const unsigned char* before = p;
        void* element = d2i(nullptr, &p, end - p);
        if (!element) return false;
        if (p <= before || p > end || push(stack, element) <= 0) {
            if (release) release(element);
            return false;
        }
    }
    return true;
}

} // namespace

OPENSSL_STACK* StandIn_d2i_ASN1_SET(OPENSSL_STACK** stack, const unsigned char** in, long length,
                                    d2i_of_void* d2i, void (*release)(void*), int tag,
                                    int tagClass) {
    if (!in || !*in || !d2i || length < 0) {
        // Nothing a header could be read from.
        QueueError(reasonHeaderTooLong);
        return nullptr;
    }
    const unsigned char* p = *in;
    long contentLength = 0;
    int foundTag = 0;
    int foundClass = 0;
    const int header = SupportFunction<int (*)(const unsigned char**, long*, int*, int*, long)>(
        CryptoSupport::ASN1_get_object)(&p, &contentLength, &foundTag, &foundClass, length);
    if (header & headerError) {
        QueueError(reasonHeaderTooLong);
        return nullptr;
    }
    // Only the definite-length form is read: an indefinite length (0x21) is refused as a bad tag.
    if (header != headerConstructed || foundTag != tag || foundClass != tagClass) {
        QueueError(reasonWrongTag);
        return nullptr;
    }
    if (contentLength > length - (p - *in)) {
        QueueError(reasonTooLong);
        return nullptr;
    }
    const bool reuse = stack && *stack;
    OPENSSL_STACK* result =
        reuse ? *stack
              : SupportFunction<OPENSSL_STACK* (*)()>(CryptoSupport::OPENSSL_sk_new_null)();
    if (!result) return nullptr;
    if (reuse) EmptyStack(result, release);
    const unsigned char* end = p + contentLength;
    if (!ReadElements(result, p, end, d2i, release)) {
        EmptyStack(result, release);
        if (!reuse)
            SupportFunction<void (*)(OPENSSL_STACK*)>(CryptoSupport::OPENSSL_sk_free)(result);
        return nullptr;
    }
    *in = end;
    if (stack) *stack = result;
    return result;
}

int StandIn_i2d_ASN1_SET(OPENSSL_STACK* stack, unsigned char** out, i2d_of_void* i2d, int tag,
                         int tagClass, int isSet) {
    if (!stack) return 0;
    if (!i2d) return -1;
    const int count = StackSize(stack);
    std::vector<std::basic_string<unsigned char>> encodings;
    encodings.reserve(static_cast<std::size_t>(count));
    long long contentLength = 0;
    for (int i = 0; i < count; ++i) {
        void* element = StackElement(stack, i);
        const int size = i2d(element, nullptr);
        if (size < 0) return -1;
        std::basic_string<unsigned char> encoding(static_cast<std::size_t>(size), 0);
        unsigned char* cursor = encoding.data();
        if (i2d(element, &cursor) != size) return -1;
        encodings.push_back(std::move(encoding));
        contentLength += size;
    }
    if (contentLength > INT_MAX / 2) return -1;
    const int content = static_cast<int>(contentLength);
    const int total =
        SupportFunction<int (*)(int, int, int)>(CryptoSupport::ASN1_object_size)(1, content, tag);
    if (total < 0) return -1;
    if (!out) return total;
    if (!*out) return -1;
    // DER orders the elements of a SET OF by their encodings, compared as unsigned bytes with a
    // shorter one first when it is a prefix of the other.
    if (isSet) std::sort(encodings.begin(), encodings.end());
    unsigned char* p = *out;
    SupportFunction<void (*)(unsigned char**, int, int, int, int)>(CryptoSupport::ASN1_put_object)(
        &p, 1, content, tag, tagClass);
    for (const auto& encoding : encodings) {
        std::memcpy(p, encoding.data(), encoding.size());
        p += encoding.size();
    }
    *out = p;
    return total;
}
