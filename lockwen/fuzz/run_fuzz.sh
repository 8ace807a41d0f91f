#!/usr/bin/env bash
# Builds a libFuzzer target with clang under ASan and UBSan and runs it, the corpus files as seeds.
#   run_fuzz.sh TARGET [SECONDS]
#     TARGET  pdfparser: the lexer and object parser alone
#             pdfencrypt: a whole document loaded, encrypted and read back
#   FUZZ_OUT  build and working folder (default build-fuzz in the repository)
#   FUZZ_JOBS parallel fuzzing processes (default 1)
#   FUZZ_BUILD_ONLY=1 only builds; FUZZ_REPLAY=1 only runs the inputs given after SECONDS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
target=${1:-pdfparser}
seconds=${2:-120}
shift $(( $# < 2 ? $# : 2 ))
out=${FUZZ_OUT:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
mkdir -p "$out/corpus-$target"
case "$target" in
  pdfparser)
    sources=("$root"/lockwen/pdf/pdfobjects.cpp "$root"/lockwen/pdf/pdferrors.cpp "$root"/lockwen/pdf/pdfparser.cpp
             "$root"/lockwen/pdf/pdffilters.cpp)
    libs=(-lz)
    defines=() ;;
  pdfencrypt)
    # The whole engine and the security handler, as the library links them.
    sources=()
    for f in "$root"/lockwen/pdf/*.cpp "$root"/lockwen/crypto/*.cpp; do
      case "$f" in *_test.cpp|*_tooltest.cpp) continue ;; esac
      sources+=("$f")
    done
    sources+=("$root"/lockwen/lockwen_impl.cpp "$root"/lockwen/common_ole.cpp)
    libs=(-lz -lcrypto)
    defines=(-DLOCKWEN_HAVE_CRYPTO=1) ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "${defines[@]}" -I"$root" "$here/${target}_fuzz.cpp" "${sources[@]}" "${libs[@]}" -o "$out/${target}_fuzz"
[ "${FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0
if [ "${FUZZ_REPLAY:-0}" = 1 ]; then
  exec "$out/${target}_fuzz" -rss_limit_mb=2048 "$@"
fi
cp "$root"/lockwen/tests/corpus/*.pdf "$out/corpus-$target/" 2>/dev/null || true
cd "$out"
"$out/${target}_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/$target-" "$out/corpus-$target"
