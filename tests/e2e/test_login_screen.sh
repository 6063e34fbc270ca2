#!/usr/bin/env bash
# The login screen as a user meets it: the plasma, the three fields with the password
# hidden, and Enter against a closed port showing the connection attempts.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

e2e_set_config network login ""
# Enter must meet a closed port: one that is free now and that no server here takes.
read -r closed_tcp closed_udp < <("$E2E_BIN/tolvar-free-ports")
e2e_set_config network tcp_port "$closed_tcp"
e2e_set_config network udp_port "$closed_udp"

# A hash of a strip of the client's own screenshot (the 320 x 200 buffer).
strip() { convert "$1" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1; }
white_in() { convert "$1" -crop "$2" +repage -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:; }

e2e_start_client
e2e_wait_window
sleep 1
first=$(e2e_screenshot)

# The plasma moves: the top half of the picture changes between two frames.
sleep 1.1
second=$(e2e_screenshot)
[ "$(strip "$first" 320x90+0+0)" != "$(strip "$second" 320x90+0+0)" ] || e2e_fail "the plasma does not move"

# The status line shows the key help in white.
[ "$(white_in "$second" 160x10+0+190)" -gt 20 ] || e2e_fail "no status line"
status_idle=$(strip "$second" 215x10+0+190)

# The focus starts on the login field: back to the server field, clear it, then fill
# all three.
e2e_key shift+Tab
e2e_key --repeat 60 BackSpace
e2e_type "127.0.0.1"
e2e_key Tab
e2e_type "abc"
e2e_key Tab
e2e_type "Wgjq|x"
sleep 0.3
typed=$(e2e_screenshot)
# The password field holds six asterisks and nothing else: it looks the same as a
# field where "******" itself was typed would, so the row must not hold glyphs with
# descenders (g, j, q, |) below the asterisks' cells.
[ "$(white_in "$typed" 30x9+100+124)" -gt 6 ] || e2e_fail "no asterisks in the password field"
[ "$(white_in "$typed" 30x3+100+131)" = 0 ] || e2e_fail "the password's letters show under the asterisks"

# Enter against a closed port: "Connection attempt #1... (O)", then #2 five seconds
# later. The strips stop left of the scrolling credits.
e2e_key Return
sleep 1.5
attempt1=$(e2e_screenshot)
s1=$(strip "$attempt1" 215x10+0+190)
[ "$s1" != "$status_idle" ] || e2e_fail "Enter did not change the status line"
sleep 5.5
attempt2=$(e2e_screenshot)
s2=$(strip "$attempt2" 215x10+0+190)
[ "$s2" != "$s1" ] || e2e_fail "no second connection attempt after five seconds"
[ "$(white_in "$attempt2" 160x10+0+190)" -gt 20 ] || e2e_fail "status line is empty"

# F10 opens the editor state (no plasma any more), and Escape there comes back to
# the login screen, whose plasma moves again; the client keeps running.
e2e_key F10
sleep 1.5
ed1=$(e2e_screenshot)
sleep 0.5
ed2=$(e2e_screenshot)
[ "$(strip "$ed1" 320x90+0+0)" = "$(strip "$ed2" 320x90+0+0)" ] || e2e_fail "F10 did not leave the login screen"
e2e_key Escape
sleep 2
back1=$(e2e_screenshot)
sleep 1.1
back2=$(e2e_screenshot)
kill -0 "$CLIENT_PID" 2>/dev/null || e2e_fail "Escape in the editor ended the client"
[ "$(strip "$back1" 320x90+0+0)" != "$(strip "$back2" 320x90+0+0)" ] || e2e_fail "Escape did not return to the login screen"

# Nothing went to a message box, and Escape quits cleanly.
[ ! -s "$E2E_MESSAGES" ] || e2e_fail "unexpected message: $(cat "$E2E_MESSAGES")"
e2e_key Escape
e2e_wait_exit 10; rc=$E2E_RC
[ "$rc" = 0 ] || e2e_fail "client ended with status $rc after Escape"
echo "PASS"
