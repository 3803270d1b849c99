#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a number of seconds each, two at a time, on
# copies of the seed corpora. Findings (crashes, leaks, time-outs) land in <build>/findings/.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
mkdir -p "$build/findings" "$build/work"
status=0
run() {
  local target=$1 name=${1#fuzz_}
  mkdir -p "$build/work/$name"
  cp -n "$build/corpus/$name/"* "$build/work/$name/" 2>/dev/null || true
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$name-" "$build/work/$name" \
    >"$build/findings/$name.log" 2>&1
  local rc=$?
  echo "$name: exit $rc, $(grep -c '' "$build/findings/$name.log") log lines"
  return $rc
}
targets=$(cd "$build/fuzz" && find . -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | sed 's|^\./||' | sort)
set -- $targets
while [ $# -gt 0 ]; do
  run "$1" & a=$!
  b=
  if [ $# -gt 1 ]; then run "$2" & b=$!; fi
  wait $a || status=1
  if [ -n "$b" ]; then wait $b || status=1; fi
  shift; [ $# -gt 0 ] && shift
done
exit $status
