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
source "$root/fernway/testing/mesh.sh"

mesh_start "$(mktemp -d "${TMPDIR:-/tmp}/fernway-demo-XXXXXX")"
mkdir "$mesh_work/site"
cat >"$mesh_work/site/index.html" <<'HTML'
<!doctype html>
<html lang="ja"><meta charset="utf-8"><title>fernway</title>
<p>網の向こうから、こんにちは。This page crossed a fernway mesh.</p>
</html>
HTML
http_port=$(free_port)
mesh_background python3 -m http.server "$http_port" --bind 127.0.0.1 --directory "$mesh_work/site"

local_port=$(free_port)
mesh_node office "$fernway" -expose "8610=127.0.0.1:$http_port"
mesh_node laptop "$fernway" -dial "127.0.0.1:$local_port=office:8610"
mesh_ready office laptop

echo "== curl http://127.0.0.1:$local_port/ (laptop -> mesh -> office -> 127.0.0.1:$http_port)"
curl -fsS --max-time 60 "http://127.0.0.1:$local_port/"
