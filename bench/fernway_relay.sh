#!/usr/bin/env bash
# What forwarding costs, measured side by side in one run on this machine:
#  1. a 1 GB transfer through the mesh (dial rule -> mesh -> expose rule ->
#     local sink), against plain loopback and against socat relaying on loopback;
#  2. the relay alone (an expose rule's local leg: a Unix stream in, as the
#     mesh node hands connections over, TCP out) against socat on the same path;
#  3. time to first byte over 1,000 sequential connections through a dial rule,
#     against loopback and socat;
#  4. 1,000 concurrent relays through one dial rule: all intact, resident
#     memory per relay on both nodes, threads, and descriptors after they close.
#
#   bench/fernway_relay.sh [FERNWAY]   (default: build/fernway/fernway)
#
# The relay's local leg is fernway_relay_leg, built beside FERNWAY from the
# same library as the program.
#
# Environment: BYTES (default 1000000000) per transfer, RUNS (default 3)
# transfers per path (the median is reported), CONNECTIONS (default 1000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fernway="$(realpath "${1:-$root/build/fernway/fernway}")"
bytes=${BYTES:-1000000000}
runs=${RUNS:-3}
connections=${CONNECTIONS:-1000}
tool="$root/bench/tcp_tool.py"
relay_leg="$(dirname "$fernway")/fernway_relay_leg"
[ -x "$fernway" ] || { echo "fernway_relay.sh: no fernway at $fernway; build it first" >&2; exit 1; }
[ -x "$relay_leg" ] || { echo "fernway_relay.sh: no fernway_relay_leg at $relay_leg; build it first" >&2; exit 1; }
command -v socat >/dev/null || { echo "fernway_relay.sh: socat is missing; run scripts/setup.sh" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

source "$root/fernway/testing/mesh.sh"
mesh_start "$(mktemp -d "${TMPDIR:-/tmp}/fernway-bench-XXXXXX")"
work=$mesh_work

sink=$(free_port) greet=$(free_port) echo_port=$(free_port)
socat_sink=$(free_port) socat_greet=$(free_port)
dial_sink=$(free_port) dial_greet=$(free_port) dial_echo=$(free_port)
mesh_background python3 "$tool" sink "127.0.0.1:$sink"
mesh_background python3 "$tool" greet "127.0.0.1:$greet"
mesh_background python3 "$tool" echo "127.0.0.1:$echo_port"
mesh_background socat "TCP-LISTEN:$socat_sink,bind=127.0.0.1,fork,reuseaddr" "TCP:127.0.0.1:$sink"
mesh_background socat "TCP-LISTEN:$socat_greet,bind=127.0.0.1,fork,reuseaddr" "TCP:127.0.0.1:$greet"
mesh_background socat "UNIX-LISTEN:$work/socat.sock,fork" "TCP:127.0.0.1:$sink"
mesh_background "$relay_leg" "$work/leg.sock" "127.0.0.1:$sink"
mesh_background "$relay_leg" "$work/leg_echo.sock" "127.0.0.1:$echo_port"
leg=${mesh_pids[-1]}

mesh_node office "$fernway" \
  -expose "8610=127.0.0.1:$sink,8611=127.0.0.1:$greet,8612=127.0.0.1:$echo_port"
office=$mesh_pid
mesh_node laptop "$fernway" \
  -dial "127.0.0.1:$dial_sink=office:8610,127.0.0.1:$dial_greet=office:8611,127.0.0.1:$dial_echo=office:8612"
laptop=$mesh_pid
mesh_ready office laptop >&2
for ((i = 0; i < 100; i++)); do [ -S "$work/leg.sock" ] && [ -S "$work/leg_echo.sock" ] && [ -S "$work/socat.sock" ] && break; sleep 0.1; done

# The first connection between two nodes sets up their path; keep it out of
# the figures.
python3 "$tool" send "127.0.0.1:$dial_sink" 1000000 >/dev/null
python3 "$tool" ttfb "127.0.0.1:$dial_greet" 10 >/dev/null

results="$work/results.jsonl"
record() {  # LABEL COMMAND...
  local label=$1; shift
  local line
  line=$("$@")
  echo "{\"label\": \"$label\", \"result\": $line}" >>"$results"
}
node_stat() { python3 "$tool" stat "$office" "$laptop"; }

# First, while the nodes are fresh: memory freed by the transfers below would
# otherwise be reused and hide what the relays take.
echo "$connections concurrent relays ..." >&2
sleep 2
record before node_stat
record many python3 "$tool" many "127.0.0.1:$dial_echo" "$connections" 65536 \
  python3 "$tool" stat "$office" "$laptop"
# Closing is asynchronous across the mesh: give the relays a moment to end.
for ((i = 0; i < 50; i++)); do
  node_stat >"$work/after.json"
  python3 - "$work/results.jsonl" "$work/after.json" <<'PY' && break
import json, sys
before = [json.loads(l) for l in open(sys.argv[1]) if '"before"' in l][0]["result"]
after = json.load(open(sys.argv[2]))
sys.exit(0 if all(after[p]["fds"] <= before[p]["fds"] for p in after) else 1)
PY
  sleep 0.2
done
record after cat "$work/after.json"
sleep 3
record later node_stat
# The relay's own share: the local leg alone, with the same load.
record leg_before python3 "$tool" stat "$leg"
record leg_many python3 "$tool" many "$work/leg_echo.sock" "$connections" 65536 \
  python3 "$tool" stat "$leg"

echo "throughput, $runs runs of $bytes bytes per path ..." >&2
for ((r = 0; r < runs; r++)); do
  record loopback python3 "$tool" send "127.0.0.1:$sink" "$bytes"
  record socat python3 "$tool" send "127.0.0.1:$socat_sink" "$bytes"
  record mesh python3 "$tool" send "127.0.0.1:$dial_sink" "$bytes"
  record leg_socat python3 "$tool" send "$work/socat.sock" "$bytes"
  record leg_fernway python3 "$tool" send "$work/leg.sock" "$bytes"
done

echo "time to first byte, $connections sequential connections per path ..." >&2
record ttfb_loopback python3 "$tool" ttfb "127.0.0.1:$greet" "$connections"
record ttfb_socat python3 "$tool" ttfb "127.0.0.1:$socat_greet" "$connections"
record ttfb_mesh python3 "$tool" ttfb "127.0.0.1:$dial_greet" "$connections"


python3 - "$results" "$office" "$laptop" "$bytes" "$leg" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1])]
office, laptop, size, leg_pid = sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
def results(label):
    return [r["result"] for r in rows if r["label"] == label]
def rate(label):
    return statistics.median(r["mb_per_s"] for r in results(label))
print(f"== throughput, {size / 1e9:g} GB per transfer, median of {len(results('loopback'))} (MB/s)")
loop, socat, mesh = rate("loopback"), rate("socat"), rate("mesh")
print(f"plain loopback          {loop:9.0f}   1.00")
print(f"socat on loopback       {socat:9.0f}   {socat / loop:.2f} of loopback")
print(f"through the mesh        {mesh:9.0f}   {mesh / loop:.2f} of loopback, {mesh / socat:.2f} of socat")
leg_socat, leg = rate("leg_socat"), rate("leg_fernway")
print("== relay alone: Unix stream in, TCP out (MB/s)")
print(f"socat                   {leg_socat:9.0f}   1.00")
print(f"fernway's relay         {leg:9.0f}   {leg / leg_socat:.2f} of socat")
print("== time to first byte, sequential connections (ms)")
t = {k: results("ttfb_" + k)[0] for k in ("loopback", "socat", "mesh")}
for k, name in (("loopback", "plain loopback"), ("socat", "socat on loopback"), ("mesh", "through the mesh")):
    print(f"{name:22s}  median {t[k]['median_ms']:7.3f}  p99 {t[k]['p99_ms']:7.3f}"
          f"   {t[k]['median_ms'] / t['loopback']['median_ms']:6.1f} / {t[k]['p99_ms'] / t['loopback']['p99_ms']:6.1f} of loopback,"
          f" {t[k]['median_ms'] / t['socat']['median_ms']:5.2f} / {t[k]['p99_ms'] / t['socat']['p99_ms']:5.2f} of socat")
many = results("many")[0]
before, after, later = results("before")[0], results("after")[0], results("later")[0]
n = many["count"]
print(f"== {n} concurrent relays through one dial rule, 64 KiB each way each")
print(f"intact: {many['intact']} of {n}")
for pid, name in ((laptop, "laptop (dial rule)"), (office, "office (expose rule)")):
    b, m, a, l = before[pid], many["measured"][pid], after[pid], later[pid]
    per = (m["rss_kib"] - b["rss_kib"]) / n
    print(f"{name:21s} RSS {b['rss_kib']} -> {m['rss_kib']} KiB, peak {m['peak_rss_kib']} KiB,"
          f" {per:.0f} KiB a relay ({per / 150:.2f} of the 150 KiB target);"
          f" threads {b['threads']} -> {m['threads']} -> {a['threads']}, {l['threads']} 3 s later;"
          f" descriptors {b['fds']} -> {m['fds']} -> {a['fds']} (left open: {a['fds'] - b['fds']})")
b, m = results("leg_before")[0][leg_pid], results("leg_many")[0]["measured"][leg_pid]
per = (m["rss_kib"] - b["rss_kib"]) / n
print(f"relay alone           RSS {b['rss_kib']} -> {m['rss_kib']} KiB, {per:.0f} KiB a relay"
      f" ({per / 150:.2f} of the target), threads {b['threads']} -> {m['threads']};"
      f" intact {results('leg_many')[0]['intact']} of {n}")
PY
