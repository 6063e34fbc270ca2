#!/usr/bin/env bash
# Two real clients on the real server: a chat line typed at full speed shows in
# both consoles (beside the speaker's head picture on the other one); a stat is
# raised in the status window and is still raised after logging in again; F1 opens
# the help; when the server stops, the console says so within 10 seconds, the
# client keeps running and Escape goes back to the login screen.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

# No monsters in town: a slime wandering over the console would hide the lines this test reads.
sed -i "/^spawn = 2 /d" "$E2E_RUN/tolvar-rules.txt"
e2e_start_server --data-dir "$E2E_TMP/server-data" --auto-register true --start-statpoints 5 --log-level info
e2e_set_config network default_host 127.0.0.1
e2e_set_config network login ""
# The second client runs from its own copy, so screenshots stay apart.
RUN_A=$E2E_RUN
RUN_B=$E2E_TMP/run_b
cp -r "$RUN_A" "$RUN_B"

wait_log() {
  local pattern=$1 i
  for i in $(seq 1 150); do
    grep -q "$pattern" "$SERVER_LOG" && return 0
    sleep 0.1
  done
  e2e_fail "server log lacks '$pattern': $(cat "$SERVER_LOG")"
}

# shot DIR: the client's own Print Screen, taken in the window $WID, written in DIR.
shot() {
  local dir=$1 before after i
  before=$(ls "$dir"/screen*.bmp 2>/dev/null | wc -l)
  e2e_keydown Print
  for i in $(seq 1 50); do
    after=$(ls "$dir"/screen*.bmp 2>/dev/null | wc -l)
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  e2e_keyup Print
  sleep 0.3
  ls -t "$dir"/screen*.bmp | head -1
}

# find IMAGE TEXT [COLOUR]: "x y" of every place the text is drawn.
find() { "$E2E_BIN/tolvar-find-text" "$RUN_A" "$@" || true; }

login() {
  e2e_type "$1"
  e2e_key Tab
  e2e_type "$2"
  e2e_key Return
}

# Client A: ann.
e2e_start_client
PID_A=$CLIENT_PID
e2e_wait_window
WID_A=$WID
login ann annpass1
wait_log "ann verified the datagram path"

# Client B: bob, from the second folder.
(cd "$RUN_B" && exec ./tolvar --message-log "$E2E_MESSAGES" >"$E2E_TMP/client_b.out" 2>&1) &
PID_B=$!
E2E_PIDS+=($PID_B)
WID_B=""
for i in $(seq 1 150); do
  WID_B=$(xdotool search --name "Tolvar Client" 2>/dev/null | grep -vx "$WID_A" | head -1 || true)
  [ -n "$WID_B" ] && break
  sleep 0.1
done
[ -n "$WID_B" ] || e2e_fail "no window for the second client"
# Side by side: with no window manager the second would cover the first, and a
# shot of the X window shows only what is on top.
xdotool windowmove "$WID_B" 400 0
sleep 0.5
WID=$WID_B
login bob bobpass1
wait_log "bob verified the datagram path"
sleep 2  # both fade in

# --- Chat: ann types at full speed, both consoles show the line.
WID=$WID_A
e2e_key Return
xdotool type --window "$WID_A" "Hello from Ann, 42!"
e2e_key Return
sleep 1
WID=$WID_B
SHOT_B=$(shot "$RUN_B")
convert "$SHOT_B" -scale 300% "$E2E_TMP/chat_seen_by_bob.png"
# The text stands 16 pixels in: the speaker's head picture is at its left.
find "$SHOT_B" "Hello from Ann, 42!" | grep -qx "16 182" || e2e_fail "bob's console lacks ann's line beside her head"
WID=$WID_A
SHOT_A=$(shot "$RUN_A")
find "$SHOT_A" "Hello from Ann, 42!" | grep -qx "16 182" || e2e_fail "ann's console lacks her own line"
# The 16 x 16 head pictures beside the line: on both screens the same picture
# over different ground, so most of their pixels agree.
same=$(compare -metric AE "$SHOT_A[16x16+0+178]" "$SHOT_B[16x16+0+178]" null: 2>&1 | cut -d' ' -f1 || true)
[ "${same:-256}" -lt 180 ] || e2e_fail "no head picture beside bob's line ($same of 256 pixels differ)"

# --- Menu: open it, give the focus to the raise buttons, raise strength.
e2e_key s
sleep 1.5
e2e_key Down
e2e_key z
sleep 0.3
e2e_key z
wait_log "ann raised Strength to 6 (4 free points left)"
sleep 0.5
SHOT_A=$(shot "$RUN_A")
convert "$SHOT_A" -scale 300% "$E2E_TMP/status_window.png"
find "$SHOT_A" "Strength" 253 | grep -qx "20 80" || e2e_fail "no status window"
find "$SHOT_A" "6" 253 | grep -qx "90 80" || e2e_fail "strength is not shown as 6"

# --- Help: F1 with the focus on a raise button shows the page about raising stats.
e2e_key F1
sleep 1
import -window "$WID_A" -type TrueColor "BMP3:$E2E_TMP/help.bmp"
convert "$E2E_TMP/help.bmp" -scale 300% "$E2E_TMP/help.png"
# The window shows the sky band's 40 rows above the view.
find "$E2E_TMP/help.bmp" "RAISING STATS" | grep -qx "85 40" || e2e_fail "F1 shows no help page"
e2e_key F3  # any key closes the help
sleep 0.5

# --- The server's answer in the console, once the menu's dimming has gone.
e2e_key s
sleep 1
SHOT_A=$(shot "$RUN_A")
# The line starts at x 0; its first word sits under the bottom rows of the portrait
# of the chat line above it, so the text is matched from "is" on.
find "$SHOT_A" "is now 6; 4 free points left." | grep -q "^45 " ||
  e2e_fail "the server's answer is not in the console"

# --- Log in again: the server kept the raised stat and the points spent.
e2e_key Escape
sleep 2
login_lines=$(grep -c "ann logged in" "$SERVER_LOG")
e2e_key Return  # the login screen kept the name and the password
for i in $(seq 1 100); do
  [ "$(grep -c "ann logged in" "$SERVER_LOG")" -gt "$login_lines" ] && break
  sleep 0.1
done
[ "$(grep -c "ann logged in" "$SERVER_LOG")" -gt "$login_lines" ] || e2e_fail "ann did not log in again"
sleep 2
e2e_key s
sleep 1.5
SHOT_A=$(shot "$RUN_A")
find "$SHOT_A" "6" 253 | grep -qx "90 80" || e2e_fail "strength is not 6 after logging in again"
find "$SHOT_A" "4" 253 | grep -qx "90 150" || e2e_fail "free points are not 4 after logging in again"
e2e_key s
sleep 1

# --- The server stops mid-game.
kill -TERM "$SERVER_PID"
stopped=$(date +%s)
seen=""
while [ $(($(date +%s) - stopped)) -le 10 ]; do
  SHOT_A=$(shot "$RUN_A")
  if find "$SHOT_A" "### Disconnected from server." | grep -q "^0 "; then
    seen=$(($(date +%s) - stopped))
    break
  fi
  sleep 0.5
done
[ -n "$seen" ] || e2e_fail "no disconnect line within 10 seconds"
echo "disconnect line after ${seen} s"
convert "$SHOT_A" -scale 300% "$E2E_TMP/disconnected.png"
sleep 1
kill -0 "$PID_A" 2>/dev/null || e2e_fail "client ended after the server stopped: $(cat "$E2E_TMP/client.out")"
e2e_key Escape
sleep 2
SHOT_A=$(shot "$RUN_A")
find "$SHOT_A" "Connection to server lost." | grep -qx "0 190" || e2e_fail "Escape did not bring the login screen"
[ ! -s "$E2E_MESSAGES" ] || e2e_fail "unexpected message box: $(cat "$E2E_MESSAGES")"

for WID in "$WID_A" "$WID_B"; do e2e_close_window; done
echo "PASS"
