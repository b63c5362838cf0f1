#!/usr/bin/env bash
# Installs what the project needs, builds the release preset and runs the agent against a local
# test relay: a signed test deployment is generated, the loopback relay `zelrelay` serves it on
# 127.0.0.1, and `ZELClient -noservice` runs in a private mount namespace whose /var/opt, /etc/opt
# and /opt are folders under build/run, so that nothing of this computer's own agent folders is
# touched. The agent log is followed on the terminal; Ctrl-C stops the agent and the relay.
# Run as root (the namespace and the agent's service checks need it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-packages.sh
# The main job needs the programs only, not the tests.
cmake --preset release -DZEL_BUILD_TESTS=OFF
cmake --build --preset release

build="$root/build/release"
run="$root/build/run"
ca="$build/testing/ca"
agent="$build/agent/client/ZELClient"
[[ -x "$agent" ]] || { echo "the build made no $agent" >&2; exit 1; }
[[ -f "$ca/ca.json" ]] || { echo "the build made no test CA in $ca" >&2; exit 1; }

# A fresh run each time: the agent's folders, the deployment and the relay's state.
rm -rf "$run"
mkdir -p "$run/var-opt" "$run/etc-opt/ZELClient" "$run/opt/ZELClient/bin"
chmod 755 "$run/var-opt" "$run/etc-opt" "$run/opt"

relay_pid=""
agent_pid=""
tail_pid=""
summary_pid=""
stop() {
    trap - INT TERM EXIT
    [[ -n "$agent_pid" ]] && kill -TERM "$agent_pid" 2>/dev/null && wait "$agent_pid" 2>/dev/null
    [[ -n "$relay_pid" ]] && kill -TERM "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null
    [[ -n "$tail_pid" ]] && kill "$tail_pid" 2>/dev/null
    [[ -n "$summary_pid" ]] && kill "$summary_pid" 2>/dev/null
    echo "stopped; the agent's folders are in $run"
}
trap stop INT TERM EXIT

# The relay first, on an ephemeral port; the deployment is made for the port it took.
python3 testing/relay/zelrelay serve --deployment "$run/deployment" --port 0 --control-port 0 \
    --tls auto --state "$run/relay.state" >"$run/relay.out" 2>&1 &
relay_pid=$!
for _ in $(seq 100); do
    [[ -f "$run/relay.state" ]] && break
    kill -0 "$relay_pid" 2>/dev/null || { cat "$run/relay.out" >&2; exit 1; }
    sleep 0.1
done
port="$(sed -n 's/^port=//p' "$run/relay.state")"
[[ -n "$port" ]] || { echo "the relay wrote no port" >&2; exit 1; }
python3 testing/deployment/zeldeploy make --ca "$ca" --out "$run/deployment" --port "$port"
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

# The agent: its settings from the deployment, then the service run in the foreground.
unshare --mount --propagation private -- bash -c '
    set -e
    mount --bind "$1/var-opt" /var/opt
    mount --bind "$1/etc-opt" /etc/opt
    mount --bind "$1/opt" /opt
    cd /
    /opt/ZELClient/bin/ZELClient -setSettings "$1/deployment/settings.json"
    exec /opt/ZELClient/bin/ZELClient -noservice' run-agent "$run" &
agent_pid=$!

# Follow the agent log as soon as it appears.
logs="$run/var-opt/ZELClient/__ZELData/__Global/Logs"
for _ in $(seq 300); do
    compgen -G "$logs/*.log" >/dev/null && break
    kill -0 "$agent_pid" 2>/dev/null || break
    sleep 0.1
done
if compgen -G "$logs/*.log" >/dev/null; then
    tail -n +1 -F "$logs"/*.log &
    tail_pid=$!
fi
# Each report the relay takes is summed up on the terminal: its sites and their relevant messages.
python3 testing/relay/report-summary --follow "$run/relay.state.log" &
summary_pid=$!
wait "$agent_pid" || true
agent_pid=""
