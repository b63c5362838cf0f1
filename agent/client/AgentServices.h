// The start-up's wiring: the services that lower layers reach only through the seams that this
// folder installs, one function per subsystem, each called at the start-up step where its
// service is first needed. Each may be called again; a second call installs the same services.
#pragma once

// The background evaluation, the advice list and pool, the relevant-message evaluator, the
// notation store and the idle interruptor of the main loop.
void InstallAgentServices();
// The settings, log and control services that the option cache and the control manager lean on.
void InstallControlServices();
// Sites: the site hooks and interface hooks, the masthead guard, the content log, the location
// events, the gather hooks and the subscription services.
void InstallSiteServices();
// Registration, relay selection and the host-selector log, the command poll's credentials.
void InstallRegistrationServices();
// Reports, analyses and the property manager (after the action site's data folder is known).
void InstallReportServices();
// Workers: worker set-up and the upload manager's environment.
void InstallWorkerServices();
