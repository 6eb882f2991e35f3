#!/usr/bin/env bash
# Checks tests/harness/netns-avahi: exit status, the two sides, and that a run leaves no process
# and no state behind, also when it fails or is killed outright.
set -uo pipefail
tool=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Processes whose command line names a run's state folder (daemons, publishers, holders).
leftovers() { pgrep -af -- "$1" | grep -v -e pgrep -e "$$" || true; }

probe=$("$tool" run sh -c 'exit 7' 2>&1); rc=$?
if [ $rc -eq 77 ]; then echo "$probe" >&2; exit 77; fi
[ $rc -eq 7 ] || fail "run did not hand back the status 7 (got $rc): $probe"

# The two sides are different namespaces that reach each other over the veth, and each has its
# own daemon answering on its own bus.
out=$("$tool" run sh -c '
  app=$(readlink /proc/self/ns/net)
  dev=$("$PELLORA_NETNS_TOOL" exec device readlink /proc/self/ns/net)
  [ "$app" != "$dev" ] || { echo "same namespace"; exit 1; }
  avahi-browse -t -p -k _airplay._tcp >/dev/null 2>&1 || { echo "app side avahi-daemon does not answer"; exit 1; }
  "$PELLORA_NETNS_TOOL" exec device avahi-browse -t -p -k _airplay._tcp >/dev/null 2>&1 ||
    { echo "device side avahi-daemon does not answer"; exit 1; }
  h=$("$PELLORA_NETNS_TOOL" publish "Quillet|Check|0A4D0002") || exit 1
  for i in $(seq 50); do
    avahi-browse -t -p -r _airplay._tcp 2>/dev/null | grep -q "^=;pv-app;IPv4;Quillet.124Check" && exit 0
    sleep 0.2
  done
  echo "the app side never saw the device side announcement"; exit 1' 2>&1) || fail "two sides: $out"

# A failing run tears everything down.
marker=$(mktemp)
"$tool" run sh -c 'echo "$PELLORA_NETNS" >"$1"; "$PELLORA_NETNS_TOOL" publish "Quillet|Gone|0A000001" >/dev/null; exit 3' sh "$marker"
state=$(cat "$marker")
[ -n "$state" ] || fail "no state folder reported"
[ ! -e "$state" ] || fail "state folder $state left behind after a failing run"
[ -z "$(leftovers "$state")" ] || fail "processes left after a failing run: $(leftovers "$state")"

# A run killed outright (SIGKILL, no trap runs) takes its processes with it.
: >"$marker"
"$tool" run sh -c 'echo "$PELLORA_NETNS" >"$1"; "$PELLORA_NETNS_TOOL" publish "Quillet|Killed|0A000002" >/dev/null; sleep 60' sh "$marker" &
run=$!
for _ in $(seq 200); do [ -s "$marker" ] && break; sleep 0.05; done
state=$(cat "$marker")
[ -n "$state" ] || fail "killed run never started"
sleep 0.5
kill -KILL "$run"
wait "$run" 2>/dev/null
for _ in $(seq 40); do [ -z "$(leftovers "$state")" ] && break; sleep 0.05; done
[ -z "$(leftovers "$state")" ] || fail "processes left after SIGKILL: $(leftovers "$state")"
rm -rf "$state" "$marker"

[ $failures -eq 0 ] && echo "netns-avahi harness: all checks passed"
exit $((failures > 0))
