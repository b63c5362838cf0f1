// The transfer that "download now" and "download now as" make on their worker thread: the
// agent's HTTP transport (Transport::GetURL) unless a test puts another in place.
#pragma once

class AuthenticationHandler;
class FileLocation;
class HeaderHandler;
class TransportStatus;
class URL;

using DownloadNowTransport = TransportStatus (*)(const URL& url, const FileLocation& target,
                                                 unsigned long long& bytes, HeaderHandler& headers,
                                                 AuthenticationHandler& authentication,
                                                 bool (*stopped)());

// Null puts the agent's transport back.
void SetDownloadNowTransport(DownloadNowTransport transport);
