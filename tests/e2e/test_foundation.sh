#!/usr/bin/env bash
# The client's frame as a user meets it: window size, Print Screen, the F2 frame
# counter, and the close button.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

window_size() { xdotool getwindowgeometry "$WID" | awk '/Geometry/ { print $2 }'; }

# start_with_window SIZE WHAT: starts the client and checks its window's size.
start_with_window() {
  e2e_start_client
  e2e_wait_window
  [ "$(window_size)" = "$1" ] || e2e_fail "$2 window is $(window_size), want $1"
}

# close_with_status_0 WHAT: the close button ends the process with status 0.
close_with_status_0() {
  e2e_close_window
  e2e_wait_exit 10
  [ "$E2E_RC" = 0 ] || e2e_fail "$1 client ended with status $E2E_RC after the close button"
}

# Default configuration: 320 x 240 (320 x 200 view under a 40-line sky band).
start_with_window 320x240 default

# Print Screen writes screen0.bmp: 320 x 200, 8-bit palette.
shot=$(e2e_screenshot)
[ -n "$shot" ] && [ -f "$shot" ] || e2e_fail "no screenshot written"
[ "$(basename "$shot")" = "screen0.bmp" ] || e2e_fail "first screenshot is $(basename "$shot")"
info=$(identify -format '%w %h %[bit-depth] %[type]' "$shot")
read -r w h depth type <<<"$info"
[ "$w" = 320 ] && [ "$h" = 200 ] || e2e_fail "screenshot is ${w}x${h}"
[ "$depth" = 8 ] || e2e_fail "screenshot bit depth $depth"
file "$shot" | grep -q "320 x 200 x 8" || e2e_fail "screenshot is not an 8-bit 320x200 BMP: $(file "$shot")"

# Holding F2 puts the white FPS text into the top-left corner of the picture.
e2e_keydown F2
sleep 1.5
shot2=$(e2e_screenshot)
e2e_keyup F2
white=$(convert "$shot2" -crop 40x12+0+0 +repage -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:)
[ "$white" -gt 10 ] || e2e_fail "no white FPS text in the corner ($white white pixels)"

# The close button ends the process with status 0.
close_with_status_0 default

# lowres = 0: a 640 x 480 window.
e2e_set_config gfx lowres 0
start_with_window 640x480 lowres=0
close_with_status_0 lowres=0

# Page flipping: the two video pages are created and the window keeps its size.
e2e_set_config gfx lowres 1
e2e_set_config gfx triplebuffer 1
start_with_window 320x240 page-flipping
close_with_status_0 page-flipping
[ ! -s "$E2E_MESSAGES" ] || e2e_fail "unexpected message: $(cat "$E2E_MESSAGES")"
e2e_set_config gfx triplebuffer 0

# SIGTERM (and Ctrl+C) end the client the way the close button does.
e2e_start_client
e2e_wait_window
kill -TERM "$CLIENT_PID"
e2e_wait_exit 10; rc=$E2E_RC
[ "$rc" = 0 ] || e2e_fail "client ended with status $rc after SIGTERM"

# A missing gfx/main.dat ends the client with a message naming it and a failure status.
mv "$E2E_RUN/gfx/main.dat" "$E2E_RUN/gfx/main.dat.away"
e2e_start_client
e2e_wait_exit 20; rc=$E2E_RC
[ "$rc" != 0 ] && [ "$rc" != timeout ] || e2e_fail "client without main.dat ended with $rc"
grep -q "gfx/main.dat" "$E2E_MESSAGES" || e2e_fail "no message naming gfx/main.dat"
echo "foundation e2e: ok"
