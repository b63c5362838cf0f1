// The stop checks of long transfers. GetStopFunctor never stops; subsystems derive their own
// checks from it. GetStopAdapter wraps a plain stop function for the waiting side: its call
// operator asks the function, while GetStop (what a worker polls) stays false.
#pragma once

class GetStopFunctor {
public:
    // optional: a transfer whose caller has no stop of its own is never stopped, which is what
    // the plain check stands for; the subsystems' checks answer their own stop requests.
    virtual bool GetStop() { return false; }
    // optional: the waiting side asks the same question as the worker unless a check (the
    // adapter of a plain stop function) answers it apart.
    virtual bool operator()() { return GetStop(); }
    // Whether the waiting side must process messages while it sleeps.
    // optional: only a check whose caller waits on a thread with messages to process says so.
    virtual bool GetProcessMessages() { return false; }
    virtual ~GetStopFunctor() = default;
};

class GetStopAdapter : public GetStopFunctor {
public:
    explicit GetStopAdapter(bool (*stop)() = nullptr) : stop_(stop) {}

    bool operator()() override { return stop_ ? stop_() : false; }
    bool GetProcessMessages() override { return stop_ != nullptr; }

private:
    bool (*stop_)();
};
