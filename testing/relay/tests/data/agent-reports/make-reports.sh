#!/usr/bin/env bash
# Makes the reports of this folder: the reports the real agent posted to the loopback relay, read
# by the report summary's tests (relay_report_summary). The agent of a build tree runs as the main
# job runs it (scripts/setup-and-run.sh: private mount and process-id namespaces whose /var/opt,
# /etc/opt and /opt are folders of a temporary run folder) on the deployment of content.json:
# messages 1 and 2 always relevant, 3 relevant until the file /var/opt/ZELFixture/flip exists,
# 4 never relevant, and action 200, whose program ends with status 3. The run goes through:
#   1. the first report, a full one whose state lines are all difference lines ("+1");
#   2. message 3 no longer relevant (the flip file made): a report carrying "-3";
#   3. a full refresh (the relay's registration answer asks for one, and a notice makes the agent
#      register again): a report of absolute lines ("=1", "!3");
#   4. the action results of action 200, its program's exit code 3 among them.
# With --refused it makes the reports of ../refused-reports instead: the main job's deployment
# (messages 1, 2 and 3 relevant, the demonstration action 100), on a relay that refuses every post
# (the report-status setting 0: HTTP 200 with "x-tarnel-ridezevi-status: 0"; the second post answered
# 500 by a fault), until a report carries action 100's result.
# It keeps the relay's log records of the registrations and the reports (state.log, with the
# body paths relative to its folder, and each record's status, fault and reply head) and the
# report bodies (state.log.bodies/N.body), replacing those there were. Run as root from anywhere:
#
#   testing/relay/tests/data/agent-reports/make-reports.sh [--refused] [BUILD_DIR]
#                                                          (default build/release)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../../../.." && pwd)"
refused=0
if [[ "${1:-}" == --refused ]]; then
    refused=1
    shift
fi
build="$(cd "${1:-$root/build/release}" && pwd)"
out="$here"
((refused)) && out="$(cd "$here/../refused-reports" && pwd)"
relay="$root/testing/relay/zelrelay"
run="$(mktemp -d /tmp/zel-agent-reports.XXXXXX)"
relay_pid=""
namespace_pid=""

stop() {
    set +e
    local agent
    agent="$(pgrep -P "$(pgrep -P "$namespace_pid" | head -n 1)" -f -- '-noservice')"
    [[ -n "$agent" ]] && kill -TERM "$agent" 2>/dev/null && sleep 5
    [[ -n "$namespace_pid" ]] && { kill -KILL "$namespace_pid" 2>/dev/null; wait "$namespace_pid"; }
    [[ -n "$relay_pid" ]] && { kill -TERM "$relay_pid"; wait "$relay_pid"; }
    rm -rf "$run"
}
trap stop EXIT

# wait_for_report REGEX: waits (at most 3 minutes) for a posted report with a line matching REGEX.
# The agent reports at least once a minute.
wait_for_report() {
    for _ in $(seq 360); do
        grep -qE "$1" "$run"/relay.state.log.bodies/*.body 2>/dev/null && return 0
        sleep 0.5
    done
    echo "no report with a line matching $1" >&2
    exit 1
}

python3 "$relay" serve --deployment "$run/deployment" --port 0 --control-port 0 \
    --state "$run/relay.state" >"$run/relay.out" 2>&1 &
relay_pid=$!
for _ in $(seq 100); do
    [[ -f "$run/relay.state" ]] && break
    sleep 0.1
done
port="$(sed -n 's/^port=//p' "$run/relay.state")"
# The agent listens for the relay's notices on the port its registration answer names: one that is
# free here, since another agent on this computer may hold the default.
udp_port="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 "$relay" ctl --state "$run/relay.state" set agent-udp-port="$udp_port" >/dev/null
# Reports may follow each other every 5 seconds rather than every minute.
content=(--content "$here/content.json")
if ((refused)); then
    content=()
    python3 "$relay" ctl --state "$run/relay.state" set report-status=0 >/dev/null
fi
python3 "$root/testing/deployment/zeldeploy" make --ca "$build/testing/ca" --out "$run/deployment" \
    --port "$port" "${content[@]}" --setting _ZELClient_Report_MinimumInterval=5
mkdir -p "$run/var-opt/ZELClient" "$run/var-opt/ZELFixture" "$run/etc-opt/ZELClient" \
    "$run/opt/ZELClient/bin"
chmod 755 "$run" "$run/var-opt" "$run/etc-opt" "$run/opt"
cp "$run/deployment/actionsite.azqm" "$run/etc-opt/ZELClient/actionsite.azqm"
: >"$run/var-opt/ZELClient/zelclient.config"
cp "$build/agent/client/ZELClient" "$build/tools/query/ovk/ovk" "$run/opt/ZELClient/bin/"
cp -P "$build"/agent/client/libZELcrypto*.so "$run/opt/ZELClient/bin/"
unshare --mount --pid --fork --kill-child --mount-proc --propagation private -- bash -c '
    set -e
    mount --bind "$1/var-opt" /var/opt
    mount --bind "$1/etc-opt" /etc/opt
    mount --bind "$1/opt" /opt
    cd /
    /opt/ZELClient/bin/ZELClient -setSettings "$1/deployment/settings.json" >/dev/null
    /opt/ZELClient/bin/ZELClient -noservice &
    wait $!' run-agent "$run" &
namespace_pid=$!

if ((refused)); then
    wait_for_report '^\+1'
    # The second post is answered 500 (the relay's fault is armed once the first is logged).
    python3 "$relay" ctl --state "$run/relay.state" fault match=/cgi-bin/vavoravozovu/PostResults.exe \
        kind=status status=500 count=1 >/dev/null
    wait_for_report ':id=100:.*:s=Executed:'
else
    wait_for_report '^\+1'
    touch "$run/var-opt/ZELFixture/flip"
    wait_for_report '^-3'
    python3 "$relay" ctl --state "$run/relay.state" set forcerefresh=true >/dev/null
    # Notice 7 asks the agent to register again.
    python3 "$relay" ctl --state "$run/relay.state" notify type=7 arg=0 >/dev/null
    wait_for_report '^=1'
    wait_for_report ':id=200:.*:ec=3:'
fi

kept="$(mktemp -d "$out/.kept.XXXXXX")"
mkdir "$kept/state.log.bodies"
python3 - "$run/relay.state.log" "$kept" <<'EOF'
import json, os, shutil, sys
log, kept = sys.argv[1:]
with open(log, encoding="utf-8") as records, open(os.path.join(kept, "state.log"), "w") as out:
    for line in records:
        record = json.loads(line)
        path = record.get("path", "")
        if record.get("event") != "request" or not path.endswith(("clientregister.exe",
                                                                  "PostResults.exe")):
            continue
        if path.endswith("clientregister.exe") and "RequestType=FetchCommands" in record["target"]:
            continue
        trimmed = {key: record[key] for key in ("event", "number", "path", "target")}
        if path.endswith("PostResults.exe"):
            # What the relay answered: whether the agent took the post for a success.
            trimmed.update({key: record.get(key) for key in ("status", "fault", "reply_head")})
        if "body_file" in record and path.endswith("PostResults.exe"):
            name = os.path.join("state.log.bodies", os.path.basename(record["body_file"]))
            shutil.copyfile(record["body_file"], os.path.join(kept, name))
            trimmed["body_file"] = name
        out.write(json.dumps(trimmed) + "\n")
EOF
rm -rf "$out/state.log" "$out/state.log.bodies"
mv "$kept/state.log" "$kept/state.log.bodies" "$out/"
rmdir "$kept"
echo "reports kept in $out"
