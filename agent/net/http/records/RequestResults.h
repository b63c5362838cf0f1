// The result codes of the request engine: 0 when the exchange completed (the HTTP status says how
// it went), a negative code for each way it can fail. Wherever a failure is found while the stop
// check says stop, RequestStopped is reported instead.
#pragma once

enum RequestResult : int {
    RequestCompleted = 0,
    RequestBadScheme = -2,
    RequestUploadFileMissing = -4,
    RequestUploadFileUnreadable = -5,
    RequestNoAddress = -6,
    RequestConnectFailed = -8,
    RequestSendFailed = -9,
    RequestReceiveFailed = -10,
    RequestTlsContextFailed = -11,
    RequestTlsConnectionFailed = -12,
    RequestTlsHandshakeFailed = -13,
    RequestTlsProtocolFailed = -14,
    RequestEmptyURL = -20,
    RequestTunnelFailed = -21,
    RequestTooManyRedirects = -22,
    RequestThreadStartFailed = -23,
    // Something the worker called threw; the exchange ends, the process goes on.
    RequestThreadException = -24,
    RequestWorkerEndedEarly = -26,
    RequestWorkerDidNotEnd = -27,
    RequestStalled = -28,
    RequestChunkedBody = -29,
    RequestStopped = -100,
    RequestRetryWithAuthorization = -102,
};
