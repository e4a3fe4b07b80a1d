#!/usr/bin/env bash
# Morvena's whole-document commands against the peer tools, in one run: every comparison is
# run RUNS times, ours and the peer's interleaved, and one table gives the medians, their
# ratio (ours / peer, lower is better) and both peak resident memories.
#
#   bench/run.sh [BUILD_DIR] [RUNS] [SIZES]
#
# SIZES: the page counts of the documents built from the corpus (default "100 1000 10000").
# The inputs are made in a temporary folder with qpdf from ../shared/corpus: large/
# freeculture-352p.pdf copied and joined to each page count (every copy a file of its own,
# so that no object is shared between copies), and a 200-page scan from scanned/
# scan-form-jpeg-2p.pdf (A4, 200-dpi colour JPEG pages) rendered at 300 dpi.
#
# Each measurement repeats a short command until its runs take 0.2 s (bench/measure.py)
# and reports the mean of one run in milliseconds' resolution.
# The window's rows come last: bench_organizer (built with the benchmarks) on 1 000 and
# 10 000 pages, its memory and first thumbnails next to their goals.
#
# Peers: qpdf, poppler-utils (pdfinfo, pdftoppm, pdftotext), mutool from mupdf-tools, gs
# from ghostscript and, for the forms rows, pdftk (pdftk-java), benchmark-only dependencies
# (`apt-get install mupdf-tools ghostscript pdftk-java`); a missing peer's rows are left out. A
# row with a goal says it after its peer (a ratio). Pages rendered by pdftoppm are written as PPM (no encoder; the 300-dpi scan to a pipe
# thrown away, 5 GB otherwise) and by mutool as PNG; ours are PNG files, each written whole
# and synced. The rows marked with cores run both sides under taskset.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-3}"
sizes="${3:-100 1000 10000}"
cli="$build/morvena-cli"
corpus="$here/../../shared/corpus"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 2; }
command -v qpdf >/dev/null || { echo "qpdf missing" >&2; exit 2; }
have() { command -v "$1" >/dev/null; }
have mutool || echo "mutool missing (apt-get install mupdf-tools): its rows are left out" >&2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# --- inputs -------------------------------------------------------------------------------
join_copies() { # SOURCE PAGES OUT: SOURCE repeated (distinct copies) up to PAGES pages
  local src=$1 want=$2 out=$3 n args=() k=0
  n=$(qpdf --show-npages "$src")
  while [ "$want" -gt 0 ]; do
    k=$((k + 1))
    cp "$src" "$work/copy$k.pdf"
    if [ "$want" -ge "$n" ]; then args+=("$work/copy$k.pdf"); want=$((want - n))
    else args+=("$work/copy$k.pdf" "1-$want"); want=0; fi
  done
  qpdf --empty --pages "${args[@]}" -- "$out" 2>/dev/null || [ -s "$out" ]
  rm -f "$work"/copy*.pdf
}
for n in $sizes; do join_copies "$corpus/large/freeculture-352p.pdf" "$n" "$work/p$n.pdf"; done
join_copies "$corpus/scanned/scan-form-jpeg-2p.pdf" 200 "$work/scan200.pdf"
join_copies "$corpus/large/freeculture-352p.pdf" 500 "$work/p500.pdf"
join_copies "$corpus/large/freeculture-352p.pdf" 200 "$work/p200.pdf"
# A 300-dpi colour scan of 200 pages for compress: the two pages of the scanned form drawn at
# 300 dpi by pdftoppm, each page of the document a JPEG of its own (bench/jpeg_pages.py).
pdftoppm -r 300 -jpeg -jpegopt quality=85 "$corpus/scanned/scan-form-jpeg-2p.pdf" "$work/scanpage"
python3 "$here/jpeg_pages.py" "$work/scan300.pdf" 200 300 "$work"/scanpage-*.jpg
# 200 pages with 20 wrapped text boxes each, for stamp; the peer lays a ready layer of the same
# boxes (drawn by us on blank pages of the same sizes) with qpdf --overlay.
python3 - "$cli" "$work" <<'PY'
import json, subprocess, sys
cli, work = sys.argv[1], sys.argv[2]
sizes = json.loads(subprocess.check_output([cli, "info", work + "/p200.pdf"]))["sizes"]
pages = {}
for p, (w, h) in enumerate(sizes):
    pages[str(p + 1)] = [{"type": "textbox", "rect": [20, 20 + i * (h - 60) / 20, min(220, w / 2),
                                                      50 + i * (h - 60) / 20],
                          "text": "Pagina %d: il sottoscritto dichiara di aver letto e compreso "
                                  "le condizioni, perché è così che si fa." % (p + 1),
                          "font": "Times New Roman" if i % 2 else "Arial", "size": 9.0,
                          "color": [0, 0, 0.5]} for i in range(20)]
json.dump(pages, open(work + "/boxes.json", "w"))
objs, kids = ["<< /Type /Catalog /Pages 2 0 R >>", None], []
for w, h in sizes:
    objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] >>" % (w, h))
    kids.append(len(objs))
objs[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % k for k in kids), len(kids))
out, offsets = "%PDF-1.4\n", []
for i, o in enumerate(objs, 1):
    offsets.append(len(out))
    out += "%d 0 obj\n%s\nendobj\n" % (i, o)
xref = len(out)
out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
out += "".join("%010d 00000 n \n" % o for o in offsets)
out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(work + "/blank200.pdf", "w").write(out)
PY
"$cli" stamp "$work/blank200.pdf" --overlays "$work/boxes.json" -o "$work/layer200.pdf" >/dev/null
mkdir -p "$work/out"

# --- measuring ----------------------------------------------------------------------------
# One measurement of a command: "milliseconds peak_kib" (bench/measure.py: a monotonic
# clock, the command repeated until its runs take 0.2 s together and the mean taken, so that
# a peer of a few milliseconds is not rounded to nothing; outputs removed between runs).
once() {
  python3 "$here/measure.py" "$work/out" "$@" | cut -d' ' -f1,2
}
median() { sort -n | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }

printf '%-34s %10s %10s %7s %11s %11s  %s\n' operation morvena peer ratio "rss ours" "rss peer" peer
# compare LABEL PEER_NAME :: OUR COMMAND... :: PEER COMMAND...  ("::" since commands use "--")
compare() {
  local label=$1 peer=$2 ours=() theirs=() side=0 a
  shift 2
  for a in "$@"; do
    if [ "$a" = "::" ] && [ $side -lt 2 ]; then side=$((side + 1)); continue; fi
    if [ $side -eq 1 ]; then ours+=("$a"); else theirs+=("$a"); fi
  done
  : >"$work/ours" ; : >"$work/theirs"
  for _ in $(seq "$runs"); do
    once "${ours[@]}" >>"$work/ours"
    once "${theirs[@]}" >>"$work/theirs"
  done
  local ot pt om pm
  ot=$(cut -d' ' -f1 "$work/ours" | median); pt=$(cut -d' ' -f1 "$work/theirs" | median)
  om=$(cut -d' ' -f2 "$work/ours" | median); pm=$(cut -d' ' -f2 "$work/theirs" | median)
  printf '%-34s %9.3fs %9.3fs %7.2f %9dMB %9dMB  %s\n' "$label" \
    "$(awk "BEGIN{print $ot / 1000}")" "$(awk "BEGIN{print $pt / 1000}")" \
    "$(awk "BEGIN{print ($pt > 0) ? $ot / $pt : \"nan\"}")" $((om / 1024)) $((pm / 1024)) "$peer"
}

o="$work/out"
for n in $sizes; do
  p="$work/p$n.pdf"
  compare "info $n pages" "qpdf --show-npages" :: "$cli" info "$p" :: qpdf --show-npages "$p"
  compare "info $n pages" "pdfinfo -l (every size)" :: "$cli" info "$p" :: \
    pdfinfo -f 1 -l "$n" "$p"
  compare "text $n pages" "pdftotext -bbox" :: "$cli" text "$p" :: pdftotext -bbox "$p" "$o/t"
  have mutool && compare "text $n pages" "mutool draw -F txt" :: "$cli" text "$p" :: \
    mutool draw -q -F txt -o "$o/t.txt" "$p"
  compare "search $n pages" "pdftotext | grep" :: "$cli" search "$p" "culture" :: \
    sh -c "pdftotext '$p' - | grep -ci culture"
  if [ "$n" -le 1000 ]; then
    compare "render --all $n pages 150 dpi" "pdftoppm (PPM)" :: \
      "$cli" render "$p" --all -o "$o/m" :: pdftoppm -r 150 "$p" "$o/p"
    have mutool && compare "render --all $n pages 150 dpi" "mutool draw (PNG)" :: \
      "$cli" render "$p" --all -o "$o/m" :: mutool draw -q -r 150 -o "$o/mu%d.png" "$p"
    compare "render --all $n, 2 cores" "pdftoppm (PPM)" :: taskset -c 0,1 \
      "$cli" render "$p" --all -o "$o/m" :: taskset -c 0,1 pdftoppm -r 150 "$p" "$o/p"
  fi
  compare "rotate $n pages" "qpdf --rotate" :: \
    "$cli" rotate "$p" --pages "1-$n" --degrees 90 -o "$o/m.pdf" :: \
    qpdf --rotate=+90 "$p" "$o/q.pdf"
  compare "merge $n pages with itself" "qpdf --pages; goal <= 1.1" :: \
    "$cli" merge -o "$o/m.pdf" "$p" "$p" :: qpdf --empty --pages "$p" "$p" -- "$o/q.pdf"
  # qpdf shares the objects of a file named twice and writes them once; a copy of the file
  # is a second document for both.
  cp "$p" "$work/copy_of_p$n.pdf"
  compare "merge $n pages with a copy" "qpdf --pages; goal <= 1.1" :: \
    "$cli" merge -o "$o/m.pdf" "$p" "$work/copy_of_p$n.pdf" :: \
    qpdf --empty --pages "$p" "$work/copy_of_p$n.pdf" -- "$o/q.pdf"
  rm -f "$work/copy_of_p$n.pdf"
  half=$((n / 2))
  compare "spans of page $half of $n" "pdftotext -bbox-layout -f N -l N" :: \
    "$cli" spans "$p" --page "$half" :: pdftotext -bbox-layout -f "$half" -l "$half" "$p" "$o/t"
done
compare "spans of 500 pages, one command" "pdftotext -bbox-layout" :: \
  "$cli" spans "$work/p500.pdf" --pages 1-500 :: pdftotext -bbox-layout "$work/p500.pdf" "$o/t"
compare "spans of 500 pages, --jobs 1" "pdftotext -bbox-layout" :: \
  "$cli" spans "$work/p500.pdf" --pages 1-500 --jobs 1 :: \
  pdftotext -bbox-layout "$work/p500.pdf" "$o/t"
compare "blocks of 500 pages, one command" "pdftotext -bbox-layout" :: \
  "$cli" blocks "$work/p500.pdf" --pages 1-500 :: pdftotext -bbox-layout "$work/p500.pdf" "$o/t"
compare "stamp 200 pages x 20 text boxes" "qpdf --overlay (ready layer)" :: \
  "$cli" stamp "$work/p200.pdf" --overlays "$work/boxes.json" -o "$o/m.pdf" :: \
  qpdf "$work/p200.pdf" --overlay "$work/layer200.pdf" -- "$o/q.pdf"
s="$work/scan200.pdf"
compare "render --all scan 300 dpi, 1 core" "pdftoppm (PPM)" :: taskset -c 0 \
  "$cli" render "$s" --all --dpi 300 --jobs 1 -o "$o/m" :: \
  taskset -c 0 pdftoppm -r 300 "$s"
compare "render --all scan 300 dpi" "pdftoppm (PPM); goal: all cores" :: \
  "$cli" render "$s" --all --dpi 300 -o "$o/m" :: pdftoppm -r 300 "$s"
compare "render scan 300 dpi, all cores" "ours, --jobs 1" :: \
  "$cli" render "$s" --all --dpi 300 -o "$o/m" :: \
  "$cli" render "$s" --all --dpi 300 --jobs 1 -o "$o/n"
compare "protect scan (200 pages)" "qpdf --encrypt" :: \
  "$cli" protect "$s" --user-password u -o "$o/m.pdf" :: \
  qpdf --encrypt u u 256 -- "$s" "$o/q.pdf"
compare "compress scan (200 pages)" "qpdf --recompress-flate" :: \
  "$cli" compress "$s" -o "$o/m.pdf" :: \
  qpdf --compress-streams=y --recompress-flate --object-streams=generate "$s" "$o/q.pdf"
if have gs; then
  compare "compress 300-dpi scan (200 pages)" "gs /ebook; goal <= 0.5" :: \
    "$cli" compress "$work/scan300.pdf" -o "$o/m.pdf" :: \
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook \
    -sOutputFile="$o/g.pdf" "$work/scan300.pdf"
else
  echo "gs missing (apt-get install ghostscript): the compress row against it is left out" >&2
fi

# --- forms --------------------------------------------------------------------------------
# A form of 4 000 text fields (40 pages of 100, made by our own stamp) filled against
# `pdftk fill_form` with the same values, once in Latin text and once in other scripts
# (Chinese, Korean, Hebrew, Arabic, Greek: ours shapes and embeds them, pdftk only stores
# them), one multi-line field filled with 200 000 characters (goal under 0.5 s) and one
# single-line field of the large form with 200 000 characters in five scripts. pdftk
# is Debian's pdftk-java, a benchmark-only peer (`apt-get install pdftk-java`); without it
# the forms rows are left out.
if have pdftk; then
  qpdf --empty --pages "$corpus/large/freeculture-352p.pdf" 1-40 -- "$work/forty.pdf"
  python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
fields = {str(page): [{"type": "field", "ft": "text", "name": f"f{page}_{i}", "size": 9,
                       "rect": [30 + (i % 4) * 140, 40 + (i // 4) * 28, 160 + (i % 4) * 140,
                                58 + (i // 4) * 28]} for i in range(100)]
          for page in range(1, 41)}
json.dump(fields, open(f"{work}/fields4000.json", "w"))
json.dump({"1": [{"type": "field", "ft": "text", "name": "lungo", "multiline": True,
                  "rect": [40, 40, 340, 160]}]}, open(f"{work}/long_field.json", "w"))
def hexstr(text):  # an FDF text string: UTF-16BE with its byte order mark
    return "<FEFF" + text.encode("utf-16-be").hex().upper() + ">"
def write(name, values):
    json.dump(values, open(f"{work}/{name}.json", "w"), ensure_ascii=False)
    body = "".join(f"<< /T ({k}) /V {hexstr(v)} >>" for k, v in values.items())
    open(f"{work}/{name}.fdf", "w").write(
        "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [" + body + "] >> >>\nendobj\n"
        "trailer\n<< /Root 1 0 R >>\n%%EOF\n")
names = [f"f{page}_{i}" for page in range(1, 41) for i in range(100)]
write("latin", {n: f"Valore {k}" for k, n in enumerate(names)})
scripts = ["中文 {}", "한국어 {}", "עברית {}", "عربي {}", "Ελλάδα {}"]
write("scripts", {n: scripts[k % 5].format(k) for k, n in enumerate(names)})
write("long", {"lungo": "0123456789" * 20000})  # no blank: broken between characters
write("line", {"f1_0": "中文한국어עבר" * 20000})  # one line in five scripts, wider than all
PY
  "$cli" stamp "$work/forty.pdf" --overlays "$work/fields4000.json" -o "$work/form4000.pdf" \
    >/dev/null
  qpdf --empty --pages "$work/forty.pdf" 1 -- "$work/one.pdf"
  "$cli" stamp "$work/one.pdf" --overlays "$work/long_field.json" -o "$work/long.pdf" >/dev/null
  f="$work/form4000.pdf"
  compare "fill 4 000 fields, Latin" "pdftk fill_form" :: \
    "$cli" fill "$f" --values "$work/latin.json" -o "$o/m.pdf" :: \
    pdftk "$f" fill_form "$work/latin.fdf" output "$o/p.pdf"
  compare "fill 4 000 fields, five scripts" "pdftk fill_form" :: \
    "$cli" fill "$f" --values "$work/scripts.json" -o "$o/m.pdf" :: \
    pdftk "$f" fill_form "$work/scripts.fdf" output "$o/p.pdf"
  compare "fill 200 000 characters" "pdftk fill_form" :: \
    "$cli" fill "$work/long.pdf" --values "$work/long.json" -o "$o/m.pdf" :: \
    pdftk "$work/long.pdf" fill_form "$work/long.fdf" output "$o/p.pdf"
  compare "fill 200 000 on one line, scripts" "pdftk fill_form" :: \
    "$cli" fill "$f" --values "$work/line.json" -o "$o/m.pdf" :: \
    pdftk "$f" fill_form "$work/line.fdf" output "$o/p.pdf"
else
  echo "pdftk missing (apt-get install pdftk-java): the forms rows are left out" >&2
fi

# --- the window ---------------------------------------------------------------------------
# window_rows EXE WHOSE ROWS: EXE run offscreen on 1 000 and 10 000 pages, ROWS REPORT N
# printing the rows of each report; WHOSE names the rows left out when there is no EXE.
window_rows() {
  local exe=$1 whose=$2 rows=$3 n
  if [ ! -x "$exe" ]; then echo "no $exe: the $whose rows are left out" >&2; return; fi
  for n in 1000 10000; do
    QT_QPA_PLATFORM=offscreen "$exe" "$n" >"$work/window" 2>/dev/null ||
      { echo "failed: $exe $n" >&2; continue; }
    "$rows" "$work/window" "$n"
  done
}
# reported REPORT PATTERN: the number PATTERN's \(...\) holds in the line of REPORT it matches
reported() { sed -n "s/.*$2.*/\1/p" "$1"; }
# The organizer opened offscreen on a long document and scrolled through (bench/organizer.cpp):
# its memory above the working copy and the time to the first screen of thumbnails, each
# next to its goal (no peer tool has this window).
organizer_rows() {
  local peak first
  peak=$(reported "$1" 'above the working copy, peak scrolling: *\([0-9.]*\) MB')
  first=$(reported "$1" 'first screen of thumbnails.*: *\([0-9.]*\) s ')
  printf '%-34s %9sMB %10s %7s  goal < 400 MB\n' "window memory, $2 pages" "$peak" "" ""
  printf '%-34s %9ss %10s %7s  goal < 1 s\n' "first thumbnails, $2 pages" "$first" "" ""
}
window_rows "$build/bench/bench_organizer" "window's" organizer_rows
# The editor's continuous column on the same page counts (bench/continuous_editor.cpp): the
# first page, frames while scrolled by the wheel, and memory after scrolling through every
# page, beside the organizer's rows above.
editor_rows() {
  local first fps peak
  first=$(reported "$1" 'first page drawn.*: *\([0-9.]*\) s')
  fps=$(reported "$1" 'frames while scrolling.*: *\([0-9.]*\) paint')
  peak=$(reported "$1" 'above the document, peak scrolling: *\([0-9.]*\) MB')
  printf '%-34s %9ss %10s %7s\n' "editor first page, $2 pages" "$first" "" ""
  printf '%-34s %9s/s %9s %7s\n' "editor frames scrolling, $2 pages" "$fps" "" ""
  printf '%-34s %9sMB %10s %7s  goal < 300 MB\n' "editor memory, $2 pages" "$peak" "" ""
}
window_rows "$build/bench/bench_continuous_editor" "editor's" editor_rows
