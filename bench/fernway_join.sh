#!/usr/bin/env bash
# Join benchmark: time from start to "READY" and resident memory after it,
# median of 5 joins with a new state directory and 5 with a reused one, side by
# side with the anchor: the stock client of the same library version
# (tailscaled in userspace networking, brought up with its CLI) on the same
# loopback Headscale.
#
#   bench/fernway_join.sh [path/to/fernway]    (default: build/fernway/fernway)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fernway="${1:-build/fernway/fernway}"
fernway="$(cd "$(dirname "$fernway")" && pwd)/$(basename "$fernway")"
[ -x "$fernway" ] || { echo "no fernway at $fernway; build it first" >&2; exit 1; }
[ -x .tools/bin/tailscaled ] || { echo "run scripts/setup.sh first" >&2; exit 1; }

work=$(mktemp -d)
trap 'fernway/testing/headscale.sh stop "$work/headscale"; rm -rf "$work"' EXIT
{ read -r url; read -r key; } < <(fernway/testing/headscale.sh start "$work/headscale")

FERNWAY="$fernway" URL="$url" KEY="$key" WORK="$work" TOOLS="$root/.tools/bin" python3 - <<'PY'
import json, os, select, statistics, subprocess, time

fernway, url, key, work, tools = (os.environ[k] for k in ("FERNWAY", "URL", "KEY", "WORK", "TOOLS"))
env = dict(os.environ, TS_DEBUG_USE_DERP_HTTP="1")
env.pop("TS_AUTHKEY", None)
RUNS = 5

def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])

def fernway_join(name, state):
    start = time.monotonic()
    p = subprocess.Popen([fernway, "-name", name, "-control", url, "-dir", state,
                          "-expose", "8610=127.0.0.1:9"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         env=dict(env, TS_AUTHKEY=key))
    line = p.stdout.readline().decode()
    elapsed = time.monotonic() - start
    if not line.startswith("READY "):
        raise SystemExit(f"fernway did not join: {line!r}")
    time.sleep(0.5)  # what it settles to, not the join's peak
    rss = rss_kib(p.pid)
    p.stdin.close()
    p.wait()
    return elapsed, rss

def stock_join(name, state, first):
    os.makedirs(state, exist_ok=True)
    sock = os.path.join(state, "sock")
    start = time.monotonic()
    d = subprocess.Popen([f"{tools}/tailscaled", "--tun=userspace-networking", "--no-logs-no-support",
                          f"--statedir={state}", f"--socket={sock}", "--port=0"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         env=env)
    cli = [f"{tools}/tailscale", f"--socket={sock}"]
    while not os.path.exists(sock):
        time.sleep(0.005)
    if first:
        subprocess.run(cli + ["up", f"--login-server={url}", f"--authkey={key}", f"--hostname={name}"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    while True:
        r = subprocess.run(cli + ["status", "--json"], capture_output=True, env=env)
        if r.returncode == 0:
            st = json.loads(r.stdout)
            if st.get("BackendState") == "Running" and (st.get("Self") or {}).get("TailscaleIPs"):
                break
        time.sleep(0.01)
    elapsed = time.monotonic() - start
    time.sleep(0.5)
    rss = rss_kib(d.pid)
    d.terminate()
    d.wait()
    return elapsed, rss

def median(pairs):
    return statistics.median(p[0] for p in pairs), statistics.median(p[1] for p in pairs)

results = {}
for kind, join in (("fernway", fernway_join), ("stock", stock_join)):
    new = []
    for i in range(RUNS):
        state = f"{work}/{kind}-new-{i}"
        new.append(join(f"{kind}-new-{i}", state) if kind == "fernway" else join(f"{kind}-new-{i}", state, True))
    reused_state = f"{work}/{kind}-reused"
    join(f"{kind}-reused", reused_state) if kind == "fernway" else join(f"{kind}-reused", reused_state, True)
    reused = []
    for i in range(RUNS):
        reused.append(join(f"{kind}-reused", reused_state) if kind == "fernway" else join(f"{kind}-reused", reused_state, False))
    results[kind] = {"new": median(new), "reused": median(reused)}

print(f"median of {RUNS} joins each, loopback Headscale")
print(f"{'':22}{'to READY/Running':>18}{'RSS after':>12}{'time ratio':>12}{'RSS ratio':>11}")
for state in ("new", "reused"):
    f, s = results["fernway"][state], results["stock"][state]
    print(f"fernway, {state:6} dir   {f[0]*1000:14.0f} ms {f[1]/1024:8.1f} MiB {f[0]/s[0]:11.2f} {f[1]/s[1]:10.2f}")
    print(f"stock,   {state:6} dir   {s[0]*1000:14.0f} ms {s[1]/1024:8.1f} MiB {'1.00':>11} {'1.00':>10}")
PY
