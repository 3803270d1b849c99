#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build on copies of its seed corpus. Findings (crashes, leaks,
# time-outs) and each target's log land in <build>/findings/.
#
#   scripts/fuzz.sh <build> <seconds>  each target fuzzes for that long, two at a time
#   scripts/fuzz.sh <build> once       each target runs once over its seeds, all at once (CI)
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
# The sanitizer runtime is a shared library here (the modules need it so); it need not be the
# first library a target loads.
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
mkdir -p "$build/findings" "$build/work"

run() {
  local target=$1 name=${1#fuzz_} limit
  mkdir -p "$build/work/$name"
  cp -n "$build/corpus/$name/"* "$build/work/$name/" 2>/dev/null || true
  # Once over the seeds, a whole recorded page may take a while in one run.
  if [ "$seconds" = once ]; then limit="-runs=0 -timeout=60"; else limit="-max_total_time=$seconds -timeout=10"; fi
  "$build/fuzz/$target" $limit -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$name-" "$build/work/$name" \
    >"$build/findings/$name.log" 2>&1
  local rc=$?
  if [ $rc -eq 0 ]; then
    echo "$name: passed"
  else
    echo "$name: exit $rc"
    tail -n 30 "$build/findings/$name.log"
  fi
  return $rc
}

targets=$(cd "$build/fuzz" && find . -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | sed 's|^\./||' | sort)
if [ -z "$targets" ]; then
  echo "fuzz.sh: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
status=0
set -- $targets
if [ "$seconds" = once ]; then
  pids=()
  for t in "$@"; do
    run "$t" & pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
  exit $status
fi
while [ $# -gt 0 ]; do
  run "$1" & a=$!
  b=
  if [ $# -gt 1 ]; then run "$2" & b=$!; fi
  wait $a || status=1
  if [ -n "$b" ]; then wait $b || status=1; fi
  shift; [ $# -gt 0 ] && shift
done
exit $status
