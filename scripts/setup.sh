#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, from Debian's
# packages and the Go module proxy. Safe to run again: it only touches what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libpoppler-cpp-dev libtesseract-dev libleptonica-dev
  tesseract-ocr tesseract-ocr-jpn tesseract-ocr-eng tesseract-ocr-osd tesseract-ocr-jpn-vert
  libutf8proc-dev nlohmann-json3-dev libgtest-dev
  python3 python3-reportlab fonts-ipafont poppler-utils ocrmypdf hyperfine socat curl
  golang-go
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The machine's own Go is newer than Debian's; don't ask apt for it when one is on PATH.
if command -v go >/dev/null; then
  missing=("${missing[@]/golang-go/}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Go tools the tests start: a real control server, and a stock client of the same
# mesh library version for the interoperability test.
gobin="$(go env GOPATH)/bin"
have() { [ -x "$gobin/$1" ] && go version -m "$gobin/$1" 2>/dev/null | grep -q "$2"; }
have headscale 'mod	github.com/juanfont/headscale	v0.29.2' ||
  go install github.com/juanfont/headscale/cmd/headscale@v0.29.2
if [ -f fernway/go.mod ]; then
  ts=$(cd fernway && go list -m -f '{{.Version}}' tailscale.com)
  have tailscaled "mod	tailscale.com	$ts" || go install "tailscale.com/cmd/tailscaled@$ts"
  have tailscale "mod	tailscale.com	$ts" || go install "tailscale.com/cmd/tailscale@$ts"
  (cd fernway && go mod download)
fi
