#!/usr/bin/env bash
# The main job on built-in defaults: reads the bundled sample PDF with pagelens,
# then carries a web page across a mesh of two fernway nodes on a Headscale
# started on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target pagelens fernway

echo "== pagelens pagelens/sample/sample.pdf"
build/pagelens/pagelens pagelens/sample/sample.pdf
echo "== pagelens pagelens/sample/sample.pdf --layout --boxes"
build/pagelens/pagelens pagelens/sample/sample.pdf --layout --boxes

echo "== fernway: a page fetched through the mesh"
scripts/demo_mesh.sh build/fernway/fernway
