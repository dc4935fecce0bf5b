#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) and runs each
# for SECONDS. Corpora grow in BUILD/corpus/<target>; inputs that crash land in
# BUILD/artifacts/<target>/. Exit status 1 when any target found a fault.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 30 s, every target)
# Settings: VARNOX_FUZZ_BUILD_DIR (default build-fuzz).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARNOX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-30}"
shift || true
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2; }
pydicom_files=/usr/lib/python3/dist-packages/pydicom/data/test_files

# Packages first (clang, the sanitizer runtimes, pydicom's files), through the usual set-up.
"$root/scripts/setup.sh" "${VARNOX_BUILD_DIR:-$root/build}" > /dev/null
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" >&2
cmake --build "$build" -j "$(nproc)" >&2

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# seed TARGET CORPUS: the first inputs of a target's corpus.
seed() {
  local corpus="$2"
  case "$1" in
    fuzz_dataset)
      # pydicom's real-world files, the small ones (libFuzzer's max_len below).
      find "$pydicom_files" -maxdepth 1 -type f -size -256k -exec cp -n {} "$corpus/" \; ;;
    fuzz_list_file)
      printf 'a.dcm\nb.dcm\r\nc.dcm\rd.dcm\v\f\x1c\x1d\x1e' > "$corpus/breaks"
      printf 'one\xc2\x85two\xe2\x80\xa8three\xe2\x80\xa9' > "$corpus/unicode"
      printf '\n\n  spaced  \n' > "$corpus/blank" ;;
    *)
      [[ -d "$root/fuzz/seeds/$1" ]] && cp -n "$root/fuzz/seeds/$1"/* "$corpus/" ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  seed "$target" "$corpus"
  echo "== $target: $seconds s" >&2
  # A length field may ask DCMTK for up to 4 GiB at once (a deflated file can
  # declare any size); it only reserves that much and then fails at the end of
  # the data, so single allocations may be large while real use stays capped.
  if ! ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
       UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
       "$build/$target" -max_total_time="$seconds" -max_len=262144 -timeout=20 \
         -rss_limit_mb=2048 -malloc_limit_mb=8192 -print_final_stats=1 -artifact_prefix="$artifacts/" \
         "$corpus" > "$build/$target.log" 2>&1; then
    failed+=("$target")
    echo "$target found a fault; its log: $build/$target.log" >&2
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$build/$target.log" | head -20 >&2 || true
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$target.log" >&2 || true
  fi
done

if ((${#failed[@]})); then
  echo "Faults found by: ${failed[*]}" >&2
  exit 1
fi
echo "No faults found (${targets[*]}, $seconds s each)" >&2
