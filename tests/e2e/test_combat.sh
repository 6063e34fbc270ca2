#!/usr/bin/env bash
# A fight as a player has it: the real server with one slime a few steps below the
# start, the real client walks towards it, turns combat mode on (Space) and holds
# the x key (Z). The client's own screenshots show the numbers of the damage it
# deals and takes and the sparks of its hits; the slime dies and bursts; nothing
# goes to the packet log and no message box opens.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
FACTS="python3 $(dirname "$0")/screen_facts.py"

# The shipped balance with one slime four cells below the start (23, 18) of the
# town, which neither wanders nor pushes anyone (so that the view stays put),
# sturdy enough for a few screenshots and quick to hit back.
rules=$E2E_RUN/test-rules.txt
grep -v '^spawn = ' "$E2E_RUN/tolvar-rules.txt" |
  sed -e 's/^\(power_\)\?knockback = .*/\1knockback = 0/' -e 's/^wander = .*/wander = 0/' |
  awk '/^\[monster slime\]/ { s = 1 } /^\[/ && !/slime/ { s = 0 }
       s && /^hp = / { $0 = "hp = 150" } s && /^cooldown_ms = / { $0 = "cooldown_ms = 900" } { print }' \
    > "$rules"
echo "spawn = 2 slime 1 23 22 23 22 600" >> "$rules"
pack u "$E2E_RUN/gfx/tilesets/shrine.cmp" "$E2E_TMP/shrine.tables" >/dev/null || e2e_fail "cannot unpack the colour tables"

e2e_start_server --data-dir "$E2E_TMP/server-data" --auto-register true --log-level debug --rules-file "$rules"
e2e_set_config network default_host 127.0.0.1
e2e_set_config network login ""
e2e_start_client
e2e_wait_window
e2e_type fighter
e2e_key Tab
e2e_type Zq7secretpw
e2e_key Return

wait_log() {
  local pattern=$1 secs=${2:-15} i
  for i in $(seq 1 $((secs * 10))); do
    grep -q "$pattern" "$SERVER_LOG" && return 0
    sleep 0.1
  done
  e2e_fail "server log lacks '$pattern': $(tail -20 "$SERVER_LOG")"
}
wait_log "verified the datagram path"
# The name as the server took it (the log names the player in what follows).
who=$(sed -n 's/.* INFO  \([A-Za-z0-9]*\) verified the datagram path.*/\1/p' "$SERVER_LOG" | head -1)
sleep 1.5  # the fade-in of the map

# A step down towards the slime; it notices the player and comes up to it.
e2e_keydown Down
sleep 0.12
e2e_keyup Down
e2e_key space
sleep 0.5
e2e_keydown z
# Print held: the client saves a screenshot every second of the fight. Meanwhile
# the log is watched, so that the burst, which flies off within half a second, is
# caught by captures of the window.
rm -f "$E2E_RUN"/screen*.bmp
e2e_keydown Print
burst=""
for j in $(seq 1 400); do
  if grep -q "slime 255 dies" "$SERVER_LOG"; then
    burst=$E2E_TMP/burst
    for k in 1 2 3 4; do
      sleep 0.08
      import -window "$WID" -depth 8 "ppm:$burst-$k.ppm"
    done
    break
  fi
  sleep 0.05
done
e2e_keyup Print
e2e_keyup z
sleep 0.3
mapfile -t shots < <(ls -tr "$E2E_RUN"/screen*.bmp)
[ -n "$burst" ] || e2e_fail "the slime did not die: $(tail -5 "$SERVER_LOG")"
grep -q "$who strikes slime 255" "$SERVER_LOG" || e2e_fail "no strike of the player reached the server"
grep -Eq "slime 255 strikes $who: .*, [1-9][0-9]* damage" "$SERVER_LOG" || e2e_fail "the slime never hit back"
# The same view once the effects have faded: the reference for the screenshots.
sleep 3.5
calm=$(e2e_screenshot)
import -window "$WID" -depth 8 "ppm:$E2E_TMP/calm.ppm"

# Damage numbers: outlines tinted with colour 140 (the monster's) and 248 (the
# local player's) over what the calm view shows at those pixels.
dealt=0 taken=0 sparks=0
for s in "${shots[@]}"; do
  read -r d t < <($FACTS tinted "$calm" "$s" "$E2E_TMP/shrine.tables" 140 248)
  sp=$($FACTS count "$s" 136)
  echo "$(basename "$s"): dealt-number pixels $d, taken-number pixels $t, spark pixels $sp"
  [ "$d" -gt "$dealt" ] && dealt=$d
  [ "$t" -gt "$taken" ] && taken=$t
  [ "$sp" -gt "$sparks" ] && sparks=$sp
done
[ "$($FACTS count "$calm" 136)" -eq 0 ] || e2e_fail "spark colour in the calm view"
[ "$dealt" -ge 30 ] || e2e_fail "no damage number on the slime in any screenshot"
[ "$taken" -ge 30 ] || e2e_fail "no damage number on the player in any screenshot"
[ "$sparks" -ge 3 ] || e2e_fail "no sparks in any screenshot"

# The burst: the slime's colour (170) flies high above where it stood (beside the
# player, whose feet are at row 108 of the view), where its cloud never reaches;
# later the slime is gone altogether.
high=0
base=$($FACTS window "$E2E_TMP/calm.ppm" "$calm" 170 --crop 160x64+80+0)
for b in "$burst"-*.ppm; do
  n=$($FACTS window "$b" "${shots[-1]}" 170 --crop 160x64+80+0)
  echo "burst: $n pixels of the slime's colour high above it ($base in the calm view)"
  [ "$n" -gt "$high" ] && high=$n
done
[ "$high" -ge $((base + 10)) ] || e2e_fail "no burst"
# (Only beside the player, where it fought: the player's own clothes may be
# drawn in that colour.)
left=$($FACTS count "$calm" 170 --crop 40x60+104+66)
right=$($FACTS count "$calm" 170 --crop 40x60+176+66)
[ "$left" -eq 0 ] && [ "$right" -eq 0 ] || e2e_fail "the slime is still there"

[ ! -s "$E2E_RUN/packetlog.txt" ] || e2e_fail "packet log: $(head -c 300 "$E2E_RUN/packetlog.txt")"
[ ! -s "$E2E_MESSAGES" ] || e2e_fail "unexpected message box: $(cat "$E2E_MESSAGES")"
kill -0 "$CLIENT_PID" 2>/dev/null || e2e_fail "client ended: $(cat "$E2E_TMP/client.out")"
kill -0 "$SERVER_PID" 2>/dev/null || e2e_fail "server ended: $(tail "$SERVER_LOG")"
echo "PASS"
