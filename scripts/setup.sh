#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, from Debian's
# packages and the Go module proxy. Safe to run again: it only touches what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang-format clang-tidy libomp-14-dev  # the style checks; clang's own OpenMP header for clang-tidy
  libpoppler-cpp-dev libtesseract-dev libleptonica-dev
  tesseract-ocr tesseract-ocr-jpn tesseract-ocr-eng tesseract-ocr-osd tesseract-ocr-jpn-vert
  libutf8proc-dev nlohmann-json3-dev libgtest-dev
  python3 python3-reportlab fonts-ipafont poppler-utils ocrmypdf hyperfine time socat curl openssl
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

# Go tools the tests start, built into .tools/bin from modules pinned in the repo:
# a real control server, and a stock client of the mesh library fernway links,
# at the same version, for the interoperability test.
tools="$PWD/.tools/bin"
mkdir -p "$tools"
(cd tools/headscale && go build -o "$tools/headscale" github.com/juanfont/headscale/cmd/headscale)
if [ -f fernway/bridge/go.mod ]; then
  (cd fernway/bridge && go mod download &&
   go build -o "$tools/tailscaled" tailscale.com/cmd/tailscaled &&
   go build -o "$tools/tailscale" tailscale.com/cmd/tailscale)
fi
