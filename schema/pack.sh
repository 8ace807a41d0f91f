#!/usr/bin/env bash
# Packs the numbered scripts of schema/system and schema/company into the update archive
# "updates.dat" (7-Zip, encrypted headers) with its manifest "makeupdates.inf", and writes the
# new-company script "defaultgdb.sql": the company base followed by every company update, so a
# new company starts at the newest version.
#
#   pack.sh SCHEMA_DIR OUT_DIR     password in VB_UPDATE_ARCHIVE_PASSWORD (given to 7zz on stdin)
#
# A script's version is its kind's letter and its number: system/0002_x.sql is "S0002",
# company/0002_x.sql is "C0002". The script itself sets DBVERSION.DB_VERSION to that version.
set -euo pipefail
src=$1
out=$2
: "${VB_UPDATE_ARCHIVE_PASSWORD:?the update archive password is not set}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

manifest="$work/makeupdates.inf"
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<updates>'
  for kind in system:Main:S company:Firm:C; do
    IFS=: read -r dir db letter <<<"$kind"
    for f in $(ls "$src/$dir"/[0-9][0-9][0-9][0-9]_*.sql 2>/dev/null | sort); do
      base=$(basename "$f")
      member="${dir}_${base}"
      cp "$f" "$work/$member"
      echo "  <script version=\"${letter}${base:0:4}\" database=\"$db\" file=\"$member\"/>"
    done
  done
  echo '</updates>'
} > "$manifest"

mkdir -p "$out"
rm -f "$out/updates.dat.tmp"
(cd "$work" && printf '%s\n%s\n' "$VB_UPDATE_ARCHIVE_PASSWORD" "$VB_UPDATE_ARCHIVE_PASSWORD" \
  | 7zz a -t7z -p -mhe=on "$out/updates.dat.tmp" ./*.sql makeupdates.inf > /dev/null)
mv -f "$out/updates.dat.tmp" "$out/updates.dat"

: > "$out/defaultgdb.sql.tmp"
for f in $(ls "$src/company"/[0-9][0-9][0-9][0-9]_*.sql | sort); do
  cat "$f" >> "$out/defaultgdb.sql.tmp"
  printf '\n' >> "$out/defaultgdb.sql.tmp"
done
mv -f "$out/defaultgdb.sql.tmp" "$out/defaultgdb.sql"
