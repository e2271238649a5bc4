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

// Text that does not fit is cut where a character starts, never inside one,
// and the buffer always ends in a NUL; nothing past its length is touched.
func TestPutCutsAtACharacterBoundary(t *testing.T) {
	sentinel := []byte{0xff, 0xff, 0xff, 0xff} // past the buffer's end
	for _, c := range []struct {
		name  string
		text  string
		size  int // -1: a NULL buffer that claims 8 bytes
		bytes string
		code  int
	}{
		{"fits with room", "ab", 8, "ab", 0},
		{"fits exactly", "日本", 7, "日本", 0},
		{"one byte short of the last character", "日本", 6, "日", tooShort},
		{"short in the middle of a character", "a日", 3, "a", tooShort},
		{"room for the NUL only", "ab", 1, "", tooShort},
		{"no room for the first character", "日", 3, "", tooShort},
		{"empty text", "", 4, "", 0},
		{"empty buffer", "ab", 0, "", tooShort},
		{"empty text, empty buffer", "", 0, "", 0},
		{"NULL buffer", "ab", -1, "", tooShort},
		{"empty text, NULL buffer", "", -1, "", 0},
	} {
		t.Run(c.name, func(t *testing.T) {
			size := max(c.size, 0)
			backing := bytes.Repeat([]byte{0xff}, size+len(sentinel))
			b := backing[:size]
			if c.size < 0 {
				b = buffer(nil, 8)
			}
			if code := put(c.text, b); int(code) != c.code {
				t.Errorf("returned %d, want %d", code, c.code)
			}
			if size > 0 {
				want := append([]byte(c.bytes), 0)
				if got := backing[:len(want)]; !bytes.Equal(got, want) {
					t.Errorf("wrote % x, want % x", got, want)
				}
			}
			if rest := backing[size:]; !bytes.Equal(rest, sentinel) {
				t.Errorf("wrote past the buffer: % x", rest)
			}
		})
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
