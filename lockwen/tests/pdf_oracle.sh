#!/usr/bin/env bash
# Judges an encrypted PDF by tools nobody here wrote: qpdf and poppler.
#
#   pdf_oracle.sh [--input-password=P] [--owner=O] [--method=M] [--expect=LINE]... INPUT OUTPUT USERPW
#
# INPUT is the document before encryption (opened with --input-password), OUTPUT what the encryption
# made of it, USERPW the user password it was given. --method is the stream method qpdf must report
# (RC4, AESv2, AESv3); each --expect is a line that `qpdf --show-encryption` must print as it is
# (permissions, for instance "print low resolution: not allowed"). Prints one line per failed check
# and exits 1 when any failed, 0 when the output passed them all.
set -uo pipefail
inpw="" owner="" method="" expects=()
while [ $# -gt 0 ]; do
  case "$1" in
    --input-password=*) inpw=${1#*=} ;;
    --owner=*) owner=${1#*=} ;;
    --method=*) method=${1#*=} ;;
    --expect=*) expects+=("${1#*=}") ;;
    --) shift; break ;;
    -*) echo "pdf_oracle: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
[ $# -eq 3 ] || { echo "usage: pdf_oracle.sh [options] INPUT OUTPUT USERPW" >&2; exit 2; }
input=$1 output=$2 upw=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

qpdf --password="$upw" --check "$output" >"$tmp/check" 2>&1 || fail "qpdf --check: $(tail -3 "$tmp/check" | tr '\n' ' ')"
grep -q 'WARNING' "$tmp/check" && fail "qpdf --check warns: $(grep -m1 WARNING "$tmp/check")"

if qpdf --password="$upw" --show-encryption "$output" >"$tmp/enc" 2>&1; then
  grep -q '^File is not encrypted' "$tmp/enc" && fail "output is not encrypted"
  if [ "$method" = RC4 ] && ! grep -q "^stream encryption method" "$tmp/enc"; then
    # Revisions 2 and 3 know RC4 only, and qpdf names no method for them.
    grep -qE "^R = [23]\$" "$tmp/enc" || fail "no RC4 revision: $(grep "^R = " "$tmp/enc")"
  elif [ -n "$method" ]; then
    grep -q "^stream encryption method: $method\$" "$tmp/enc" || fail "stream method is not $method: $(grep 'stream encryption' "$tmp/enc")"
    grep -q "^string encryption method: $method\$" "$tmp/enc" || fail "string method is not $method"
  fi
  for line in "${expects[@]}"; do
    grep -qxF "$line" "$tmp/enc" || fail "show-encryption lacks \"$line\""
  done
else
  fail "qpdf --show-encryption: $(tail -1 "$tmp/enc")"
fi

qpdf --requires-password "$output"; rc=$?
if [ -n "$upw" ]; then
  [ $rc -eq 0 ] || fail "qpdf --requires-password gave $rc, a user password was set"
  pdfinfo "$output" >/dev/null 2>&1 && fail "pdfinfo opens the output without the password"
else
  [ $rc -eq 3 ] || fail "qpdf --requires-password gave $rc, expected 3 (encrypted, no password needed)"
fi
if [ -n "$owner" ]; then
  qpdf --password="$owner" --show-encryption "$output" >"$tmp/owner" 2>&1
  grep -q "^Supplied password is owner password" "$tmp/owner" || fail "the owner password is not recognised as such"
fi

qpdf --password="$upw" --decrypt "$output" "$tmp/plain.pdf" >/dev/null 2>&1 || [ $? -eq 3 ] || fail "qpdf --decrypt failed"
want=$(qpdf --password="$inpw" --show-npages "$input" 2>/dev/null)
got=$(qpdf --password="$upw" --show-npages "$output" 2>/dev/null)
[ -n "$want" ] && [ "$want" = "$got" ] || fail "page count: input $want, output $got"

pdfinfo -upw "$upw" "$output" >"$tmp/info" 2>&1 || fail "pdfinfo -upw cannot open the output"
pages=$(awk '/^Pages:/ {print $2}' "$tmp/info")
[ "$pages" = "$want" ] || fail "pdfinfo pages: $pages, input has $want"

pdftotext -upw "$inpw" "$input" "$tmp/in.txt" 2>/dev/null || fail "pdftotext cannot read the input"
pdftotext -upw "$upw" "$output" "$tmp/out.txt" 2>/dev/null || fail "pdftotext cannot read the output"
cmp -s "$tmp/in.txt" "$tmp/out.txt" || fail "pdftotext text differs: $(diff "$tmp/in.txt" "$tmp/out.txt" | head -4 | tr '\n' ' ')"

exit $failed
