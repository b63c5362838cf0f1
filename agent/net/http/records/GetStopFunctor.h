// The stop checks of long transfers. GetStopFunctor never stops; subsystems derive their own
// checks from it. GetStopAdapter wraps a plain stop function for the waiting side: its call
// operator asks the function, while GetStop (what a worker polls) stays false.
#pragma once

class GetStopFunctor {
public:
    virtual bool GetStop() { return false; }
    virtual bool operator()() { return GetStop(); }
    // Whether the waiting side must process messages while it sleeps.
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
