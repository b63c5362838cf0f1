#!/usr/bin/env bash
# Measures what CI costs on a 2-core machine: the wall and CPU time of a cold and of a warm run of
# .ci/run, each in a fresh clone and pinned to two cores with taskset.
#
#   scripts/ci-cost.sh [--cores LIST] [--ref COMMIT] [--debug-build] [--keep] [--keep-going]
#                      [--save DIR]
#
# The cold run starts from an empty ccache of its own (CCACHE_DIR in a temporary folder, so the
# developer's cache is neither read nor wiped); the warm run is a second fresh clone in another
# folder that uses the cache the cold run filled, as CI does right after a developer's build. Its
# ccache hit rate is printed too.
#   --cores LIST    the CPUs to run on (taskset's list, default 0,1)
#   --ref COMMIT    the commit to measure (default HEAD), so that two commits can be compared
#   --debug-build   measure only the debug configure and build instead of the whole of .ci/run
#   --keep          keep the clones and the cache folder (printed at the end)
#   --keep-going    a failing ctest is reported in the log and the run goes on, so that a test that
#                   fails now and then does not leave a run without its figures
#   --save DIR      copy each run's log (every line stamped with the minutes and seconds since the
#                   run's start), its build trees' ninja logs and ctest cost data to DIR, so that
#                   where the time goes can be read after the clones are gone
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores=0,1
ref=HEAD
steps=ci
keep=0
keep_going=0
save=
while (($#)); do
    case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --ref) ref="$2"; shift 2 ;;
    --debug-build) steps=debug; shift ;;
    --keep) keep=1; shift ;;
    --keep-going) keep_going=1; shift ;;
    --save) save="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    *) echo "usage: $0 [--cores LIST] [--ref COMMIT] [--debug-build] [--keep] [--keep-going]" \
            "[--save DIR]" >&2
       exit 2 ;;
    esac
done
commit="$(git -C "$root" rev-parse --verify "$ref^{commit}")"
# The clones lie beside this checkout, not below /tmp: the xovk tests' launcher mounts a test
# folder over /tmp, which would hide a program built there.
work="$(mktemp -d "$(dirname "$root")/ci-cost.XXXXXX")"
# As open as a checkout's folder: tests that start a program as another user (nobody) reach it
# through this folder, which mktemp makes for its owner alone.
chmod 755 "$work"
cleanup() {
    if ((keep)); then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
export CCACHE_DIR="$work/ccache"
mkdir -p "$CCACHE_DIR"
ncores="$(taskset -c "$cores" nproc)"
# Ninja and ctest see the pinned CPUs through nproc only in some versions: say it outright.
export CMAKE_BUILD_PARALLEL_LEVEL="$ncores"

# With --keep-going, .ci/run and the scripts it runs (all through bash) find this ctest first.
if ((keep_going)); then
    ctest() {
        command ctest "$@" || echo "ci-cost: ctest $* failed; going on" | tee -a "$CI_COST_FAILURES"
    }
    export -f ctest
fi

# run_steps DIR: the commands that CI runs, in a clone at DIR.
run_steps() {
    cd "$1"
    if [[ "$steps" == debug ]]; then
        cmake --preset debug -DZEL_WERROR=ON
        cmake --build --preset debug
    else
        bash .ci/run
    fi
}

# stamp: each line of the input, after the minutes and seconds since it started.
stamp() {
    local start=$EPOCHSECONDS line t
    while IFS= read -r line; do
        t=$((EPOCHSECONDS - start))
        printf '[%3d:%02d] %s\n' $((t / 60)) $((t % 60)) "$line"
    done
}

# save_results NAME DIR: the run's log, ninja logs and ctest cost data, to the --save folder.
save_results() {
    [[ -n "$save" ]] || return 0
    cp "$work/$1.log" "$save/$1.log"
    local tree
    for tree in "$2"/build/*/; do
        tree="$(basename "$tree")"
        [[ -f "$2/build/$tree/.ninja_log" ]] && cp "$2/build/$tree/.ninja_log" "$save/$1-$tree.ninja_log"
        [[ -f "$2/build/$tree/Testing/Temporary/CTestCostData.txt" ]] &&
            cp "$2/build/$tree/Testing/Temporary/CTestCostData.txt" "$save/$1-$tree.CTestCostData.txt"
    done
    return 0
}

# measure NAME: one fresh clone, the steps under taskset, its times and ccache figures.
measure() {
    local name="$1" dir="$work/$1" log="$work/$1.log"
    export CI_COST_FAILURES="$work/$1.failures"
    git clone -q --no-checkout "$root" "$dir"
    git -C "$dir" checkout -q --detach "$commit"
    ccache -z >/dev/null
    local TIMEFORMAT="%R %U %S"
    local times
    times="$( { time (taskset -c "$cores" bash -c "$(declare -f run_steps); steps=$steps; run_steps $dir" \
        2>&1 | stamp >"$log") ; } 2>&1 )" || {
        save_results "$name" "$dir"
        echo "$name run failed; its log: $log" >&2
        keep=1
        exit 1
    }
    save_results "$name" "$dir"
    read -r wall user sys <<<"$times"
    printf '%-5s wall %6.1f min   CPU %6.1f min (user %.0f s, sys %.0f s)\n' "$name" \
        "$(bc -l <<<"$wall/60")" "$(bc -l <<<"($user+$sys)/60")" "$user" "$sys"
    ccache -s | sed -n 's/^ *\(Hits\|Misses\):/      ccache \1:/p' | head -2
    if [[ -s "$CI_COST_FAILURES" ]]; then
        sed 's/^/      /' "$CI_COST_FAILURES"
        keep=1
    fi
}

echo "commit $commit, steps: $steps, cores: $cores ($ncores), under $work"
measure cold
# The cold clone goes before the warm run (unless --keep): the warm run then finds the cold run's
# results in the cache alone, not through files of the first clone that the cache names, as CI's
# clone does when the first checkout is elsewhere or gone; and the disk holds one build tree.
((keep)) || rm -rf "$work/cold"
measure warm
