#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang as libFuzzer binaries (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and fuzzes each in turn, one job at a time.
#
#   scripts/fuzz.sh [minutes per target] [target ...]     (default: 2 minutes, every target)
#
# Inputs that reach new code collect in build-fuzz/corpus/<target>/ (kept between runs); an input that
# makes a target fail is written to build-fuzz/crashes/<target>/ and the script ends with status 1.
# Such an input belongs in fuzz/<target>/seeds/ once its fault is mended.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-2}
shift || true
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for dir in fuzz/*/; do
        name=$(basename "$dir")
        [ -f "fuzz/$name/fuzz_$name.cpp" ] && targets+=("$name")
    done
fi

# What the fuzz build needs beyond the normal build: clang and its libFuzzer runtime.
bash scripts/install-deps.sh clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLEXIBELL_FUZZ=ON -DLEXIBELL_TESTS=OFF -DLEXIBELL_BENCH=OFF -DLEXIBELL_WERROR=OFF
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
summary=()
for t in "${targets[@]}"; do
    max_len=16384
    [ "$t" = like ] && max_len=1024 # SQLite's own LIKE, the reference, is slow on long patterns
    [ "$t" = apkg ] && max_len=65536 # a package holds a database of pages of 512 bytes and more
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
    log="build-fuzz/fuzz_$t.log"
    echo "== fuzz_$t: $minutes min"
    result=ok
    "build-fuzz/fuzz/fuzz_$t" -max_total_time=$((minutes * 60)) -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t/" \
        "build-fuzz/corpus/$t" "fuzz/$t/seeds" >"$log" 2>&1 || { result=FAULT; status=1; }
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    summary+=("$(printf '%-12s %12s executions  %s' "$t" "${runs:-?}" "$result")")
    [ "$result" = ok ] || tail -n 40 "$log"
done
printf '%s\n' "${summary[@]}"
exit $status
