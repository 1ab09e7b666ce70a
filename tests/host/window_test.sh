#!/usr/bin/env bash
# The window front end under a virtual X server, driven by real key events: without a display it
# says so and fails; with one it presents frames, keys typed into the window reach the BIOS
# keyboard buffer (the demonstration reports each key it reads through DOS console output, which
# the front end mirrors to standard output), and closing the window ends the program the orderly
# way with exit code 0, both the demonstration's (--demo) and the program's own. The bell is
# silent without a sound device and a square wave with one. Frames reach the window through SDL's
# renderer (--presenter gpu) and drawn by the program itself (--presenter cpu, and what this
# display without a GPU gets by default); drawn by the program, every pixel of the window, at one
# and two times the monitor picture, is the pixel of the frame the headless front end captures.
# Ctrl+F reaches the BIOS as character 06h. F12 saves the frame shown as a PNG in the pictures
# folder and never reaches the PC: by default the 640 x 480 picture the window shows at one times
# the monitor picture, pixel for pixel, and with --capture raw the frame the headless front end
# takes of the same screen; the window's title names the picture for three seconds; an unwritable
# pictures folder costs one line on standard error and says so in the title.
#
# usage: window_test.sh ZENTIL WINDOW_PROBE ZENTIL_HEADLESS WINDOW_COMPARE
# Exits 77 (skipped) when Xvfb or xdotool is missing. Every wait is bounded.
set -u

zentil=$(realpath "$1")
probe=$(realpath "$2")
headless=$(realpath "$3")
compare=$(realpath "$4")
readonly skipped=77

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window test: $tool is not installed; skipped (scripts/install-deps installs it)"
    exit $skipped
  fi
done

work=$(mktemp -d)
xvfb_pid=""
zentil_pid=""

cleanup() {
  if [ -n "$zentil_pid" ] && kill -0 "$zentil_pid" 2>/dev/null; then
    kill -KILL "$zentil_pid" 2>/dev/null
    wait "$zentil_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "window test: FAILED: $*"
  for log in "$work"/*.out "$work"/*.err "$work"/xvfb.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log")"
    tail -n 40 "$log"
  done
  exit 1
}

# Runs "$@" every fifth of a second until it succeeds or `seconds` have passed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

# --- Without a display: one clear line and a non-zero exit code -------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 "$zentil" --dir "$work" \
  >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
[ $status -ne 0 ] || fail "without a display zentil exited with 0"
[ $status -ne 124 ] || fail "without a display zentil did not end"
grep -q '^zentil: cannot open a window: ' "$work/nodisplay.err" ||
  fail "without a display zentil did not say that it cannot open a window"
[ "$(grep -c 'cannot open a window' "$work/nodisplay.err")" -eq 1 ] ||
  fail "the message came more than once"

# --- A presenter nobody knows: one clear line, before any window -------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY ZENTIL_PRESENTER=opengl timeout 30 "$zentil" --dir "$work" \
  >"$work/presenter.out" 2>"$work/presenter.err"
status=$?
[ $status -eq 2 ] || fail "a wrong ZENTIL_PRESENTER ended with $status, not 2"
grep -q "^zentil: ZENTIL_PRESENTER takes auto, gpu or cpu, not 'opengl'$" "$work/presenter.err" ||
  fail "a wrong ZENTIL_PRESENTER was not refused"
timeout 30 "$zentil" --presenter soft --dir "$work" >"$work/presenter.out" 2>"$work/presenter.err"
[ $? -eq 2 ] || fail "a wrong --presenter did not end with 2"
grep -q "^zentil: --presenter takes auto, gpu or cpu, not 'soft'$" "$work/presenter.err" ||
  fail "a wrong --presenter was not refused"

# --- A virtual X server on a free display ------------------------------------------------------
# Large enough for a window of three times the monitor picture, the size the window starts at here.
# -noreset: by default the server resets when its last client leaves, and a window opened during
# the reset finds no display; here one program after another opens and closes its window.
Xvfb -displayfd 3 -screen 0 2048x1536x24 -nolisten tcp -noreset 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# --- The window ------------------------------------------------------------------------------
# No sound device: SDL is asked for an audio driver that does not exist, as on a machine without
# sound hardware, whatever this machine has.
(cd "$work" && SDL_AUDIODRIVER=none XDG_PICTURES_DIR="$work/pictures" \
  exec timeout 120 "$zentil" --demo) \
  >"$work/zentil.out" 2>"$work/zentil.err" &
zentil_pid=$!

running() { kill -0 "$zentil_pid" 2>/dev/null; }

window=""
find_window() {
  running || fail "zentil ended before its window appeared"
  window=$(xdotool search --onlyvisible --name '^ZENTiL$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
wait_for 30 find_window || fail "no window appeared"

# A frame has been presented when the window shows more than black: the demonstration draws
# light grey on blue with a row of sixteen colours.
shows_a_frame() {
  running || fail "zentil ended while its window was open"
  local width height lit colours
  read -r width height lit colours < <("$probe" pixels "$window" 2>/dev/null) || return 1
  [ "${colours:-0}" -ge 4 ] && [ "${lit:-0}" -gt $((width * height / 4)) ]
}
wait_for 30 shows_a_frame || fail "the window never showed a frame"

# Without a window manager nobody gives the window the keyboard; do it by hand.
xdotool windowfocus --sync "$window" || fail "the window cannot take the focus"
xdotool key --delay 120 b a shift+a Up ctrl+f || fail "xdotool could not type"

reported() { grep -Eq "$1" "$work/$out"; }
out=zentil.out
reported_while_running() {
  running || reported "$1" || fail "zentil ended while keys were typed"
  reported "$1"
}
wait_for 30 reported_while_running "^Key 3062h 'b'$" || fail "the key b did not reach the BIOS buffer"
# The bell rang with no sound device, and the program goes on.
wait_for 10 reported_while_running "^Key 1E61h 'a'$" || fail "the key a did not reach the BIOS buffer"
wait_for 10 reported_while_running "^Key 1E41h 'A'$" || fail "Shift+A did not reach the BIOS buffer"
wait_for 10 reported_while_running "^Key 48(00|E0)h$" || fail "the grey Up key did not reach the BIOS buffer"
# Ctrl+F, which opens the browser's search field: character 06h with the F key's scan code.
wait_for 10 reported_while_running "^Key 2106h$" || fail "Ctrl+F did not reach the BIOS buffer"

# Alt+Enter switches full screen on and off and is not a key for the PC. (Without a window
# manager the switch itself cannot be seen here; that its Enter stays out can.) Nor is F12, which
# saves the frame in the pictures folder and says where.
xdotool key --delay 120 F12 alt+Return alt+Return x || fail "xdotool could not type"
wait_for 10 reported_while_running "^Key 2D78h 'x'$" || fail "the key x did not reach the BIOS buffer"
! reported "^Key 1C0Dh" || fail "the Enter of Alt+Enter reached the PC"
! reported "^Key 86(00|E0)h" || fail "F12 reached the PC"
wait_for 10 reported "^zentil: frame saved as $work/pictures/zentil/zentil-.*\.png$" ||
  fail "F12 did not say where it saved the frame"
[ "$(ls "$work/pictures/zentil" | wc -l)" -eq 1 ] || fail "F12 did not save one picture"
saved=$(ls "$work"/pictures/zentil/*.png)
# The title bar names the picture (standard output is seen by nobody when the desktop started the
# program), for three seconds, and then the window's name is back.
title_is() {
  running || fail "zentil ended while its title was read"
  [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]
}
wait_for 10 title_is "ZENTiL - saved $saved" ||
  fail "the title did not name the saved picture: '$(xdotool getwindowname "$window")'"
sleep 1
title_is "ZENTiL - saved $saved" || fail "the title that names the picture went within a second"
wait_for 10 title_is "ZENTiL" ||
  fail "the window's own name did not come back: '$(xdotool getwindowname "$window")'"
# The picture is 640 x 480, the monitor picture: the PNG's IHDR chunk gives its width and height.
[ "$(od -An -j16 -N8 -tx1 "$saved" | tr -d ' \n')" = "00000280000001e0" ] ||
  fail "the picture F12 saved is not 640 x 480"

# --- Closing the window: the orderly end ------------------------------------------------------
"$probe" close "$window" || fail "cannot ask the window to close"
ended() { ! running; }
wait_for 30 ended || fail "closing the window did not end the program"
wait "$zentil_pid"
status=$?
zentil_pid=""
[ $status -eq 0 ] || fail "closing the window ended with exit code $status, not 0"
reported "demonstration ended" || fail "the program did not take its orderly way out"

# Closes the window and expects the orderly end with exit code 0.
close_window() {
  "$probe" close "$window" || fail "cannot ask $1 to close"
  wait_for 30 ended || fail "closing $1 did not end the program"
  wait "$zentil_pid"
  local status=$?
  zentil_pid=""
  [ $status -eq 0 ] || fail "closing $1 ended with exit code $status, not 0"
}

# --- The bell, through SDL's audio driver that writes to a file ------------------------------------
# This time through SDL's renderer, and F12 with a pictures folder that cannot be made: one line
# on standard error, and the program goes on.
(cd "$work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/bell.raw" \
  XDG_PICTURES_DIR=/proc/zentil-window-test exec timeout 120 "$zentil" --demo --presenter gpu) \
  >"$work/bell.out" 2>"$work/bell.err" &
zentil_pid=$!
out=bell.out
wait_for 30 find_window || fail "the window did not appear the second time"
wait_for 30 shows_a_frame || fail "the window never showed a frame the second time"
xdotool windowfocus --sync "$window" || fail "the window cannot take the focus"
xdotool key --delay 120 F12 b || fail "xdotool could not type"
wait_for 30 reported_while_running "^Key 3062h 'b'$" || fail "the key b did not reach the BIOS buffer"
# (SDL's disk audio driver says on standard error that it is in use; only the program's lines
# count.)
[ "$(grep -c '^zentil:' "$work/bell.err")" -eq 1 ] && grep -q \
  "^zentil: cannot save the frame: cannot make the folder /proc/zentil-window-test/zentil: " \
  "$work/bell.err" || fail "an unwritable pictures folder did not give one line on standard error"
title_starts() {
  running || fail "zentil ended while its title was read"
  [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == "$1"* ]]
}
wait_for 10 title_starts \
  "ZENTiL - cannot save the frame: cannot make the folder /proc/zentil-window-test/zentil: " ||
  fail "the title did not say that the frame could not be saved: '$(xdotool getwindowname "$window")'"

# The bell is a quarter of a second of 896 Hz square wave: runs of about 27 equal samples at
# 48 kHz, all at the one amplitude. Looks at the samples written so far (16-bit, native order).
bell_sounded() {
  running || fail "zentil ended while the bell rang"
  [ -s "$work/bell.raw" ] || return 1
  od -An -v -td2 -w2 "$work/bell.raw" | awk '
    { v = $1 + 0
      if (v != 0 && v != 4000 && v != -4000) odd++
      if (v != 0) tone++
      if (v != last) { if (last != 0 && v != 0 && (run < 20 || run > 34)) badrun++; run = 0 }
      run++; last = v }
    END { exit !(tone >= 9000 && odd == 0 && badrun == 0) }'
}
wait_for 30 bell_sounded || fail "the bell did not sound as a square wave of 896 Hz"
close_window "the window"

# --- The program itself: F12, and closing its window ends it the orderly way too -----------------
# The browser on an empty folder of art, given as PATH. Once the list is built its screen stands
# still, so the raw frame F12 saves equals the frame the headless front end shows of the same
# folder.
mkdir "$work/art"
"$headless" --keys "wait 600; shot $work/expected.png; close" "$work/art" >"$work/headless.out" \
  2>&1 || fail "the headless front end could not take the browser's frame"
(cd "$work" && XDG_PICTURES_DIR="$work/shots" exec timeout 120 "$zentil" --capture raw "$work/art") \
  >"$work/program.out" 2>"$work/program.err" &
zentil_pid=$!
wait_for 30 find_window || fail "the program's window did not appear"
wait_for 30 shows_a_frame || fail "the program's window never showed a frame"
xdotool windowfocus --sync "$window" || fail "the window cannot take the focus"
# Until the list stands still, a capture may show the start-up report: F12 again until one equals.
captured_the_frame() {
  running || fail "zentil ended while F12 was pressed"
  xdotool key F12 || fail "xdotool could not type"
  sleep 0.5
  local shot
  for shot in "$work"/shots/zentil/*.png; do
    [ -f "$shot" ] && cmp -s "$shot" "$work/expected.png" && return 0
  done
  return 1
}
wait_for 60 captured_the_frame || fail "no F12 capture equals the browser's frame"
[ -z "$(ls -A "$work/art")" ] || fail "something was written into the folder being browsed"
close_window "the program's window"

# --- Drawn by the program: the window shows the frame, pixel for pixel ---------------------------
# The browser in the empty folder is a still picture; the headless front end captures its frame.
"$headless" --dir "$work/art" --keys "wait 300; shot $work/frame.png; close" \
  >"$work/headless.out" 2>"$work/headless.err" || fail "the headless front end did not capture the browser"
(cd "$work" && XDG_PICTURES_DIR="$work/cpushots" exec timeout 120 "$zentil" --presenter cpu \
  --dir "$work/art") \
  >"$work/cpu.out" 2>"$work/cpu.err" &
zentil_pid=$!
wait_for 30 find_window || fail "the window drawn by the program did not appear"
shows_the_frame() {
  running || fail "zentil ended while its window was compared"
  "$probe" save "$window" "$work/window.ppm" 2>/dev/null &&
    "$compare" "$work/frame.png" "$work/window.ppm" "$1" "$2" >"$work/compare.out" 2>&1
}
# It opens at the largest whole multiple of the monitor picture that fits the 2048 x 1536 screen
# with a title bar: three times.
wait_for 30 shows_the_frame 1920 1440 ||
  fail "at three times the monitor picture the window did not show the frame: $(cat "$work/compare.out")"
xdotool windowsize "$window" 1280 960 || fail "xdotool could not resize the window"
wait_for 30 shows_the_frame 1280 960 ||
  fail "at twice the monitor picture the window did not show the frame: $(cat "$work/compare.out")"
xdotool windowsize "$window" 640 480 || fail "xdotool could not resize the window"
wait_for 30 shows_the_frame 640 480 ||
  fail "at the monitor picture the window did not show the frame: $(cat "$work/compare.out")"
# F12 here saves that very picture, whatever size the window has now.
xdotool windowsize "$window" 1280 960 || fail "xdotool could not resize the window"
xdotool windowfocus --sync "$window" || fail "the window cannot take the focus"
xdotool key F12 || fail "xdotool could not type"
out=cpu.out
wait_for 10 reported "^zentil: frame saved as " || fail "F12 did not save the frame drawn by the program"
"$compare" "$work/frame.png" "$(ls "$work"/cpushots/zentil/*.png)" 640 480 >"$work/compare.out" 2>&1 ||
  fail "the picture F12 saved is not what the window shows at 640 x 480: $(cat "$work/compare.out")"
close_window "the window drawn by the program"
[ ! -s "$work/cpu.err" ] || fail "the program said something on its error output"

echo "window test: passed"
