#!/usr/bin/env bash
# Benchmark: each row of the program against its physical floor, on the same
# generated files, page cache warm, in one run. Prints one table.
# Usage: scripts/bench.sh [N]   (N files, default 1000)
# Settings: VARNOX_BUILD_DIR (default build), BENCH_REPEAT (runs per row, the
# fastest counts; default 3), BENCH_DIR (work folder; default a new temporary one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARNOX_BUILD_DIR:-$root/build}"
count="${1:-1000}"
repeat="${BENCH_REPEAT:-3}"
[[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [N]" >&2; exit 2; }

"$root/scripts/setup.sh" "$build"
# The window row needs a display.
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
cmake --build "$build" -j "$(nproc)" --target bench_generate_ct_series bench_rescan bench_upload bench_items varnox_bench >&2
bin="$build/bench"

work="${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/varnox-bench.XXXXXX")}"
mkdir -p "$work"
site_pid=""
cleanup() {
  local status=$?
  # The site ends by our signal; its exit status is not the benchmark's.
  if [[ -n "$site_pid" ]]; then
    kill "$site_pid" 2> /dev/null || true
    wait "$site_pid" 2> /dev/null || true
  fi
  [[ -n "${BENCH_DIR:-}" ]] || rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

echo "Generating $count files in $work/in" >&2
"$bin/bench_generate_ct_series" "$count" "$work/in"
size_mb=$(du -sm "$work/in" | cut -f1)

# measure NAME PREPARE COMMAND...: runs PREPARE then COMMAND $repeat times;
# sets seconds[NAME] (fastest wall time) and rss[NAME] (largest peak RSS, MB).
declare -A seconds rss
measure() {
  local name="$1" prepare="$2"; shift 2
  local best="" peak=0 i start end took kb
  for ((i = 0; i < repeat; i++)); do
    eval "$prepare"
    sync  # no write-back of an earlier run lands inside this one
    cat "$work"/in/* > /dev/null
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/rss" "$@" > /dev/null 2> "$work/stderr" || {
      echo "$name failed:" >&2; tail -5 "$work/stderr" >&2; exit 1; }
    end=$(date +%s%N)
    took=$(( (end - start) / 1000 ))
    kb=$(tail -1 "$work/rss")
    [[ -z "$best" || "$took" -lt "$best" ]] && best=$took
    (( kb > peak )) && peak=$kb
  done
  seconds[$name]=$(awk -v us="$best" 'BEGIN { printf "%.3f", us / 1e6 }')
  rss[$name]=$(awk -v kb="$peak" 'BEGIN { printf "%.1f", kb / 1024 }')
}

measure cp 'rm -rf "$work/cp"' cp -r "$work/in" "$work/cp"
measure annonymise 'rm -rf "$work/out"' "$bin/varnox_bench" annonymise "$work/in" "$work/out" --no-run-gui
measure b3sum ':' b3sum --no-mmap --num-threads 1 "$work"/out/*.dcm
measure rescan ':' "$bin/bench_rescan" "$work/out"

# Containers walked item by item: four times the items must cost about four
# times as much, not sixteen (de-identifying a sequence; the pixel hash of
# encapsulated fragments).
measure items_25k ':' "$bin/bench_items" sequence 25000
measure items ':' "$bin/bench_items" sequence 100000
measure frags_25k ':' "$bin/bench_items" fragments 25000 "$work"
measure fragments ':' "$bin/bench_items" fragments 100000 "$work"

# The upload: the test site on a free loopback port with an account made for
# this run; each run starts from an empty site (no duplicates).
site_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
site="http://127.0.0.1:$site_port"
export VARNOX_SITE_USER=bench VARNOX_SITE_NONCE="$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
export VARNOX_SITE_PASSWORD="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
export VARNOX_BENCH_SITE_PASSWORD="$VARNOX_SITE_PASSWORD"
mkdir -p "$work/site"
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/tests/site/run_site.py" --port "$site_port" \
  --data "$work/site" > "$work/site.log" 2>&1 &
site_pid=$!
for ((i = 0; i < 200; i++)); do
  [[ "$(curl -s "$site/test-control/ping" || true)" == "$VARNOX_SITE_NONCE" ]] && break
  kill -0 "$site_pid" 2> /dev/null || { echo "the test site did not start:" >&2; tail -5 "$work/site.log" >&2; exit 1; }
  sleep 0.1
done
(( i < 200 )) || { echo "the test site did not answer on $site" >&2; exit 1; }
empty_site='curl -sf -X POST "$site/test-control/reset" > /dev/null; cat "$work"/out/* > /dev/null'
measure curl "$empty_site" "$root/bench/curl_upload.sh" "$site" bench "$work/out"
measure upload "$empty_site" "$bin/bench_upload" "$site" bench "$work/out"

# The window: from process start to the last record of its first list rebuild
# (one "add series: " record per series tile), read from its own log file.
measure_window() {
  local series=$(( count < 4 ? count : 4 )) best="" peak=0 i start took kb log last pid child
  local logs="$build/bench/home/logs"
  mkdir -p "$work/home" "$logs"
  for ((i = 0; i < repeat; i++)); do
    rm -rf "$work/watch"
    sync
    cat "$work"/in/* > /dev/null
    ls "$logs" > "$work/before"
    start=$(date +%s%N)
    HOME="$work/home" /usr/bin/time -f "%M" -o "$work/rss" "$bin/varnox_bench" \
      --input-dir "$work/in" --output-dir "$work/watch" --silent-fail --no-clear-files-on-close \
      > /dev/null 2>&1 &
    pid=$!
    log=""
    while :; do
      [[ -z "$log" ]] && log=$(ls "$logs" | grep -vxF -f "$work/before" | head -1 || true)
      if [[ -n "$log" ]] && (( $(grep -c "\] add series: " "$logs/$log" || true) >= series )); then break; fi
      kill -0 "$pid" 2> /dev/null || { echo "the window ended before its first rebuild" >&2; exit 1; }
      sleep 0.05
    done
    last=$(grep "\] add series: " "$logs/$log" | sed -n "${series}p" | cut -c2-24)
    took=$(( ($(date -d "$last" +%s%N) - start) / 1000 ))
    child=$(pgrep -P "$pid" || true)
    [[ -n "$child" ]] && kill "$child"
    wait "$pid" 2> /dev/null || true
    kb=$(grep -E '^[0-9]+$' "$work/rss" | tail -1)
    [[ -z "$best" || "$took" -lt "$best" ]] && best=$took
    (( ${kb:-0} > peak )) && peak=$kb
  done
  seconds[window]=$(awk -v us="$best" 'BEGIN { printf "%.3f", us / 1e6 }')
  rss[window]=$(awk -v kb="$peak" 'BEGIN { printf "%.1f", kb / 1024 }')
}
measure_window

row() {  # NAME FLOOR TARGET
  awk -v name="$1" -v s="${seconds[$1]}" -v floor="$2" -v fs="${seconds[$2]}" \
      -v target="$3" -v mb="${rss[$1]}" -v fmb="${rss[$2]}" 'BEGIN {
    ratio = fs > 0 ? s / fs : 0
    printf "%-12s %9.3f  %-8s %9.3f  %6.2fx  %6s  %-5s %9.1f %9.1f\n", name, s, floor, fs, ratio,
           "<" target "x", (ratio <= target ? "ok" : "MISS"), mb, fmb }'
}

echo
echo "varnox benchmark: $count files, $size_mb MB, fastest of $repeat runs, page cache warm"
printf "%-12s %9s  %-8s %9s  %7s  %6s  %-5s %9s %9s\n" row seconds floor seconds ratio target "" "RSS MB" "floor MB"
row annonymise cp 1.5
row rescan b3sum 1.3
row window annonymise 1.3
row upload curl 1.5
row items items_25k 5
row fragments frags_25k 5
awk -v a="${rss[annonymise]}" -v r="${rss[rescan]}" -v w="${rss[window]}" -v u="${rss[upload]}" 'BEGIN {
  peak = a > r ? a : r; peak = peak > w ? peak : w; peak = peak > u ? peak : u
  printf "peak memory %.1f MB (target < 150 MB at N = 1000, not growing with N): %s\n", peak, peak < 150 ? "ok" : "MISS" }'
