// The built-in defaults of the server's settings.
#include "agent/webserver/config/HTTPServerConfiguration.h"

#include "agent/webserver/tls/TLSCipherList.h"

namespace {

FileLocation PathOf(const char* path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

} // namespace

void HTTPServerConfiguration::SetDefaults() {
    enabled = true;
    port = 52311;
    maxConnections = 2048;
    hostName = CopiedUString<UTF8>();
    bindAddressList = CopiedUString<UTF8>();
    logFile = PathOf(cDefaultLogFilePath);
    logFileMaxBytes = 52428800;
    logFileLimit = 10;
    maxRequestLineLength = 32768;
    readTimeout = TimeInterval(60 * 1000000LL);
    writeTimeout = TimeInterval(300 * 1000000LL);
    documentRoot = PathOf(cDefaultHttpServerRootPath);
    throttleKBPS = 0;
    useTLS = false;
    tls12Only = false;
    allowPlainHTTP = false;
    cipherList = CopiedUString<Local8Bit>(TLSCipherList::cDefaultCiphersRef);
    certificateFile = PathOf(cDefaultSSLCertificateFilePath);
    privateKeyFile = PathOf(cDefaultSSLPrivateKeyFilePath);
    dynamicThrottleEnabled = false;
    dynamicThrottleMaxKBPS = 0;
    dynamicThrottleMinKBPS = 0;
    dynamicThrottleFraction = 0.0;
    connectionLogFolder.Clear();
    connectionLogRetentionDays = 0;
    useKeepAlive = true;
    serveFiles = true;
    maxActiveFileDownloads = 0;
    extendedSecurityHeaders = false;
    crossOriginEmbedderPolicy = CopiedUString<UTF8>(U8("require-corp"));
    crossOriginOpenerPolicy = CopiedUString<UTF8>(U8("same-origin"));
    crossOriginResourcePolicy = CopiedUString<UTF8>(U8("same-origin"));
    requestClientCertificate = true;
}
