#!/usr/bin/env bash
# Builds a libFuzzer target with clang under ASan and UBSan and runs it.
#   run_fuzz.sh TARGET [SECONDS]     TARGET: pdfparser (the corpus files seed it)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
target=${1:-pdfparser}
seconds=${2:-120}
out=${FUZZ_OUT:-$root/build-fuzz}
mkdir -p "$out/corpus-$target"
sources=("$root"/lockwen/pdf/pdfobjects.cpp "$root"/lockwen/pdf/pdferrors.cpp "$root"/lockwen/pdf/pdfparser.cpp)
for extra in pdffilters.cpp; do
  [ -f "$root/lockwen/pdf/$extra" ] && sources+=("$root/lockwen/pdf/$extra")
done
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$here/${target}_fuzz.cpp" "${sources[@]}" -lz -o "$out/${target}_fuzz"
cp "$root"/lockwen/tests/corpus/*.pdf "$out/corpus-$target/" 2>/dev/null || true
"$out/${target}_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$out/corpus-$target"
