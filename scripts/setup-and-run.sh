#!/usr/bin/env bash
# Installs what the project needs, builds the programs of the release preset and runs the agent
# against a local test relay: a signed test deployment is generated, the loopback relay
# `zelrelay` serves it on 127.0.0.1, and `ZELClient -noservice` runs in private mount and
# process-id namespaces whose /var/opt, /etc/opt and /opt are folders under build/run, so that
# nothing of this computer's own agent folders or processes is touched. The agent log is followed
# on the terminal, with a line per report the relay takes; Ctrl-C stops the agent and the relay.
# Run as root (the namespaces and the agent's service checks need it).
#
#   scripts/setup-and-run.sh [--check] [--build-dir DIR]
#
#   --check          run unattended: wait (at most 3 minutes after the agent starts) for the
#                    milestones of a working agent, print each as it is seen, stop the agent and
#                    the relay, and exit 0 only when every one was seen; otherwise (the agent
#                    failed, the build or the relay did) name the milestones missed and exit 1
#                    (saying so when the relay refused every report the agent posted: a report
#                    milestone counts only reports the relay took)
#   --build-dir DIR  use the configured build folder DIR as it stands (CI's release build):
#                    nothing is configured again, and only what the job runs is built there
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
check=0
build=""
while (($#)); do
    case "$1" in
    --check) check=1; shift ;;
    --build-dir) build="$(cd "$2" && pwd)"; shift 2 ;;
    *) echo "usage: $0 [--check] [--build-dir DIR]" >&2; exit 2 ;;
    esac
done

run="$root/build/run"
logs="$run/var-opt/ZELClient/__ZELData/__Global/Logs"
debug_log="$run/var-opt/ZELClient/debug.log"
# The debug log's lines on the terminal: an action's download fetched and its hash checked.
debug_lines='\(action:[0-9]+\) Download url: |Download manager finished with this download|Evaluation of hash ended in'
# The file the deployment's demonstration action writes, as the agent's namespace names it
# (/var/opt/ZELDemo/ZELDemo.txt) and as this computer sees it.
demo_file="$run/var-opt/ZELDemo/ZELDemo.txt"

# The milestones of a working agent, in the order they come: what the agent log shows, a report
# that lists the deployment's three test messages as relevant, a report whose action line says the
# demonstration action ran, and the file it wrote.
milestones=(
    "log:Starting client version"
    "log:Entering Service Loop."
    "log:Successful Synchronization with site 'actionsite'"
    "report:(Dravin): relevant 1 2 3"
    "debug:(action:100) Download manager finished with this download."
    "debug:the hash is correct."
    "log:(action:100) ending action"
    "report:action 100 Executed (exit 0)"
    "file:$demo_file"
)
next=0        # the first milestone not seen yet
passed=0      # every milestone seen
fresh=0       # the run folder is this run's
failure=""    # why the check stopped early

relay_pid=""
namespace_pid=""
init_pid=""
agent_pid=""
tail_pid=""
debug_tail_pid=""
summary_pid=""
# stop_process PID SECONDS: SIGTERM, then SIGKILL once SECONDS have passed.
stop_process() {
    local pid="$1" seconds="$2"
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}
# Whether the agent still runs: its process id may name another process once it has ended.
agent_running() {
    [[ -n "$agent_pid" && -n "$init_pid" ]] &&
        [[ "$(ps -o ppid= -p "$agent_pid" 2>/dev/null | tr -d ' ')" == "$init_pid" ]]
}
# The number of report posts the relay logged when it refused every one (none taken), else 0.
refused_posts() {
    local lines
    lines="$(python3 testing/relay/report-summary "$run/relay.state.log" 2>/dev/null || true)"
    grep -q ': refused (' <<<"$lines" && ! grep -qv ': refused (' <<<"$lines" &&
        grep -c ': refused (' <<<"$lines" || echo 0
}
# What a failed check prints: why, the milestones not seen, the agent log's end, the reports.
report_failure() {
    local why="${failure:-the script ended with status $1}" refused=0 milestone="${milestones[next]:-}"
    ((fresh)) && [[ "${milestone%%:*}" == report ]] && refused="$(refused_posts)"
    # No report milestone can be seen while the relay takes no report.
    ((refused > 0)) &&
        why+="; the relay refused every report the agent posted ($refused), so the milestone \"${milestone#*:}\" was not seen"
    echo "check failed: $why; not seen:" >&2
    for milestone in "${milestones[@]:next}"; do echo "  ${milestone#*:}" >&2; done
    ((fresh)) || return 0
    echo "the agent log's last lines:" >&2
    cat "$logs"/*.log 2>/dev/null | tail -n 40 >&2
    echo "the relay's reports:" >&2
    python3 testing/relay/report-summary "$run/relay.state.log" >&2
}
# Stops every process the script started, each by its process id, on every way out: the check's
# end, a failure (set -e included), Ctrl-C. The check mode exits 0 only when it passed, else 1.
stop() {
    local status=$?
    trap - INT TERM EXIT
    set +e
    [[ "${1:-}" == signal ]] && status=0
    agent_running && stop_process "$agent_pid" 60
    # The namespace ends with its first process, which ends once the agent has; killing the
    # unshare process kills that first process (--kill-child) and so everything in the namespace.
    [[ -n "$namespace_pid" ]] && { stop_process "$namespace_pid" 5; wait "$namespace_pid" 2>/dev/null; }
    [[ -n "$relay_pid" ]] && { stop_process "$relay_pid" 10; wait "$relay_pid" 2>/dev/null; }
    for pid in "$tail_pid" "$debug_tail_pid" "$summary_pid"; do
        [[ -n "$pid" ]] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    done
    ((check && !passed)) && report_failure "$status"
    echo "stopped; the agent's folders are in $run"
    ((check)) && exit $((passed ? 0 : 1))
    exit "$status"
}
# fail MESSAGE: the script's end for a failure it saw itself (a failed check says it with the
# milestones it missed).
fail() {
    failure="$1"
    ((check)) || echo "$1" >&2
    exit 1
}
trap 'stop signal' INT TERM
trap stop EXIT

bash scripts/install-packages.sh
if [[ -z "$build" ]]; then
    # The main job needs the programs and the test CA only: neither the tests nor the benchmarks.
    cmake --preset release -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCH=OFF
    cmake --build --preset release
    build="$root/build/release"
else
    # The agent (with its crypto library links), the query co-process and the test CA.
    cmake --build "$build" --target ZELClient ovk zel_test_ca
fi

ca="$build/testing/ca"
agent="$build/agent/client/ZELClient"
[[ -x "$agent" ]] || fail "the build made no $agent"
[[ -f "$ca/ca.json" ]] || fail "the build made no test CA in $ca"

# A fresh run each time: the agent's folders, the deployment and the relay's state.
rm -rf "$run"
mkdir -p "$run/var-opt" "$run/etc-opt/ZELClient" "$run/opt/ZELClient/bin"
chmod 755 "$run/var-opt" "$run/etc-opt" "$run/opt"
fresh=1

# The relay first, on an ephemeral port; the deployment is made for the port it took.
python3 testing/relay/zelrelay serve --deployment "$run/deployment" --port 0 --control-port 0 \
    --tls auto --state "$run/relay.state" >"$run/relay.out" 2>&1 &
relay_pid=$!
for _ in $(seq 100); do
    [[ -f "$run/relay.state" ]] && break
    kill -0 "$relay_pid" 2>/dev/null || { cat "$run/relay.out" >&2; fail "the relay did not start"; }
    sleep 0.1
done
port="$(sed -n 's/^port=//p' "$run/relay.state")"
[[ -n "$port" ]] || fail "the relay wrote no port"
# The debug log at the detail that names each download's hash check.
python3 testing/deployment/zeldeploy make --ca "$ca" --out "$run/deployment" --port "$port" \
    --debug-log /var/opt/ZELClient/debug.log --setting _ZELClient_EMsg_Detail=10000
echo "relay on http://127.0.0.1:$port (log: $run/relay.state.log)"

cp "$run/deployment/actionsite.azqm" "$run/etc-opt/ZELClient/actionsite.azqm"
# What an installation leaves: an empty settings file beside the agent's storage.
mkdir -p "$run/var-opt/ZELClient"
: >"$run/var-opt/ZELClient/zelclient.config"
cp "$agent" "$run/opt/ZELClient/bin/ZELClient"
# The crypto library's builds, which the agent loads from its own folder.
cp -P "$(dirname "$agent")"/libZELcrypto*.so "$run/opt/ZELClient/bin/"
# The query co-process beside the agent, which answers the relay's fast queries.
cp "$build/tools/query/ovk/ovk" "$run/opt/ZELClient/bin/ovk"

# The agent: its settings from the deployment, then the service run in the foreground. The
# namespace's first process stays a shell that waits for it, so that the agent is not the
# namespace's init; it is stopped by its own process id. Should the unshare process be killed, the
# namespace's first process is killed with it, and so is everything in the namespace.
unshare --mount --pid --fork --kill-child --mount-proc --propagation private -- bash -c '
    set -e
    mount --bind "$1/var-opt" /var/opt
    mount --bind "$1/etc-opt" /etc/opt
    mount --bind "$1/opt" /opt
    cd /
    /opt/ZELClient/bin/ZELClient -setSettings "$1/deployment/settings.json"
    /opt/ZELClient/bin/ZELClient -noservice &
    wait $!' run-agent "$run" &
namespace_pid=$!
started=$SECONDS
for _ in $(seq 300); do
    init_pid="$(pgrep -P "$namespace_pid" | head -n 1 || true)"
    [[ -n "$init_pid" ]] && agent_pid="$(pgrep -P "$init_pid" -f -- '-noservice' | head -n 1 || true)"
    [[ -n "$agent_pid" ]] && break
    kill -0 "$namespace_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n "$agent_pid" ]] || fail "the agent did not start"

# seen MILESTONE: whether it has been reached; its line goes to $found.
seen() {
    local kind="${1%%:*}" what="${1#*:}"
    found=""
    case "$kind" in
    log) found="$(cat "$logs"/*.log 2>/dev/null | grep -F -m 1 -- "$what" || true)" ;;
    debug) found="$(grep -F -m 1 -- "$what" "$debug_log" 2>/dev/null || true)" ;;
    report)
        # A line that ends with the text: "relevant 1 2 3" is not "relevant 1 2 3 4".
        found="$(python3 testing/relay/report-summary "$run/relay.state.log" 2>/dev/null |
            awk -v t="$what" 'substr($0, length($0) - length(t) + 1) == t { print; exit }' || true)" ;;
    file) [[ -s "$what" ]] && found="$what: $(tr '\n' ' ' <"$what")" ;;
    esac
    [[ -n "$found" ]]
}

if ((check)); then
    while ((next < ${#milestones[@]} && SECONDS - started <= 180)); do
        if seen "${milestones[next]}"; then
            printf "milestone %d (%3d s): %s\n" $((next + 1)) $((SECONDS - started)) "$(sed "s/^ *//" <<<"$found")"
            next=$((next + 1))
            continue
        fi
        agent_running || fail "the agent ended"
        sleep 1
    done
    ((next == ${#milestones[@]})) || fail "not seen within 3 minutes of the agent's start"
    echo "check passed: every milestone seen in $((SECONDS - started)) s"
    passed=1
    exit 0
fi

# Follow the agent log as soon as it appears.
for _ in $(seq 300); do
    compgen -G "$logs/*.log" >/dev/null && break
    agent_running || break
    sleep 0.1
done
if compgen -G "$logs/*.log" >/dev/null; then
    tail -n +1 -F --pid="$namespace_pid" "$logs"/*.log &
    tail_pid=$!
fi
tail -n +1 -F --pid="$namespace_pid" "$debug_log" 2>/dev/null | grep --line-buffered -E "$debug_lines" |
    sed -u 's/^/debug log: /' &
debug_tail_pid=$!
# Each report the relay takes is summed up on the terminal: its sites with their relevant
# messages and the status of each action.
python3 testing/relay/report-summary --follow "$run/relay.state.log" &
summary_pid=$!
wait "$namespace_pid" || true
namespace_pid=""
agent_pid=""
