#!/usr/bin/env bash
# Takes screenshots of the running program under a virtual X server, to look at the
# interface as a user sees it: empty and with a document, dark and light theme, every menu
# with the language and theme submenus, the editor's toolbars at fit and at 100 %, the
# organizer during a drag, the page's own text being edited, the side panel with the pages and
# the bookmarks, the print dialog, in any
# interface language; and, with -d, every dialog of the program in it/de/pl and both themes
# (the dialog sheet of the GUI tests, offscreen, written as
# dialog-<language>-<theme>-<name>.png).
#
#   tools/screenshots.sh [-o DIR] [-l LANG] [-t THEME] [-d] [PDF]
#
# LANG is a catalogue code (it, en, de, pl, ...), THEME "scuro" or "chiaro". Without PDF only
# the empty window is taken. Needs Xvfb, xdotool and ImageMagick's import (development tools,
# not build dependencies). Runs with a throw-away HOME, so the user's settings are untouched.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
exe="${MORVENA_BUILD_DIR:-$top/build}/morvena"
out=/tmp/morvena-shots
lang=it
theme=scuro
dialogs=0
while getopts "o:l:t:d" opt; do
  case "$opt" in
    o) out="$OPTARG" ;;
    l) lang="$OPTARG" ;;
    t) theme="$OPTARG" ;;
    d) dialogs=1 ;;
    *) echo "usage: $0 [-o DIR] [-l LANG] [-t THEME] [-d] [PDF]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
pdf="${1:-}"
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
mkdir -p "$out"

home="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1300x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$home/.config/Morvena"
printf '[General]\ntema=%s\nlingua=%s\n' "$theme" "$lang" >"$home/.config/Morvena/Morvena.conf"

tag="${lang}-${theme}"
[ -n "$pdf" ] && tag="$tag-doc" || tag="$tag-empty"

HOME="$home" APPDATA="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb \
  "$exe" ${pdf:+"$pdf"} >"$out/$tag.log" 2>&1 &
app_pid=$!
win="$(xdotool search --sync --onlyvisible --name Morvena | head -1)"
sleep 3 # thumbnails and first paint

shot() { import -window root "$out/$tag-$1.png"; }
key() { xdotool key --window "$win" "$@"; sleep 0.6; }

xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
shot window

# The first menu through its mnemonic, then the others with the Right key.
mnemonic="$(python3 - "$top" "$lang" <<'EOF'
import json, sys
from pathlib import Path
text = "&File"
p = Path(sys.argv[1]) / "src/core/i18n/catalogues" / (sys.argv[2] + ".json")
if p.exists():
    text = json.loads(p.read_text()).get(text, text)
print(text[text.index("&") + 1].lower())
EOF
)"
key "alt+$mnemonic"
shot menu1
for i in 2 3 4 5 6; do
  key Right
  shot "menu$i"
done
key Right # the "?" menu starts on the language submenu: open it
shot menu6-language
key Escape Down Right # the theme submenu below it
shot menu6-theme
key Escape Escape Escape Escape
sleep 0.3

if [ -n "$pdf" ]; then
  # The organizer during a drag: press on the second card, move over the fourth, look.
  read -r wx wy < <(xdotool getwindowgeometry "$win" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
  gx=$wx; gy=$wy
  # The grid starts below the menus and the main toolbar; cards are about 190 x 255 pixels.
  cy=260
  xdotool mousemove $((gx + 290)) $((gy + cy)) mousedown 1
  sleep 0.3
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((gx + 290 + step * 40)) $((gy + cy + step * 2))
    sleep 0.1
  done
  sleep 0.5
  shot drag
  xdotool key Escape
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
  # Three pages selected: their cards and the badge of a multi-page drag picture.
  xdotool mousemove $((gx + 100)) $((gy + cy)) click 1
  xdotool keydown ctrl mousemove $((gx + 480)) $((gy + cy)) click 1 \
    mousemove $((gx + 860)) $((gy + cy)) click 1 keyup ctrl
  sleep 0.3
  xdotool mousemove $((gx + 480)) $((gy + cy)) mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((gx + 480 + step * 30)) $((gy + cy + 60 + step * 10))
    sleep 0.1
  done
  sleep 0.5
  shot drag-multi
  xdotool key Escape
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
  xdotool mousemove 1270 880 # away from the cards: no hover look
  sleep 0.3
  shot selected
  # The editor view with its tool toolbars, the page fitted and at its actual size
  # (Ctrl+Shift+1).
  xdotool mousemove 650 700
  key ctrl+2
  sleep 1
  shot editor
  # Editing the page's own text: the "Mod. testo" tool (third button of the tools bar, where
  # the Italian labels put it; other languages may move it), then a click on the paragraph
  # at the middle of the view, zoomed in so that the field can be read; some typing at the
  # end makes the field draw its own text and the page below slide.
  xdotool mousemove $((gx + 201)) $((gy + 133)) click 1
  sleep 0.3
  key ctrl+equal
  key ctrl+equal
  key ctrl+equal
  sleep 1
  xdotool mousemove $((gx + 600)) $((gy + 500)) click 1
  sleep 0.8
  shot textedit-open
  xdotool key --window "$win" End
  xdotool type --delay 40 " parole nuove in coda"
  xdotool key --window "$win" Return
  xdotool type --delay 40 "e una riga in più"
  sleep 0.8
  shot textedit-typing
  key Escape
  key ctrl+0
  sleep 1
  shot editor-fit
  key ctrl+shift+1
  sleep 1.5
  shot editor-100
  key ctrl+0
  sleep 0.5
  # The side panel beside the editor's column: the pages, then the bookmarks (Ctrl+Tab in
  # the panel), the column from its first page scrolled on a screen, so that two pages show.
  key Home
  key space
  key F4
  sleep 1.5
  shot panel-pages
  key ctrl+Tab
  sleep 0.8
  shot panel-outline
  key F4
  sleep 0.5
  # The print dialog over the window.
  key ctrl+p
  sleep 1.5
  shot print
  key Escape
  sleep 0.5
  # A narrower window: the toolbars' overflow buttons.
  xdotool windowsize "$win" 900 700
  sleep 1
  shot narrow
  key ctrl+1
  sleep 0.5
  shot narrow-organizer
fi

kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "screenshots in $out ($tag-*.png)"

if [ "$dialogs" = 1 ]; then
  tests="${MORVENA_BUILD_DIR:-$top/build}/morvena_ui_tests"
  HOME="$home" APPDATA="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
    "$tests" --gtest_also_run_disabled_tests --gtest_filter='*DialogSheet*' >"$out/dialogs.log" 2>&1
  if [ "$out" != /tmp/morvena-shots ]; then cp /tmp/morvena-shots/dialog-*.png "$out/"; fi
  echo "dialogs in $out (dialog-*.png)"
fi
