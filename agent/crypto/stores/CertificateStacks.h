// Lists of certificates: owning stacks (one reference held on each certificate) and borrowing
// stacks, and whole lists read and written in PEM and as the DER list (a SET OF Certificate under
// the implicit context tag [1], first byte 0xA1). Every failure throws its own class
// (CryptoFailures.h).
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <set>

typedef OPENSSL_STACK stack_st_X509;

// Frees the stack and drops the reference held on each certificate.
void DisposeX509Stack(stack_st_X509* stack) noexcept;
// Frees only the stack; its certificates are borrowed.
void DisposeX509ReferenceStack(stack_st_X509* stack) noexcept;

class AutoX509Stack : public CryptoOwner<stack_st_X509, DisposeX509Stack> {
public:
    using CryptoOwner::CryptoOwner;
};

class AutoX509ReferenceStack : public CryptoOwner<stack_st_X509, DisposeX509ReferenceStack> {
public:
    using CryptoOwner::CryptoOwner;
};

AutoX509Stack CreateX509Stack();
// The same certificates in the same order, each with one more reference; null gives an empty
// stack.
AutoX509Stack DuplicateX509Stack(stack_st_X509* source);
// Appends the certificate and adds one reference to it (none when the push fails).
void PushX509(AutoX509Stack& stack, X509* certificate);
// Appends every non-null element of `more`; null does nothing.
void PushX509(AutoX509Stack& stack, stack_st_X509* more);
void UnshiftX509(AutoX509Stack& stack, X509* certificate);
// Removes the last (Pop) or first (Shift) element; its reference goes to the result.
AutoX509 PopX509(AutoX509Stack& stack);
AutoX509 ShiftX509(AutoX509Stack& stack);
// Puts the certificate (with one more reference) at `index`, dropping the old element's.
void ReplaceX509(AutoX509Stack& stack, int index, X509* certificate);
// The element at `index` with one more reference.
AutoX509 GetCertAsStrongRefAt(stack_st_X509* stack, int index);
// The number of elements; 0 for null.
int X509StackCount(stack_st_X509* stack);
// The element at `index`, borrowed; null outside the stack.
X509* X509StackAt(stack_st_X509* stack, int index);
// a's certificates followed by b's non-null ones, duplicates kept.
AutoX509Stack Merge(stack_st_X509* a, stack_st_X509* b);
// The distinct certificates of a and b (X509_cmp), a's copy first, in ascending X509_cmp order.
AutoX509Stack MergeDistinct(stack_st_X509* a, stack_st_X509* b);
// False, changing nothing, when an equal certificate is held; else pushes it.
bool AddOrReplaceCertificate(AutoX509Stack& stack, X509* certificate);
// Borrowed from the stack.
X509* FindCertificate(stack_st_X509* stack, X509_NAME* issuer, ASN1_INTEGER* serial);
X509* FindIssuerCertificate(stack_st_X509* stack, X509* subject);

// The DER list.
unsigned long X509StackWrittenSizeBound(stack_st_X509* stack);
// Writes at the buffer's cursor and advances it; throws DataOverflow, writing nothing, without
// room for X509StackWrittenSizeBound bytes.
void WriteX509Stack(Buffer& out, stack_st_X509* stack);
// Parses one DER list from the start of the bytes and appends its certificates to `stack`; the
// buffer is not advanced. A list that does not parse appends nothing.
void ReadX509Stack(const ConstBuffer& in, stack_st_X509* stack);

AutoX509ReferenceStack CreateX509ReferenceStack();

// One PEM certificate at least, then as many as follow; unreadable data after the first ends the
// list.
AutoX509Stack PEMReadOneOrMoreX509(BIO* bio);
AutoX509Stack ReadMultipleX509FromFile(const FileLocation& file);
// The first PEM certificate of each file, in the set's order.
AutoX509Stack ReadX509FilesIntoStack(const std::set<FileLocation>& files);
// Each certificate in PEM followed by one line feed.
void PEMWriteX509StackFile(stack_st_X509* stack, const FileLocation& file);
// The bytes of the text are the DER list.
AutoX509Stack ReadX509StackString(const UStringRef<UTF8>& bytes);
// The file's bytes, unchanged, are the DER list.
AutoX509Stack ReadX509StackFile(const FileLocation& file);
AutoX509Stack ReadBase64EncodedX509StackString(const UStringRef<UTF8>& text);
