// The client authentication's services of the agent: the machine's host name, transfers and file
// moves, the control manager's stop, the agent log, the options that decide the relay's
// authentication, and the installed masthead and key storage.
#pragma once

class ClientAuthenticationServices;

// The agent's one set of the services.
ClientAuthenticationServices& AgentClientAuthenticationServices();
// Plugs them in; with the control services, before the registration commands or the start-up
// use the client certificate.
void InstallClientAuthenticationServices();
