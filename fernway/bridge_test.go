package main

import (
	"bytes"
	"io"
	"net"
	"os"
	"runtime"
	"strings"
	"testing"
	"time"
)

// A connection handed to C as a descriptor carries bytes both ways, and ends
// in full from either side without leaving a goroutine or a descriptor behind.
func TestHandRelaysAndEndsFromEitherSide(t *testing.T) {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		t.Fatal(err)
	}
	defer ln.Close()
	goroutines := runtime.NumGoroutine()
	sockets := openSockets(t)

	for _, peerEnds := range []bool{false, true} {
		peer, err := net.Dial("tcp", ln.Addr().String())
		if err != nil {
			t.Fatal(err)
		}
		mesh, err := ln.Accept()
		if err != nil {
			t.Fatal(err)
		}
		fd, err := hand(mesh)
		if err != nil {
			t.Fatal(err)
		}
		caller := os.NewFile(uintptr(fd), "caller")

		big := bytes.Repeat([]byte("fernway "), 64<<10) // more than the socket buffers hold
		go peer.Write(big)
		got := make([]byte, len(big))
		if _, err := io.ReadFull(caller, got); err != nil || !bytes.Equal(got, big) {
			t.Fatalf("peer to caller: %v", err)
		}
		if _, err := caller.Write([]byte("answer")); err != nil {
			t.Fatal(err)
		}
		reply := make([]byte, 6)
		if _, err := io.ReadFull(peer, reply); err != nil || string(reply) != "answer" {
			t.Fatalf("caller to peer: %q %v", reply, err)
		}

		if peerEnds {
			// The last bytes before the end still reach the caller, then end of stream.
			peer.Write([]byte("last"))
			peer.Close()
			rest, err := io.ReadAll(caller)
			if err != nil || string(rest) != "last" {
				t.Fatalf("after the peer ended: %q %v", rest, err)
			}
			caller.Close()
		} else {
			caller.Close()
			peer.SetReadDeadline(time.Now().Add(5 * time.Second))
			n, err := peer.Read(make([]byte, 1))
			if timeout, ok := err.(net.Error); err == nil || ok && timeout.Timeout() {
				t.Fatalf("the mesh connection stayed open after the caller closed (read %d, %v)", n, err)
			}
			peer.Close()
		}
	}

	deadline := time.Now().Add(5 * time.Second)
	for runtime.NumGoroutine() > goroutines || openSockets(t) > sockets {
		if time.Now().After(deadline) {
			t.Fatalf("left behind: %d goroutines (from %d), %d sockets (from %d)",
				runtime.NumGoroutine(), goroutines, openSockets(t), sockets)
		}
		time.Sleep(10 * time.Millisecond)
	}
}

func openSockets(t *testing.T) int {
	entries, err := os.ReadDir("/proc/self/fd")
	if err != nil {
		t.Fatal(err)
	}
	n := 0
	for _, e := range entries {
		if target, _ := os.Readlink("/proc/self/fd/" + e.Name()); strings.HasPrefix(target, "socket:") {
			n++
		}
	}
	return n
}
