#!/usr/bin/env bash
# A throw-away Headscale control server on loopback, for tests, benchmarks and
# the demo.
#
#   headscale.sh start DIR   writes a configuration into DIR (created if
#                            missing), starts the server in the background,
#                            waits until it answers, creates a user and a
#                            reusable pre-auth key, and prints two lines: the
#                            server's URL, then the key. Exit status 0, or 1
#                            with the reason on standard error.
#   headscale.sh stop DIR    ends the server started in DIR and waits for it.
#
# Everything the server keeps (database, keys, socket, log) stays in DIR.
# Clients reach its embedded relay server over plain HTTP only with
# TS_DEBUG_USE_DERP_HTTP=1 in their environment.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
headscale="${HEADSCALE:-$root/.tools/bin/headscale}"

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
dir=$2

# A port nothing listens on now; the kernel picks it.
free_port() {
  python3 -c 'import socket,sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM if sys.argv[1] == "udp" else socket.SOCK_STREAM)
s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' "$1"
}

hs() { "$headscale" --config "$dir/config.yaml" "$@"; }

start() {
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  [ -x "$headscale" ] || { echo "headscale.sh: $headscale is missing; run scripts/setup.sh" >&2; exit 1; }
  local port metrics grpc stun
  port=$(free_port tcp); metrics=$(free_port tcp); grpc=$(free_port tcp); stun=$(free_port udp)
  local url="http://127.0.0.1:$port"
  cat >"$dir/config.yaml" <<YAML
server_url: $url
listen_addr: 127.0.0.1:$port
metrics_listen_addr: 127.0.0.1:$metrics
grpc_listen_addr: 127.0.0.1:$grpc
grpc_allow_insecure: false
disable_check_updates: true
noise:
  private_key_path: $dir/noise_private.key
prefixes:
  v4: 100.64.0.0/10
  v6: fd7a:115c:a1e0::/48
  allocation: sequential
derp:
  server:
    enabled: true
    region_id: 999
    region_code: "headscale"
    region_name: "Headscale Embedded DERP"
    verify_clients: true
    stun_listen_addr: "127.0.0.1:$stun"
    private_key_path: $dir/derp_server_private.key
    automatically_add_embedded_derp_region: true
    ipv4: 127.0.0.1
  urls: []
  paths: []
  auto_update_enabled: false
node:
  expiry: 0
database:
  type: sqlite
  sqlite:
    path: $dir/db.sqlite
    write_ahead_log: true
log:
  level: warn
  format: text
policy:
  mode: file
  path: ""
dns:
  magic_dns: true
  base_domain: mesh.test
  override_local_dns: false
  nameservers:
    global: []
unix_socket: $dir/headscale.sock
unix_socket_permission: "0770"
logtail:
  enabled: false
taildrop:
  enabled: false
YAML
  setsid "$headscale" --config "$dir/config.yaml" serve </dev/null >"$dir/headscale.log" 2>&1 &
  echo $! >"$dir/headscale.pid"
  local i
  for ((i = 0; i < 300; i++)); do
    if curl -fsS -o /dev/null "$url/health" 2>/dev/null && [ -S "$dir/headscale.sock" ]; then
      break
    fi
    if ! kill -0 "$(cat "$dir/headscale.pid")" 2>/dev/null; then
      echo "headscale.sh: the server ended at start-up:" >&2
      cat "$dir/headscale.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  if ((i == 300)); then
    echo "headscale.sh: the server did not answer at $url within 30 s" >&2
    cat "$dir/headscale.log" >&2
    exit 1
  fi
  hs users create fernway >/dev/null
  local id key
  id=$(hs users list -o json | python3 -c 'import json,sys
print(next(u["id"] for u in json.load(sys.stdin) if u["name"] == "fernway"))')
  key=$(hs preauthkeys create --user "$id" --reusable --expiration 24h -o json | python3 -c 'import json,sys
print(json.load(sys.stdin)["key"])')
  echo "$url"
  echo "$key"
}

stop() {
  local pidfile="$dir/headscale.pid" pid i
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$pidfile"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
