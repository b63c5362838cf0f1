// Certificate stacks through the crypto library's generic stack, and the certificate list formats.
#include "agent/crypto/stores/CertificateStacks.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/TaggedSets.h"
#include "foundation/formats/base64/Base64Decoder.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/io/encodings/WholeFiles.h"
#include "foundation/text/streams/DataFilterer.h"

#include <map>
#include <string>

namespace {

// BIO_ctrl's end-of-file question.
constexpr int bioControlEndOfFile = 2;

// Has the signature that sk_pop_free calls for each element. It drops one reference, so a
// certificate held elsewhere lives on.
void FreeCertificateElement(void* certificate) {
    Crypto().X509_free(static_cast<X509*>(certificate));
}

// The library's certificate coders as the set coders take them.
void* DecodeCertificateElement(void** object, const unsigned char** in, long length) {
    return Crypto().d2i_X509(reinterpret_cast<X509**>(object), in, length);
}
// As with the library's other encoders, a null out asks for the length alone; otherwise the bytes
// are written and *out moves past them.
int EncodeCertificateElement(const void* object, unsigned char** out) {
    return Crypto().i2d_X509(static_cast<X509*>(const_cast<void*>(object)), out);
}

// Orders certificates by X509_cmp and not by address, so two separately parsed copies of one
// certificate count as the same map key.
struct CertificateOrder {
    bool operator()(X509* a, X509* b) const { return Crypto().X509_cmp(a, b) < 0; }
};

} // namespace

void DisposeX509Stack(stack_st_X509* stack) noexcept {
    if (stack) Crypto().sk_pop_free(stack, FreeCertificateElement);
}

void DisposeX509ReferenceStack(stack_st_X509* stack) noexcept {
    if (stack) Crypto().sk_free(stack);
}

AutoX509Stack CreateX509Stack() {
    AutoX509Stack stack(Crypto().sk_new_null());
    if (!stack.Get()) throw CreateX509StackFailed();
    return stack;
}

int X509StackCount(stack_st_X509* stack) {
    return CryptoStackCount(stack);
}

// The range check also covers a null stack: its count is 0, so index 0 is already outside. Null
// can therefore mean a bad index or a stored null element.
X509* X509StackAt(stack_st_X509* stack, int index) {
    if (index < 0 || index >= X509StackCount(stack)) return nullptr;
    return static_cast<X509*>(Crypto().sk_value(stack, index));
}

// Null elements are copied too, which keeps the indexes equal to the source's. If a push throws,
// the owner releases the references taken so far.
AutoX509Stack DuplicateX509Stack(stack_st_X509* source) {
    AutoX509Stack copy = CreateX509Stack();
    for (int i = 0; i < X509StackCount(source); ++i)
        PushX509(copy, X509StackAt(source, i));
    return copy;
}

// The reference is added after the push has succeeded, so a failure leaves the certificate's count
// as it was. A null certificate is stored as a null element.
void PushX509(AutoX509Stack& stack, X509* certificate) {
    if (!Crypto().sk_push(stack.Get(), certificate)) throw PushX509Failed();
    if (certificate) Crypto().X509_up_ref(certificate);
}

// The count is read again on each pass, so `more` must not be the stack being appended to: it
// would grow with every push and the loop would not end. If a push throws, the certificates
// appended before it stay.
void PushX509(AutoX509Stack& stack, stack_st_X509* more) {
    for (int i = 0; i < X509StackCount(more); ++i)
        if (X509* certificate = X509StackAt(more, i)) PushX509(stack, certificate);
}

void UnshiftX509(AutoX509Stack& stack, X509* certificate) {
    if (!Crypto().sk_unshift(stack.Get(), certificate)) throw UnshiftX509Failed();
    if (certificate) Crypto().X509_up_ref(certificate);
}

// The stack's own reference moves into the result, so none is added. An empty stack throws, and so
// does a null element, which has been removed by then.
AutoX509 PopX509(AutoX509Stack& stack) {
    X509* certificate = stack.Get() ? static_cast<X509*>(Crypto().sk_pop(stack.Get())) : nullptr;
    if (!certificate) throw PopX509Failed();
    return AutoX509(certificate);
}

AutoX509 ShiftX509(AutoX509Stack& stack) {
    X509* certificate = stack.Get() ? static_cast<X509*>(Crypto().sk_shift(stack.Get())) : nullptr;
    if (!certificate) throw ShiftX509Failed();
    return AutoX509(certificate);
}

// An index outside the stack or a null element there throws before anything changes.
void ReplaceX509(AutoX509Stack& stack, int index, X509* certificate) {
    X509* old = X509StackAt(stack.Get(), index);
    if (!old) throw ReplaceX509Failed();
    if (!Crypto().sk_set(stack.Get(), index, certificate)) throw ReplaceX509Failed();
    // The new reference is taken before the old one is dropped. When a certificate with one
    // reference replaces itself, its count goes from 1 to 2 and back to 1; the other way round it
    // would be freed while still in the stack.
    if (certificate) Crypto().X509_up_ref(certificate);
    Crypto().X509_free(old);
}

// A bad index throws here, while a null element comes back as an empty owner. X509StackAt alone
// gives null for both.
AutoX509 GetCertAsStrongRefAt(stack_st_X509* stack, int index) {
    if (index < 0 || index >= X509StackCount(stack)) throw InvalidIndexForX509Stack();
    X509* certificate = X509StackAt(stack, index);
    if (certificate) Crypto().X509_up_ref(certificate);
    return AutoX509(certificate);
}

// The first list is duplicated with its null elements, whereas the second goes through the
// overload that skips them.
AutoX509Stack Merge(stack_st_X509* a, stack_st_X509* b) {
    AutoX509Stack merged = DuplicateX509Stack(a);
    PushX509(merged, b);
    return merged;
}

// The map borrows the pointers, and emplace keeps an entry that is already there. Merging A, B
// with an equal copy of B and C gives A, B and C, with B taken from the first list. The result
// follows the map's order, not the order of the inputs.
AutoX509Stack MergeDistinct(stack_st_X509* a, stack_st_X509* b) {
    std::map<X509*, bool, CertificateOrder> collected;
    for (stack_st_X509* stack : {a, b})
        for (int i = 0; i < X509StackCount(stack); ++i)
            if (X509* certificate = X509StackAt(stack, i)) collected.emplace(certificate, true);
    AutoX509Stack merged = CreateX509Stack();
    for (const auto& entry : collected)
        PushX509(merged, entry.first);
    return merged;
}

// An equal certificate already held stays where it is, and the new object is not taken. The search
// is linear and passes over null elements, which X509_cmp could not read.
bool AddOrReplaceCertificate(AutoX509Stack& stack, X509* certificate) {
    for (int i = 0; i < X509StackCount(stack.Get()); ++i) {
        X509* element = X509StackAt(stack.Get(), i);
        if (element && Crypto().X509_cmp(element, certificate) == 0) return false;
    }
    PushX509(stack, certificate);
    return true;
}

// A null argument ends in the same exception as a search without a match, so callers get a
// non-null pointer or a throw. The pointer is valid as long as the stack keeps the certificate.
X509* FindCertificate(stack_st_X509* stack, X509_NAME* issuer, ASN1_INTEGER* serial) {
    X509* found = stack && issuer && serial
                      ? Crypto().X509_find_by_issuer_and_serial(stack, issuer, serial)
                      : nullptr;
    if (!found) throw FindCertificateFailed();
    return found;
}

// X509_check_issued answers 0 for a match. It compares names and key identifiers but does not
// verify the signature, so the result is a candidate issuer. The first match wins, and a
// self-signed subject held in the stack can be its own issuer.
X509* FindIssuerCertificate(stack_st_X509* stack, X509* subject) {
    if (stack && subject)
        for (int i = 0; i < X509StackCount(stack); ++i) {
            X509* element = X509StackAt(stack, i);
            if (element && Crypto().X509_check_issued(element, subject) == 0) return element;
        }
    throw FindIssuerCertificateFailed();
}

unsigned long X509StackWrittenSizeBound(stack_st_X509* stack) {
    return TaggedSetSize(stack, EncodeCertificateElement);
}

void WriteX509Stack(Buffer& out, stack_st_X509* stack) {
    WriteTaggedSet(out, stack, EncodeCertificateElement);
}

void ReadX509Stack(const ConstBuffer& in, stack_st_X509* stack) {
    if (!AppendTaggedSet(in, stack, DecodeCertificateElement, FreeCertificateElement))
        throw ReadX509StackFailed();
}

AutoX509ReferenceStack CreateX509ReferenceStack() {
    AutoX509ReferenceStack stack(Crypto().sk_new_null());
    if (!stack.Get()) throw CreateX509ReferenceStackFailed();
    return stack;
}

// The push adds the stack's reference and the local owner drops its own, which leaves the stack as
// the holder.
AutoX509Stack PEMReadOneOrMoreX509(BIO* bio) {
    AutoX509Stack stack = CreateX509Stack();
    AutoX509 first = PEMReadX509(bio);
    PushX509(stack, first.Get());
    // An answer of 0 means more data is waiting. Text after the last certificate, such as a blank
    // line, passes this test but yields no certificate, and the break then ends the list.
    while (Crypto().BIO_ctrl(bio, bioControlEndOfFile, 0, nullptr) == 0) {
        AutoX509 next = PEMTryReadX509(bio);
        if (!next.Get()) break;
        PushX509(stack, next.Get());
    }
    return stack;
}

AutoX509Stack ReadMultipleX509FromFile(const FileLocation& file) {
    CheckOpenSSLInitialized();
    AutoBIO bio = NewFileReadBIO(file);
    return PEMReadOneOrMoreX509(bio.Get());
}

// The set removes repeated locations, but the same certificate found in two different files is
// pushed twice.
AutoX509Stack ReadX509FilesIntoStack(const std::set<FileLocation>& files) {
    AutoX509Stack stack = CreateX509Stack();
    for (const FileLocation& file : files)
        PushX509(stack, ReadX509File(file).Get());
    return stack;
}

void PEMWriteX509StackFile(stack_st_X509* stack, const FileLocation& file) {
    FileWriteBIO bio(file);
    for (int i = 0; i < X509StackCount(stack); ++i) {
        PEMWriteX509(bio.Get(), X509StackAt(stack, i));
        Crypto().BIO_write(bio.Get(), "\n", 1);
    }
    // Reached after the whole list has been written; an exception from an earlier write skips the
    // commit.
    bio.Commit();
}

AutoX509Stack ReadX509StackString(const UStringRef<UTF8>& bytes) {
    AutoX509Stack stack = CreateX509Stack();
    ReadX509Stack(ConstBuffer(ConstData(bytes.begin(), bytes.SizeInUnits())), stack.Get());
    return stack;
}

AutoX509Stack ReadX509StackFile(const FileLocation& file) {
    // The DER list is binary: its bytes are taken as they are, never as text.
    const std::string bytes = ReadFileIntoRawString(file);
    AutoX509Stack stack = CreateX509Stack();
    ReadX509Stack(ConstBuffer(ConstData(bytes.data(), bytes.size())), stack.Get());
    return stack;
}

// The decoded bytes are kept in a local string because the buffer handed to ReadX509Stack refers
// to them while it parses.
AutoX509Stack ReadBase64EncodedX509StackString(const UStringRef<UTF8>& text) {
    Base64Decoder decoder;
    const std::string bytes = ApplyFilter(ConstData(text.begin(), text.SizeInUnits()), decoder);
    AutoX509Stack stack = CreateX509Stack();
    ReadX509Stack(ConstBuffer(ConstData(bytes.data(), bytes.size())), stack.Get());
    return stack;
}
