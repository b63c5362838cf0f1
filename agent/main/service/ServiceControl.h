// The service manager that runs the agent as a service, as the short-lived command-line process
// sees it: whether the service runs, a lasting disable, and the command that enables and starts
// it again. SystemdServiceControl asks systemd through systemctl about "zelclient.service".
#pragma once

#include <string>
#include <vector>

class ServiceControl {
public:
    virtual ~ServiceControl() = default;
    // Whether the service manager runs the agent's service now.
    virtual bool IsOnline() = 0;
    // Stops the service and keeps it from starting again until it is enabled; false when the
    // service manager refused or could not be asked.
    virtual bool Disable() = 0;
    // Whether the service is stopped and disabled; false also when the state cannot be read.
    virtual bool IsDisabled() = 0;
    // The program (a path) and its arguments that enable and start the service.
    virtual std::vector<std::string> StartCommand() const = 0;
};

class SystemdServiceControl : public ServiceControl {
public:
    // `systemctl` is the program asked; the unit is "zelclient.service".
    explicit SystemdServiceControl(std::string systemctl = "/usr/bin/systemctl");

    // `systemctl is-active` answers "active".
    bool IsOnline() override;
    // `systemctl disable --now` succeeds.
    bool Disable() override;
    // Neither `is-active` answers "active" nor `is-enabled` "enabled", both having answered.
    bool IsDisabled() override;
    // `systemctl enable --now zelclient.service`.
    std::vector<std::string> StartCommand() const override;

private:
    std::string systemctl_;
};

// The agent's unit.
inline constexpr char cZELClientUnit[] = "zelclient.service";

// Runs `arguments` (program path first) with standard input and error on /dev/null and returns
// its first line of standard output, without the line end, when it ran and ended; nothing is
// kept of a program that could not be started. `status` receives the exit status, -1 when the
// program did not end normally.
bool RunForAnswer(const std::vector<std::string>& arguments, std::string& answer, int& status);
