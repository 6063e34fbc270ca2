#!/usr/bin/env bash
# Two real clients on the real server see each other: both start on the town's
# start cell; one walks off to the left with the arrow key held; in the other's
# screenshot it has moved there. Both show the map, the two characters and, while
# W is held, the name tags (white, colour 255), and no tag without W.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
FACTS="python3 $(dirname "$0")/screen_facts.py"

# The shipped world without monsters, so that nothing comes between the two.
rules=$E2E_RUN/test-rules.txt
grep -v '^spawn = ' "$E2E_RUN/tolvar-rules.txt" > "$rules"
e2e_start_server --data-dir "$E2E_TMP/server-data" --auto-register true --log-level info --rules-file "$rules"
e2e_set_config network default_host 127.0.0.1
e2e_set_config network login ""
# The second client runs in a copy of the first one's folder, screenshots apart.
RUN_A=$E2E_RUN
RUN_B=$E2E_TMP/run-b
cp -r "$RUN_A" "$RUN_B"

wait_log() {
  local pattern=$1 count=${2:-1} i
  for i in $(seq 1 200); do
    [ "$(grep -c "$pattern" "$SERVER_LOG")" -ge "$count" ] && return 0
    sleep 0.1
  done
  e2e_fail "server log lacks '$pattern' x$count: $(tail -20 "$SERVER_LOG")"
}

# start_in DIR: starts a client there and finds its window (the one that was not
# there before: the library sets no process id on it); sets PID and WIN.
start_in() {
  local before i w
  before=" $( (xdotool search --name "Tolvar Client" 2>/dev/null || true) | tr '\n' ' ') "
  (cd "$1" && exec ./tolvar >"$1/client.out" 2>&1) &
  PID=$!
  E2E_PIDS+=($PID)
  WIN=""
  for i in $(seq 1 150); do
    for w in $(xdotool search --name "Tolvar Client" 2>/dev/null || true); do
      [[ "$before" == *" $w "* ]] || WIN=$w
    done
    [ -n "$WIN" ] && { sleep 0.5; return 0; }
    kill -0 "$PID" 2>/dev/null || e2e_fail "client exited early: $(cat "$1/client.out")"
    sleep 0.1
  done
  e2e_fail "no client window"
}
as_a() { E2E_RUN=$RUN_A WID=$WIN_A CLIENT_PID=$PID_A; }
as_b() { E2E_RUN=$RUN_B WID=$WIN_B CLIENT_PID=$PID_B; }
login() {
  e2e_type "$1"
  e2e_key Tab
  e2e_type "$2"
  e2e_key Return
}
# shot_names OUT: the client's screenshot taken while W (show names) is held.
shot_names() {
  e2e_keydown w
  sleep 0.2
  cp "$(e2e_screenshot)" "$1"
  e2e_keyup w
}

start_in "$RUN_A"
PID_A=$PID WIN_A=$WIN
as_a
login walker pw1
wait_log "verified the datagram path" 1
start_in "$RUN_B"
PID_B=$PID WIN_B=$WIN
as_b
login watcher pw2
wait_log "verified the datagram path" 2
sleep 2  # fade-ins

# Both on the start cell: every name tag is in the middle of the view.
as_b
shot_names "$E2E_TMP/b-before.bmp"
as_a
e2e_keydown Left
sleep 0.5
e2e_keyup Left
sleep 1.5  # the last position report, the other client's walk towards it
shot_names "$E2E_TMP/a-after.bmp"
cp "$(e2e_screenshot)" "$E2E_TMP/a-plain.bmp"
as_b
shot_names "$E2E_TMP/b-after.bmp"
cp "$(e2e_screenshot)" "$E2E_TMP/b-plain.bmp"

white() { $FACTS count "$1" 255 --crop "$2"; }
# The band of the characters only: the console and the bars above and below it have white text too.
LEFT=110x70+0+70 RIGHT=110x70+210+70 MIDDLE=100x60+110+80
echo "watcher before: left $(white "$E2E_TMP/b-before.bmp" $LEFT), middle $(white "$E2E_TMP/b-before.bmp" $MIDDLE)"
echo "watcher after: left $(white "$E2E_TMP/b-after.bmp" $LEFT), without W $(white "$E2E_TMP/b-plain.bmp" $LEFT)"
echo "walker after: right $(white "$E2E_TMP/a-after.bmp" $RIGHT), without W $(white "$E2E_TMP/a-plain.bmp" $RIGHT)"
# Before: both tags in the middle, nothing on the left.
[ "$(white "$E2E_TMP/b-before.bmp" $MIDDLE)" -ge 15 ] || e2e_fail "no name tags in the watcher's view"
[ "$(white "$E2E_TMP/b-before.bmp" $LEFT)" -le 2 ] || e2e_fail "something white on the left before the walk"
# After: the walker's tag has gone left in the watcher's view, the watcher's tag
# is on the right in the walker's view; without W neither is there.
[ "$(white "$E2E_TMP/b-after.bmp" $LEFT)" -ge 15 ] || e2e_fail "the walker did not move in the watcher's view"
[ "$(white "$E2E_TMP/b-plain.bmp" $LEFT)" -le 2 ] || e2e_fail "a name tag without W"
[ "$(white "$E2E_TMP/a-after.bmp" $RIGHT)" -ge 15 ] || e2e_fail "the watcher is not where the walker left it"
[ "$(white "$E2E_TMP/a-after.bmp" $MIDDLE)" -ge 15 ] || e2e_fail "no own name tag in the walker's view"
[ "$(white "$E2E_TMP/a-plain.bmp" $RIGHT)" -le 2 ] || e2e_fail "a name tag without W"

# The map and the characters: many colours; each character's dark outline (254)
# where it stands (the walker left of the watcher, both at mid height).
for f in a-plain b-plain; do
  [ "$(convert "$E2E_TMP/$f.bmp" -format %k info:)" -ge 40 ] || e2e_fail "$f: hardly any colours: no map?"
done
outline() { $FACTS count "$1" 254 --crop "$2"; }
[ "$(outline "$E2E_TMP/b-plain.bmp" 32x32+144+76)" -ge 20 ] || e2e_fail "the watcher is not drawn in its view"
[ "$(outline "$E2E_TMP/b-plain.bmp" 130x32+0+76)" -ge 20 ] || e2e_fail "the walker is not drawn in the watcher's view"
[ "$(outline "$E2E_TMP/a-plain.bmp" 32x32+144+76)" -ge 20 ] || e2e_fail "the walker is not drawn in its view"
[ "$(outline "$E2E_TMP/a-plain.bmp" 140x32+180+76)" -ge 20 ] || e2e_fail "the watcher is not drawn in the walker's view"

# (The client writes every chunk with an arrival to its packet log by design; a
# protocol fault would also open a message box.)
[ ! -s "$E2E_MESSAGES" ] || e2e_fail "unexpected message box: $(cat "$E2E_MESSAGES")"
kill -0 "$PID_A" 2>/dev/null && kill -0 "$PID_B" 2>/dev/null || e2e_fail "a client ended"
echo "PASS"
