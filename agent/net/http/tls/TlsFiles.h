// The files a TLS context takes by path (trust files, certificates, private keys), read through
// the file layer's reading path (NewFileReadBIO: only a regular file is ever opened, a named pipe
// or a device someone put at a setting's path is refused unopened) and handed to the library from
// memory. Each answers false where the library's own file calls fail, and leaves the thread's
// error queue as those do: the reasons of a failure queued, none after a success.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

struct ssl_ctx_st;

namespace TlsFiles {

// Adds every certificate and revocation list of the PEM file to the context's trust store: false
// when the file cannot be read or holds neither.
bool LoadTrustFile(ssl_ctx_st* context, const FileLocation& file);
// The first certificate of the PEM file as the context's own and the ones behind it as its chain.
bool UseCertificateChainFile(ssl_ctx_st* context, const FileLocation& file);
// One certificate, or the private key, from a file in PEM or DER form.
bool UseCertificateFile(ssl_ctx_st* context, const FileLocation& file, bool der);
bool UsePrivateKeyFile(ssl_ctx_st* context, const FileLocation& file, bool der);

} // namespace TlsFiles
