// HTTPServerConfiguration: the one record of every setting of the HTTPS server for peer agents:
// whether it runs, where it listens, its limits and time-outs, the folder it serves, its TLS
// material and flags, its throttle defaults, its connection log and its header policy values.
// Every part of the server reads its settings from this record alone, by constant reference.
//
// The record is filled in three layers: SetDefaults gives the built-in defaults, the agent's
// loader (HTTPServerConfigurationLoader.h) overwrites what the agent exposes as options, and the
// server manager sets the port, the document root and the certificate and key files.
#pragma once

#include "agent/webserver/tls/EncryptionCredentials.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

// The built-in paths.
inline constexpr char cDefaultHttpServerRootPath[] = "/var/opt/ZELRelay/wwwrootzel";
inline constexpr char cDefaultLogFilePath[] = "/var/log/ZELRelay.log";
inline constexpr char cDefaultSSLCertificateFilePath[] = "/var/opt/ZELRelay/certfile.pem";
inline constexpr char cDefaultSSLPrivateKeyFilePath[] = "/var/opt/ZELRelay/private.key";

struct HTTPServerConfiguration {
    // Every text and location empty, no credentials, no connection log, every flag and number 0.
    HTTPServerConfiguration() = default;
    HTTPServerConfiguration(const HTTPServerConfiguration&) = delete;
    HTTPServerConfiguration& operator=(const HTTPServerConfiguration&) = delete;

    // The built-in defaults, below beside each member; `credentials` and `contentTypeFile` stay
    // as they are, and the connection log folder becomes null.
    void SetDefaults();

    // The server is to run at all (default true).
    bool enabled = false;
    // The TCP port (52311).
    std::uint32_t port = 0;
    // Most connections kept at once (2048).
    std::uint32_t maxConnections = 0;
    // The host name, as configured (empty). Nothing reads it.
    CopiedUString<UTF8> hostName;
    // The local addresses to listen on, ";"-separated; empty: every address (empty).
    CopiedUString<UTF8> bindAddressList;
    // A server log file and its two bounds (cDefaultLogFilePath, 50 MiB, 10). Nothing reads them.
    FileLocation logFile;
    std::uint32_t logFileMaxBytes = 0;
    std::uint32_t logFileLimit = 0;
    // The longest physical line of a request, in bytes (32768).
    std::uint32_t maxRequestLineLength = 0;
    // Idle time-outs of a connection reading a request (60 s) and writing a response (300 s).
    TimeInterval readTimeout;
    TimeInterval writeTimeout;
    // The folder whose files are served (cDefaultHttpServerRootPath).
    FileLocation documentRoot;
    // The total send rate in KiB/s, shared among the writing connections and not applied to
    // loopback peers; 0: no fixed limit (0).
    std::uint32_t throttleKBPS = 0;
    // The server builds its own TLS context from `credentials` or the two files (false).
    bool useTLS = false;
    // The TLS context refuses protocol versions below TLS 1.2 (false).
    bool tls12Only = false;
    // Plain HTTP is accepted on the TLS port, and without `useTLS` a self-signed certificate is
    // made (false).
    bool allowPlainHTTP = false;
    // The cipher list of a context the server builds itself (the default list).
    CopiedUString<Local8Bit> cipherList;
    // A PEM certificate (chain) file and a private-key file (cDefaultSSLCertificateFilePath,
    // cDefaultSSLPrivateKeyFilePath).
    FileLocation certificateFile;
    FileLocation privateKeyFile;
    // Dynamic throttling and the back channel are allowed (false).
    bool dynamicThrottleEnabled = false;
    // Bounds of dynamic throttling in KiB/s, shared among the writing connections; 0: none (0).
    std::uint32_t dynamicThrottleMaxKBPS = 0;
    std::uint32_t dynamicThrottleMinKBPS = 0;
    // The target load of dynamic throttling as a fraction (0 < f <= 1); 0: none (0).
    double dynamicThrottleFraction = 0.0;
    // A certificate and key held in memory (left alone by SetDefaults).
    EncryptionCredentials credentials;
    // The folder of the per-day connection log; null: none (null).
    NullOr<FileLocation> connectionLogFolder;
    // Days after which a connection log file is deleted; 0: never (0).
    std::uint32_t connectionLogRetentionDays = 0;
    // Keep-alive; when false every response says "Connection: close" (true).
    bool useKeepAlive = false;
    // File requests are served; false answers them 501 (true).
    bool serveFiles = false;
    // Most files sent at once; 0: no limit (0).
    std::uint32_t maxActiveFileDownloads = 0;
    // Responses also carry the two extended security headers and files their content type
    // (false).
    bool extendedSecurityHeaders = false;
    // The three cross-origin policy values ("require-corp", "same-origin", "same-origin").
    // Nothing sends them.
    CopiedUString<UTF8> crossOriginEmbedderPolicy;
    CopiedUString<UTF8> crossOriginOpenerPolicy;
    CopiedUString<UTF8> crossOriginResourcePolicy;
    // A file of extra extension-to-type pairs; empty: the built-in table only (left alone by
    // SetDefaults).
    FileLocation contentTypeFile;
    // The TLS context asks every client for a certificate (true).
    bool requestClientCertificate = false;
};
