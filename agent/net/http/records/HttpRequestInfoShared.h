// HttpRequestInfoShared: the record that the waiting caller and the worker thread of one
// request-engine exchange share. It is reference counted; whichever side drops the last reference
// frees it, so either may give up on the other. The lock guards every field but the progress
// count, which the worker raises and the caller's stall check reads without it. The worker
// signals `changed` once the lookup is done and once it has finished, so the waiting caller
// need not wait out its polling pass.
#pragma once

#include "foundation/core/threads/SharingPtr.h"
#include "foundation/io/platformhelpers/CriticalSection.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

class SocketUnified;
struct HttpRequestInfoWorker;

struct HttpRequestInfoShared {
    explicit HttpRequestInfoShared(SharingPtr<SocketUnified> exchangeSocket)
        : socket(std::move(exchangeSocket)) {}

    SharingPtr<SocketUnified> socket;
    // Written by the caller: the worker shall give up before connecting.
    bool stopRequested = false;
    // Written by the worker: the host lookup has finished.
    bool lookupDone = false;
    // Written by the caller: it has seen the lookup finish; the worker may connect.
    bool proceed = false;
    // Written by the worker: it has chosen the host to contact.
    bool started = false;
    // The answer carried a Proxy-Connection keep-alive field.
    bool keepConnection = false;
    // Raised for every block sent and every read from the socket.
    std::atomic<int> progressCount{0};
    bool finished = false;
    int result = 0;
    int status = 0;
    CriticalSectionPL lock;
    // Never held together with `lock`: a flag is set under `lock`, then Signal is called.
    std::mutex signalMutex;
    std::condition_variable changed;
    void Signal() {
        { const std::lock_guard<std::mutex> guard(signalMutex); }
        changed.notify_all();
    }
};

// A new T made from `argument`, in an owning shared pointer.
template <class T, class A>
SharingPtr<T> Create(A argument) {
    return SharingPtr<T>(new T(std::move(argument)));
}

// What a worker thread is started with. It lives on the caller's stack; the worker copies both
// members before anything else.
struct HttpRequestThreadParams {
    HttpRequestInfoWorker* worker = nullptr;
    SharingPtr<HttpRequestInfoShared> shared;
};
