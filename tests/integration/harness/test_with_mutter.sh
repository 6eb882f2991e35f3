#!/usr/bin/env bash
# Checks tests/harness/with-mutter: it hands back the command's status, gives two monitors side
# by side to Wayland and (through Xwayland) to X clients, and leaves no process behind.
set -uo pipefail
tool=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

probe=$("$tool" -- sh -c 'exit 7' 2>&1); rc=$?
if [ $rc -eq 77 ]; then echo "$probe" >&2; exit 77; fi
[ $rc -eq 7 ] || fail "did not hand back the status 7 (got $rc): $probe"

out=$("$tool" --xwayland --virtual-monitor 1280x1024 --virtual-monitor 1280x720 -- sh -c '
  [ -n "$WAYLAND_DISPLAY" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { echo "no Wayland socket"; exit 1; }
  echo "runtime $XDG_RUNTIME_DIR"
  gdbus call --session --dest org.gnome.Mutter.DisplayConfig \
    --object-path /org/gnome/Mutter/DisplayConfig \
    --method org.gnome.Mutter.DisplayConfig.GetCurrentState | grep -o "(0, 0, 1.0, uint32 0, true\|(1280, 0, 1.0, 0, false"
  xrandr --listmonitors' 2>&1) || fail "two monitors: $out"
for want in "(0, 0, 1.0, uint32 0, true" "(1280, 0, 1.0, 0, false" "1280/[0-9]*x1024/[0-9]*+0+0" \
  "1280/[0-9]*x720/[0-9]*+1280+0"; do
  grep -q -- "$want" <<<"$out" || fail "two monitors: \"$want\" missing in: $out"
done

runtime=$(sed -n 's/^runtime //p' <<<"$out")
[ -n "$runtime" ] && [ ! -e "$runtime" ] || fail "the private runtime directory $runtime is left"

# Ended from outside mid-run (a CTest timeout): the session goes with it.
fifo=$(mktemp -u) && mkfifo "$fifo"
"$tool" --portal -- sh -c 'echo "$XDG_RUNTIME_DIR"; exec sleep 60' >"$fifo" 2>/dev/null &
harness=$!
read -r -t 30 runtime <"$fifo"
rm -f "$fifo"
kill -TERM "$harness"
wait "$harness" 2>/dev/null
sleep 0.5
left=$(pgrep -af -- "$runtime" | grep -v -e pgrep || true)
[ -n "$runtime" ] && [ -z "$left" ] || fail "killed mid-run, processes stay: $left"
[ ! -e "$runtime" ] || fail "killed mid-run, the runtime directory $runtime stays"

[ $failures -eq 0 ] && echo "with-mutter: all checks passed"
exit $((failures > 0))
