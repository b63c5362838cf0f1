// The relevance "in agent context", "in proxy agent context" and "in pellmarch context": which
// kind of agent program evaluates. This system ships only the endpoint agent, so the answers are
// the same in the agent and in the query tools.
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/core/Boolean.h"

namespace {

boolean in_agent_context() {
    return boolean(true);
}

boolean in_proxy_agent_context() {
    return boolean(false);
}

boolean in_pellmarch_context() {
    return boolean(false);
}

const Prop agentContext("in agent context", "in agent contexts", &in_agent_context);
const Prop proxyAgentContext("in proxy agent context", "in proxy agent contexts",
                             &in_proxy_agent_context);
const Prop pellmarchContext("in pellmarch context", "in pellmarch contexts", &in_pellmarch_context);

} // namespace
