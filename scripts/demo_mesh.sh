#!/usr/bin/env bash
# A web page fetched through a fernway mesh, all on this machine: a Headscale
# on loopback, a local HTTP service exposed by node "office" on mesh port 8610,
# and node "laptop" dialling it from a local port; curl fetches the page from
# laptop's port and prints it. Everything it starts is ended on the way out.
#
#   scripts/demo_mesh.sh [FERNWAY]   (default: build/fernway/fernway)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fernway="$(realpath "${1:-$root/build/fernway/fernway}")"
[ -x "$fernway" ] || { echo "demo_mesh.sh: no fernway at $fernway; build it first" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/fernway-demo-XXXXXX")"
pids=()
cleanup() {
  # Closing the nodes' standard input is how they are meant to end.
  exec 3>&-
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$root/fernway/testing/headscale.sh" stop "$work/headscale" || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

{ read -r url; read -r key; } < <("$root/fernway/testing/headscale.sh" start "$work/headscale")
[ -n "$key" ] || { echo "demo_mesh.sh: the control server did not start" >&2; exit 1; }

mkdir "$work/site"
cat >"$work/site/index.html" <<'HTML'
<!doctype html>
<html lang="ja"><meta charset="utf-8"><title>fernway</title>
<p>網の向こうから、こんにちは。This page crossed a fernway mesh.</p>
</html>
HTML
http_port=$(free_port)
python3 -m http.server "$http_port" --bind 127.0.0.1 --directory "$work/site" \
  >"$work/http.log" 2>&1 &
pids+=($!)

local_port=$(free_port)
# The test control server's relay speaks plain HTTP; clients accept that only
# when told so.
export TS_DEBUG_USE_DERP_HTTP=1 TS_AUTHKEY="$key"
# Both nodes read one pipe that this script holds open on descriptor 3.
mkfifo "$work/input"
"$fernway" -name office -control "$url" -dir "$work/office" \
  -expose "8610=127.0.0.1:$http_port" <"$work/input" >"$work/office.out" 2>"$work/office.err" &
pids+=($!)
"$fernway" -name laptop -control "$url" -dir "$work/laptop" \
  -dial "127.0.0.1:$local_port=office:8610" <"$work/input" >"$work/laptop.out" 2>"$work/laptop.err" &
pids+=($!)
exec 3>"$work/input"

for node in office laptop; do
  for ((i = 0; i < 1200; i++)); do
    [ -s "$work/$node.out" ] && break
    sleep 0.1
  done
  line=$(head -n 1 "$work/$node.out")
  echo "$node: $line"
  case "$line" in
    READY*) ;;
    *) echo "demo_mesh.sh: $node did not get ready" >&2; cat "$work/$node.err" >&2; exit 1 ;;
  esac
done

echo "== curl http://127.0.0.1:$local_port/ (laptop -> mesh -> office -> 127.0.0.1:$http_port)"
curl -fsS --max-time 60 "http://127.0.0.1:$local_port/"
