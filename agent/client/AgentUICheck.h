// The evaluation-speed check against the user interface over the agent's options, control and
// evaluation managers: the service loop runs it each pass, and the control manager when a child
// user interface starts to hurry the agent.
#pragma once

// User-interface speed while a user interface shows its main dialog or a child user interface
// hurries the agent, idle speed again when neither holds; other speeds are left alone.
void AgentClientUICheck();
