# Shell helpers for a throw-away fernway mesh on this machine: a Headscale on
# loopback and fernway nodes that live as long as the calling script. Source
# it from a bash script that uses `set -euo pipefail`:
#
#   source fernway/testing/mesh.sh
#   mesh_start "$work"                 control server in $work/headscale; sets
#                                      mesh_url and mesh_key, and ends all
#                                      mesh_background processes, the nodes and
#                                      the server when the script exits
#   mesh_background COMMAND...         a helper process, ended on exit
#   mesh_node NAME FERNWAY RULES...    starts a node (-dir $work/NAME, output
#                                      in $work/NAME.out and .err); its pid
#                                      goes to mesh_pid
#   mesh_ready NAME...                 waits for each node's READY line and
#                                      prints "NAME: READY ..."; on another
#                                      line prints it and the node's standard
#                                      error and fails
#   free_port                          a loopback TCP port free right now

mesh_pids=()
mesh_input_open=0

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

mesh_cleanup() {
  # Closing the nodes' standard input is how they are meant to end.
  ((!mesh_input_open)) || exec 3>&-
  local pid
  for pid in "${mesh_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${mesh_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$mesh_root/fernway/testing/headscale.sh" stop "$mesh_work/headscale" || true
  rm -rf "$mesh_work"
}

mesh_start() {
  mesh_work=$1
  mesh_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  trap mesh_cleanup EXIT
  { read -r mesh_url; read -r mesh_key; } < <("$mesh_root/fernway/testing/headscale.sh" start "$mesh_work/headscale")
  [ -n "$mesh_key" ] || { echo "mesh.sh: the control server did not start" >&2; return 1; }
  # The test control server's relay speaks plain HTTP; clients accept that
  # only when told so.
  export TS_DEBUG_USE_DERP_HTTP=1
  # Every node reads one pipe that the script holds open on descriptor 3.
  mkfifo "$mesh_work/input"
}

mesh_background() {
  "$@" >>"$mesh_work/background.log" 2>&1 &
  mesh_pids+=($!)
}

mesh_node() {
  local name=$1 fernway=$2
  shift 2
  TS_AUTHKEY="$mesh_key" "$fernway" -name "$name" -control "$mesh_url" -dir "$mesh_work/$name" "$@" \
    <"$mesh_work/input" >"$mesh_work/$name.out" 2>"$mesh_work/$name.err" &
  mesh_pid=$!
  mesh_pids+=($mesh_pid)
  # Opening the pipe for writing waits for its first reader.
  if ((!mesh_input_open)); then
    exec 3>"$mesh_work/input"
    mesh_input_open=1
  fi
}

mesh_ready() {
  local name i line
  for name in "$@"; do
    for ((i = 0; i < 1200; i++)); do
      [ -s "$mesh_work/$name.out" ] && break
      sleep 0.1
    done
    line=$(head -n 1 "$mesh_work/$name.out")
    case "$line" in
      READY*) echo "$name: $line" ;;
      *) echo "$name: ${line:-(no line)}" >&2; cat "$mesh_work/$name.err" >&2; return 1 ;;
    esac
  done
}
