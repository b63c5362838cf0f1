// CompanionAgentInspectorContext: the companion agent on the same computer as the inspectors see
// it through the local channel: whether a session is active, its quarantine capability and
// state, the products that registered with their capabilities, and the interface version the
// session negotiated. Every answer is read when asked; nothing is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A walk over the registered products in key order, over the names as they stood when the walk
// started.
struct CompanionAgentInterfaceIterator {
    std::vector<std::string> products;
    std::size_t at = 0;

    const std::string& Product() const { return products[at]; }
    void Next() { ++at; }
};

class CompanionAgentInspectorContext {
public:
    virtual ~CompanionAgentInspectorContext() = default;

    // A session with the companion that the agent has acknowledged.
    virtual bool IsAgentActive() const = 0;
    virtual bool IsQuarantineCapable() const = 0;
    // The companion's last reported mode is its own product family's quarantine; never asks it.
    virtual bool IsQuarantined() const = 0;
    // "Off", "Tarnel", "All" or "Undefined state(mode)"; false, `text` untouched, when no state
    // is known.
    virtual bool GetQuarantineState(std::string& text) const = 0;
    // The companion's last quarantine result, or a negative status.
    virtual int GetQuarantineLastExitCode() const = 0;
    virtual bool ExistAgentInterface(const std::string& product) const = 0;
    // Whether the product registered the capability (exact text); `value` then becomes empty.
    virtual bool ExistAgentInterfaceCap(const std::string& product, const std::string& capability,
                                        std::string& value) const = 0;
    virtual void StartAgentInterface(CompanionAgentInterfaceIterator& iterator) const = 0;
    virtual bool FinishedAgentInterface(const CompanionAgentInterfaceIterator& iterator) const = 0;
    // A copy of the product's capabilities, lower case, in the order registered, and `flag`
    // false; for an unknown product both stay untouched.
    virtual void SetCapabilityStringsIterators(const std::string& product,
                                               std::vector<std::string>& capabilities,
                                               bool& flag) const = 0;
    // 0 without a session.
    virtual std::uint32_t GetEffectiveInterfaceVersionMax() const = 0;
};
