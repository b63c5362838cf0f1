// CpuBudget: how a long-running reader yields to the processor budget of the evaluation it works
// for. The reader calls Balance after each piece of work; the base does nothing, and the agent's
// budget sleeps when its evaluation has used its share of processor time.
#pragma once

class CpuBudget {
public:
    virtual ~CpuBudget() = default;
    // optional: the plain budget never pauses: readers that work for no evaluation (the query
    // tools', a reader given no budget) run at full speed.
    virtual void Balance() {}
};
