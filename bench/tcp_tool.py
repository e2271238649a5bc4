#!/usr/bin/env python3
"""Loopback TCP services and clients for bench/fernway_relay.sh.

Services (run until killed; ADDRESS is HOST:PORT or a Unix socket path):
  sink ADDRESS     reads an 8-byte big-endian size, then that many bytes, answers "ok"
  greet ADDRESS    writes one byte as soon as a connection is accepted
  echo ADDRESS     writes back everything it reads
Clients (print one line of JSON):
  send ADDRESS BYTES       one transfer to a sink: seconds and MB/s
  ttfb ADDRESS COUNT       sequential connections to a greeter: median and p99 time to first byte
  many ADDRESS COUNT BYTES COMMAND...
                           COUNT connections to an echo service at once, each sending BYTES of
                           its own and checking the echo; then runs COMMAND (which measures the
                           forwarder), closes them all and reports how many came back intact
  stat PID...              resident memory now and at its peak, threads and open descriptors
"""
import json
import os
import socket
import statistics
import subprocess
import sys
import threading
import time

CHUNK = 1 << 20


def parse(address):
    if ":" in address and not address.startswith("/"):
        host, port = address.rsplit(":", 1)
        return socket.AF_INET, (host, int(port))
    return socket.AF_UNIX, address


def connect(address):
    family, where = parse(address)
    s = socket.socket(family, socket.SOCK_STREAM)
    s.connect(where)
    return s


def serve(address, handle):
    family, where = parse(address)
    listener = socket.socket(family, socket.SOCK_STREAM)
    if family == socket.AF_INET:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(where)
    listener.listen(4096)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=guarded, args=(handle, conn), daemon=True).start()


def guarded(handle, conn):
    try:
        handle(conn)
    except OSError:
        pass
    finally:
        conn.close()


def read_exactly(conn, size):
    parts = []
    while size > 0:
        part = conn.recv(min(size, CHUNK))
        if not part:
            raise EOFError("stream ended early")
        parts.append(part)
        size -= len(part)
    return b"".join(parts)


def sink(conn):
    size = int.from_bytes(read_exactly(conn, 8), "big")
    buffer = bytearray(CHUNK)
    view = memoryview(buffer)
    while size > 0:
        n = conn.recv_into(view, min(size, CHUNK))
        if n == 0:
            return
        size -= n
    conn.sendall(b"ok")
    conn.recv(1)


def greet(conn):
    conn.sendall(b"!")
    conn.recv(1)


def echo(conn):
    while True:
        data = conn.recv(CHUNK)
        if not data:
            return
        conn.sendall(data)


def send(address, size):
    block = bytes(CHUNK)
    start = time.perf_counter()
    s = connect(address)
    s.sendall(size.to_bytes(8, "big"))
    left = size
    while left > 0:
        n = min(left, CHUNK)
        s.sendall(block[:n])
        left -= n
    answer = read_exactly(s, 2)
    seconds = time.perf_counter() - start
    s.close()
    assert answer == b"ok", answer
    print(json.dumps({"bytes": size, "seconds": seconds, "mb_per_s": size / seconds / 1e6}))


def ttfb(address, count):
    times = []
    for _ in range(count):
        start = time.perf_counter()
        s = connect(address)
        first = s.recv(1)
        times.append(time.perf_counter() - start)
        s.close()
        assert first == b"!", first
    times.sort()
    print(json.dumps({
        "count": count,
        "median_ms": statistics.median(times) * 1e3,
        "p99_ms": times[int(len(times) * 0.99) - 1] * 1e3,
    }))


def many(address, count, size, command):
    conns = [connect(address) for _ in range(count)]
    payloads = [os.urandom(size) for _ in range(count)]
    intact = [False] * count

    def exchange(i):
        try:
            writer = threading.Thread(target=conns[i].sendall, args=(payloads[i],))
            writer.start()
            intact[i] = read_exactly(conns[i], size) == payloads[i]
            writer.join()
        except (OSError, EOFError):
            pass

    workers = [threading.Thread(target=exchange, args=(i,)) for i in range(count)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    # Every relay is open and has carried data both ways: measure now.
    measured = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    for c in conns:
        c.close()
    print(json.dumps({"count": count, "intact": sum(intact), "measured": json.loads(measured)}))


def stat(pids):
    result = {}
    for pid in pids:
        fields = {}
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                name, _, value = line.partition(":")
                fields[name] = value.split()[0] if value.split() else ""
        result[pid] = {
            "rss_kib": int(fields["VmRSS"]),
            "peak_rss_kib": int(fields["VmHWM"]),
            "threads": int(fields["Threads"]),
            "fds": len(os.listdir(f"/proc/{pid}/fd")),
        }
    print(json.dumps(result))


def main(argv):
    mode = argv[1]
    if mode in ("sink", "greet", "echo"):
        serve(argv[2], {"sink": sink, "greet": greet, "echo": echo}[mode])
    elif mode == "send":
        send(argv[2], int(argv[3]))
    elif mode == "ttfb":
        ttfb(argv[2], int(argv[3]))
    elif mode == "many":
        many(argv[2], int(argv[3]), int(argv[4]), argv[5:])
    elif mode == "stat":
        stat(argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
