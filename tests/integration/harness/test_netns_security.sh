#!/usr/bin/env bash
# Checks tests/harness/netns-security: exit status, the four namespaces and their links, nothing
# routed beyond them, and that a run leaves no namespace holder or state behind, also when it
# is killed outright.
set -uo pipefail
tool=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Processes still in one of the network namespaces named (inode numbers) in file $1.
holders() {
  local f ns
  for f in /proc/[0-9]*/ns/net; do
    ns=$(readlink "$f" 2>/dev/null) || continue
    grep -qxF -- "$ns" "$1" && echo "${f%/ns/net}"
  done
}

probe=$("$tool" run sh -c 'exit 7' 2>&1); rc=$?
if [ $rc -eq 77 ]; then echo "$probe" >&2; exit 77; fi
[ $rc -eq 7 ] || fail "run did not hand back the status 7 (got $rc): $probe"

# One UDP datagram from a side's address to this computer arrives with that source.
out=$("$tool" run sh -c '
  t=$PELLORA_SECNET_TOOL
  ids=$(for s in panel hostile lan; do readlink "$($t netns $s)"; done; readlink /proc/self/ns/net)
  [ "$(echo "$ids" | sort -u | wc -l)" -eq 4 ] || { echo "namespaces not distinct: $ids"; exit 1; }
  [ -z "$(ip route show default)" ] || { echo "a default route: $(ip route show default)"; exit 1; }
  [ "$(cat /proc/sys/net/ipv4/conf/all/rp_filter)" = 0 ] || { echo "rp_filter not 0"; exit 1; }
  check() { # SIDE FROM TO
    python3 - "$2" "$3" "$t" "$1" <<"PY"
import socket, subprocess, sys
src, dst, tool, side = sys.argv[1:]
r = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
r.bind((dst, 41999)); r.settimeout(5)
subprocess.run([tool, "exec", side, "python3", "-c",
    "import socket,sys; s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); s.bind((sys.argv[1],0)); s.sendto(b\"x\",(sys.argv[2],41999))",
    src, dst], check=True)
data, (host, _) = r.recvfrom(16)
sys.exit(0 if host == src else 1)
PY
  }
  check panel 10.78.0.2 10.78.0.1 || { echo "panel -> app on the segment"; exit 1; }
  check hostile 10.78.0.66 10.78.0.1 || { echo "hostile -> app on the segment"; exit 1; }
  check hostile 10.79.0.66 10.79.0.1 || { echo "hostile -> app on the second link"; exit 1; }' 2>&1) ||
  fail "network: $out"

# A run killed outright (SIGKILL, no trap runs) takes its namespaces' holders with it.
marker=$(mktemp)
"$tool" run sh -c 't=$PELLORA_SECNET_TOOL
  { for s in panel hostile lan; do readlink "$($t netns $s)"; done; } >"$1.ns"
  echo "$PELLORA_SECNET" >"$1"; sleep 60' sh "$marker" &
run=$!
for _ in $(seq 200); do [ -s "$marker" ] && break; sleep 0.05; done
[ -s "$marker" ] || fail "killed run never started"
kill -KILL "$run"
wait "$run" 2>/dev/null
# The kernel reaps a killed PID namespace's processes in its own time; on a loaded machine that
# has taken over two seconds.
for _ in $(seq 200); do left=$(holders "$marker.ns"); [ -z "$left" ] && break; sleep 0.05; done
[ -z "$left" ] || fail "namespace holders left after SIGKILL: $left"
rm -rf "$(cat "$marker")" "$marker" "$marker.ns"

[ $failures -eq 0 ] && echo "netns-security harness: all checks passed"
exit $((failures > 0))
