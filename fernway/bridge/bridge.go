// The C API of fernway's mesh node: tsnet behind the functions bridge.h
// documents, linked into the C++ program as a static archive. It parses no
// options; the C++ side decides everything and passes it in.
//
// Some of what the program needs can only be done here, because the library
// reads it inside Go: the Go runtime takes its own copy of the environment
// when it starts, so variables C++ sets or removes later never reach it, and
// Go's standard logger is Go's alone. So the bridge
//   - removes the auth-key variables tsnet falls back to, when the node is to
//     have no key;
//   - sets STATE_DIRECTORY to the node's directory, which keeps the library's
//     log files there instead of a system-wide directory;
//   - sends Go's standard logger to the node's log sink, or discards it;
//   - hands every mesh connection to C++ as a plain descriptor (hand, below).
package main

/*
#define FERNWAY_BRIDGE_TYPES_ONLY
#include "bridge.h"

// cgo cannot call a C function pointer itself.
static inline void fernway_call_sink(fernway_log_sink sink, const char* line, size_t len) {
	sink(line, len);
}
*/
import "C"

import (
	"context"
	"fmt"
	"io"
	"log"
	"net"
	"os"
	"strings"
	"sync"
	"syscall"
	"time"
	"unicode/utf8"
	"unsafe"

	"tailscale.com/envknob"
	"tailscale.com/net/netns"
	"tailscale.com/tsnet"
)

const (
	failed   = C.FERNWAY_FAILED
	tooShort = C.FERNWAY_TOO_SHORT
)

// The handles C holds. cgo makes C.fernway_node and C.fernway_listener mere
// aliases of C.int; types of our own keep a node's number from being looked up
// among the listeners.
type (
	nodeHandle     C.fernway_node
	listenerHandle C.fernway_listener
)

// What the handles name, numbered from one count so that a number names one
// thing only.
var (
	mu        sync.Mutex
	next      = 1
	nodes     = map[nodeHandle]*tsnet.Server{}
	listeners = map[listenerHandle]net.Listener{}
	joined    = map[nodeHandle][]string{}
)

// Without a key of ours, tsnet looks for one in these; the node must then have none.
var keyVariables = []string{"TS_AUTHKEY", "TS_AUTH_KEY", "TS_CLIENT_SECRET"}

func main() {}

//export fernway_disable_socket_binding
func fernway_disable_socket_binding() {
	netns.SetEnabled(false)
}

//export fernway_disable_log_upload
func fernway_disable_log_upload() {
	envknob.SetNoLogsNoSupport()
}

//export fernway_new
func fernway_new(hostName, dir, controlURL, authKey *C.char,
	sink C.fernway_log_sink) C.fernway_node {
	key := C.GoString(authKey)
	if key == "" {
		// Here rather than in C++: the library reads Go's copy of the environment.
		for _, name := range keyVariables {
			os.Unsetenv(name)
		}
	}
	// The library asks for a system-wide logs directory (and creates
	// /var/lib/tailscale for it) unless this names one; the node's own
	// directory keeps everything in one place.
	os.Setenv("STATE_DIRECTORY", C.GoString(dir))
	s := &tsnet.Server{
		Hostname:   C.GoString(hostName),
		Dir:        C.GoString(dir),
		ControlURL: C.GoString(controlURL),
		AuthKey:    key,
		Ephemeral:  false,
		UserLogf:   func(string, ...any) {},
	}
	// Parts of the library write to Go's standard logger directly (a server
	// certificate it rejects, for one); that is detailed log too.
	log.SetOutput(io.Discard)
	if sink != nil {
		out := sinkWriter{sink, key}
		s.Logf = func(format string, args ...any) { out.send(fmt.Sprintf(format, args...)) }
		log.SetFlags(0)
		log.SetOutput(out)
	}
	mu.Lock()
	defer mu.Unlock()
	h := nodeHandle(next)
	next++
	nodes[h] = s
	return C.fernway_node(h)
}

//export fernway_up
func fernway_up(node C.fernway_node, timeoutMs C.longlong, errBuf *C.char, errLen C.size_t) C.int {
	s, err := nodeOf(nodeHandle(node))
	if err != nil {
		return fault(err, errBuf, errLen)
	}
	ctx, cancel := context.WithTimeout(context.Background(), time.Duration(timeoutMs)*time.Millisecond)
	defer cancel()
	status, err := s.Up(ctx)
	if err != nil {
		return fault(err, errBuf, errLen)
	}
	var addrs []string
	for _, a := range status.TailscaleIPs {
		addrs = append(addrs, a.String())
	}
	mu.Lock()
	joined[nodeHandle(node)] = addrs
	mu.Unlock()
	return 0
}

//export fernway_addresses
func fernway_addresses(node C.fernway_node, buf *C.char, bufLen C.size_t) C.int {
	mu.Lock()
	addrs, ok := joined[nodeHandle(node)]
	mu.Unlock()
	if !ok {
		put("", buffer(buf, bufLen))
		return failed
	}
	var text strings.Builder
	for _, a := range addrs {
		text.WriteString(a)
		text.WriteByte('\n')
	}
	return put(text.String(), buffer(buf, bufLen))
}

//export fernway_listen
func fernway_listen(node C.fernway_node, network, addr *C.char, listenerOut *C.fernway_listener,
	errBuf *C.char, errLen C.size_t) C.int {
	s, err := nodeOf(nodeHandle(node))
	if err != nil {
		return fault(err, errBuf, errLen)
	}
	ln, err := s.Listen(C.GoString(network), C.GoString(addr))
	if err != nil {
		return fault(err, errBuf, errLen)
	}
	mu.Lock()
	defer mu.Unlock()
	h := listenerHandle(next)
	next++
	listeners[h] = ln
	*listenerOut = C.fernway_listener(h)
	return 0
}

//export fernway_accept
func fernway_accept(listener C.fernway_listener, fdOut *C.int,
	errBuf *C.char, errLen C.size_t) C.int {
	mu.Lock()
	ln, ok := listeners[listenerHandle(listener)]
	mu.Unlock()
	if !ok {
		return fault(fmt.Errorf("fernway: no listener %d", listener), errBuf, errLen)
	}
	conn, err := ln.Accept()
	if err != nil {
		return fault(err, errBuf, errLen)
	}
	return handOver(conn, fdOut, errBuf, errLen)
}

//export fernway_dial
func fernway_dial(node C.fernway_node, network, addr *C.char, timeoutMs C.longlong, fdOut *C.int,
	errBuf *C.char, errLen C.size_t) C.int {
	s, err := nodeOf(nodeHandle(node))
	if err != nil {
		return fault(err, errBuf, errLen)
	}
	ctx, cancel := context.WithTimeout(context.Background(), time.Duration(timeoutMs)*time.Millisecond)
	conn, err := s.Dial(ctx, C.GoString(network), C.GoString(addr))
	cancel()
	if err != nil {
		return fault(err, errBuf, errLen)
	}
	return handOver(conn, fdOut, errBuf, errLen)
}

// sinkWriter hands log lines to C, the auth key masked.
type sinkWriter struct {
	sink C.fernway_log_sink
	key  string
}

func (w sinkWriter) send(line string) {
	line = strings.TrimSuffix(line, "\n")
	if w.key != "" {
		line = strings.ReplaceAll(line, w.key, "[key]")
	}
	if line == "" {
		return
	}
	// C only reads the bytes during the call, so Go's memory may be lent.
	C.fernway_call_sink(w.sink, (*C.char)(unsafe.Pointer(unsafe.StringData(line))), C.size_t(len(line)))
}

func (w sinkWriter) Write(p []byte) (int, error) {
	w.send(string(p))
	return len(p), nil
}

func nodeOf(node nodeHandle) (*tsnet.Server, error) {
	mu.Lock()
	defer mu.Unlock()
	s, ok := nodes[node]
	if !ok {
		return nil, fmt.Errorf("fernway: no node %d", node)
	}
	return s, nil
}

func handOver(conn net.Conn, fdOut *C.int, errBuf *C.char, errLen C.size_t) C.int {
	fd, err := hand(conn)
	if err != nil {
		return fault(err, errBuf, errLen)
	}
	*fdOut = C.int(fd)
	return 0
}

// hand gives the caller one end of a socketpair and relays between the other
// end and conn, so that C++ sees every connection as a plain descriptor. The
// relay ends in full, both ways, as soon as either side ends or fails: when the
// caller closes its end the mesh connection is closed, and when the peer ends
// the caller reads what was already sent and then end of stream.
func hand(conn net.Conn) (int, error) {
	fds, err := syscall.Socketpair(syscall.AF_UNIX, syscall.SOCK_STREAM|syscall.SOCK_CLOEXEC, 0)
	if err != nil {
		conn.Close()
		return -1, os.NewSyscallError("socketpair", err)
	}
	f := os.NewFile(uintptr(fds[0]), "relay")
	local, err := net.FileConn(f) // a duplicate, under Go's poller
	f.Close()
	if err != nil {
		syscall.Close(fds[1])
		conn.Close()
		return -1, err
	}
	go pump(conn, local)
	return fds[1], nil
}

func pump(mesh, local net.Conn) {
	var once sync.Once
	stop := func() {
		once.Do(func() {
			mesh.Close()
			local.Close()
		})
	}
	done := make(chan struct{})
	go func() {
		io.Copy(mesh, local)
		stop()
		close(done)
	}()
	io.Copy(local, mesh)
	stop()
	<-done
}

func fault(err error, buf *C.char, n C.size_t) C.int {
	if put(err.Error(), buffer(buf, n)) == tooShort {
		return tooShort
	}
	return failed
}

// buffer is the caller's buffer of n bytes as a slice, empty when buf is NULL
// whatever n says.
func buffer(buf *C.char, n C.size_t) []byte {
	if buf == nil {
		return nil
	}
	return unsafe.Slice((*byte)(unsafe.Pointer(buf)), int(n))
}

// put copies text into b, always NUL-terminated, cut at a character boundary
// when it does not fit: 0, or tooShort when it was cut. An empty b receives
// nothing, and only empty text fits it.
func put(text string, b []byte) C.int {
	if len(b) == 0 {
		if text == "" {
			return 0
		}
		return tooShort
	}
	k := min(len(text), len(b)-1)
	for k < len(text) && k > 0 && !utf8.RuneStart(text[k]) {
		k--
	}
	copy(b, text[:k])
	b[k] = 0
	if k < len(text) {
		return tooShort
	}
	return 0
}
