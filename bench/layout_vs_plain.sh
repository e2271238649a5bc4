#!/usr/bin/env bash
# Layout run against the plain-text run on the same pages, side by side in one
# hyperfine run: the benchmark document's upright pages as one document, its
# turned pages (by /Rotate and drawn turned) as another. Prints each layout
# run's wall time as a ratio of the plain-text run's on the same document.
# Targets: turned pages at most 0.5 (one reading where the plain-text run makes
# four), upright pages at most 1.6 (one reading plus orientation detection).
# Figures only: a missed target is named in the report, and the status is 0
# whenever the runs were measured.
#
#   bench/layout_vs_plain.sh [build dir]    (default: build; RUNS=n, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
pagelens="$(cd "$build/pagelens" && pwd)/pagelens"
fixtures="$build/pagelens/fixtures"
[ -x "$pagelens" ] || { echo "no pagelens in $build; build it first" >&2; exit 1; }
[ -f "$fixtures/bench.pdf" ] || { echo "no fixtures in $build; build it first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pdfseparate "$fixtures/bench.pdf" "$work/page-%d.pdf"
upright=()
turned=()
n=0
while read -r kind; do
  n=$((n + 1))
  if [ "$kind" = upright ]; then
    upright+=("$work/page-$n.pdf")
  else
    turned+=("$work/page-$n.pdf")
  fi
done < "$fixtures/bench-kinds.txt"
pdfunite "${upright[@]}" "$work/upright.pdf"
pdfunite "${turned[@]}" "$work/turned.pdf"
echo "upright: ${#upright[@]} pages, turned: ${#turned[@]} pages"

hyperfine --warmup 1 --runs "${RUNS:-3}" --export-json "$work/times.json" \
  -n "plain upright" "$pagelens $work/upright.pdf" \
  -n "layout upright" "$pagelens $work/upright.pdf --layout" \
  -n "plain turned" "$pagelens $work/turned.pdf" \
  -n "layout turned" "$pagelens $work/turned.pdf --layout"

python3 - "$work/times.json" <<'PY'
import json, sys

times = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
missed = []
for pages, target in (("upright", 1.6), ("turned", 0.5)):
    layout, plain = times["layout " + pages], times["plain " + pages]
    ratio = layout / plain
    verdict = "ok" if ratio <= target else "OVER"
    if ratio > target:
        missed.append(f"{pages} pages at {ratio:.2f} (target <= {target})")
    print(f"{pages}: layout {layout:.2f} s / plain {plain:.2f} s = {ratio:.2f}"
          f" (target <= {target}) {verdict}")
print("targets missed: " + "; ".join(missed) if missed else "all targets met")
PY
