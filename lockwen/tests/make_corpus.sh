#!/usr/bin/env bash
# Rebuilds the committed test corpus from nothing but the tools on this machine (ghostscript, qpdf,
# poppler's pdftocairo). Run it by hand when the corpus needs a new file; the tests only read the
# committed files and MANIFEST, so a tool upgrade cannot change them under the tests.
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Three pages of text with Hungarian accented letters (through the standard Latin-1 encoding of the
# base fonts), so that pdftotext has something to compare.
cat > text.ps <<'PS'
%!PS
/F { /Helvetica findfont exch scalefont setfont } def
/L { moveto show } def
1 1 3 {
  /n exch def
  14 F
  (Berjegyzek oldal) 72 720 L
  n 10 string cvs 250 720 L
  11 F
  (Kovacs Bela  alapber 450000 Ft) 72 690 L
  (Nagy Anna  alapber 512000 Ft) 72 672 L
  (Levonasok: szja, tb jarulek) 72 654 L
  showpage
} for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 \
   -sOutputFile=gs_text.pdf text.ps
cp gs_text.pdf "$out/gs_text.pdf"

# A one-page drawing with a filled path and an image, through cairo.
cat > draw.ps <<'PS'
%!PS
0.2 0.4 0.8 setrgbcolor
100 500 moveto 300 500 lineto 200 700 lineto closepath fill
/Helvetica findfont 18 scalefont setfont
0 setgray 72 400 moveto (Cairo abra) show
gsave 72 200 translate 64 64 scale
8 8 8 [8 0 0 8 0 0] { <00ff00ff00ff00ffff00ff00ff00ff0000ff00ff00ff00ffff00ff00ff00ff0000ff00ff00ff00ffff00ff00ff00ff0000ff00ff00ff00ffff00ff00ff00ff00> } image
grestore
showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=draw.pdf draw.ps
pdftocairo -pdf draw.pdf "$out/cairo_drawing.pdf"
pdftocairo -pdf gs_text.pdf "$out/cairo_text.pdf"

# qpdf's forms of the same text document.
qpdf --qdf --object-streams=disable gs_text.pdf "$out/qpdf_qdf.pdf"
qpdf --object-streams=generate gs_text.pdf "$out/qpdf_objstm.pdf"
qpdf --linearize gs_text.pdf "$out/qpdf_linearized.pdf"
# A hybrid file: a classic table whose trailer points at a cross-reference stream with the objects
# that only the stream lists.
qpdf --object-streams=generate --linearize gs_text.pdf "$out/qpdf_linearized_objstm.pdf"

for variant in "r2:40:" "r3:128:--use-aes=n" "r4:128:--use-aes=y" "r5:256:--force-R5" "r6:256:"; do
  IFS=: read -r name bits extra <<<"$variant"
  qpdf --allow-weak-crypto --encrypt user owner $bits $extra -- \
       gs_text.pdf "$out/qpdf_${name}_userpw.pdf"
  qpdf --allow-weak-crypto --encrypt "" owner $bits $extra -- \
       gs_text.pdf "$out/qpdf_${name}_ownerpw.pdf"
done

# An incremental update: the original file, then a new page-1 object and info dictionary with a
# second cross-reference section pointing back with /Prev.
python_free_update() {
  local src=$1 dst=$2
  cp "$src" "$dst"
  local size startxref infonum
  size=$(qpdf --show-xref "$src" | awk '{n=$1} END {sub(":","",n); print n+1}')
  startxref=$(tail -c 64 "$src" | tr '\r' '\n' | grep -A1 startxref | tail -1)
  local off
  off=$(stat -c %s "$dst")
  printf '%d 0 obj\n<< /Title (Frissitett berjegyzek) /Producer (kezzel) >>\nendobj\n' "$size" >> "$dst"
  local xref
  xref=$(stat -c %s "$dst")
  local root
  root=$(qpdf --show-object=trailer "$src" | grep -o '/Root [0-9]* 0 R')
  printf 'xref\n0 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \ntrailer\n<< /Size %d %s /Info %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n' \
    "$size" "$off" "$((size+1))" "$root" "$size" "$startxref" "$xref" >> "$dst"
}
qpdf --object-streams=disable gs_text.pdf plain.pdf
python_free_update plain.pdf "$out/incremental_update.pdf"

# Damaged files made by hand from the plain classic-table file.
cp plain.pdf "$out/damaged_xref_offsets.pdf"
# Shift every in-use offset of the table by 7 bytes: the offsets all point into the middle of objects.
perl -0pi -e 's/^(\d{10}) (\d{5}) n/sprintf("%010d %s n",$1+7,$2)/gme' "$out/damaged_xref_offsets.pdf"
# No table and no startxref at all.
perl -0pe 's/\nxref\n.*?\ntrailer/\ntrailer/s; s/startxref\n\d+\n//' plain.pdf > "$out/damaged_no_xref.pdf"
# Garbage before the header: all offsets are off by the garbage's length.
{ printf 'Ez itt szemet a fejlec elott.\n%.0s' 1 2 3; cat plain.pdf; } > "$out/damaged_garbage_header.pdf"
# Truncated: the last 25 percent of the file are gone (the table, and the objects after its cut).
size=$(stat -c %s plain.pdf)
head -c $((size * 3 / 4)) plain.pdf > "$out/damaged_truncated.pdf"
# Truncated at the end only: startxref and the end marker are gone, the trailer survives.
head -c $((size - 15)) plain.pdf > "$out/damaged_truncated_tail.pdf"
