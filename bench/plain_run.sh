#!/usr/bin/env bash
# The plain-text run beside the tools a Linux user would reach for, page by page
# on the multi-page fixture (upright pages, pages with /Rotate 90, 180 and 270,
# and pages whose text is drawn running down, up and upside down):
#   pagelens  pagelens bench.pdf --pages N
#   pipeline  pdftoppm -r 144 (page N), then tesseract IMG - -l jpn+eng
#   ocrmypdf  ocrmypdf --force-ocr --rotate-pages --sidecar out.txt -l jpn+eng -j 1 (page N alone)
# For each: wall and CPU time (the median of RUNS runs, except ocrmypdf's
# single run), peak RSS (the largest process of the step), and the character
# error rate against the page's ground truth (pagelens_cer, the measure the
# tests use). Then the whole document once through pagelens and ocrmypdf.
# Figures only; nothing is asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null

build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FERNWAY=OFF >/dev/null
cmake --build "$build" --target pagelens pagelens_cer pagelens_fixtures >/dev/null
pagelens="$PWD/$build/pagelens/pagelens"
pagelensCer="$PWD/$build/pagelens/pagelens_cer"
fixtures="$PWD/$build/pagelens/fixtures"
pdf="$fixtures/bench.pdf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cer() { "$pagelensCer" "$1" "$2"; }
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }

# Runs a command under /usr/bin/time; prints "wall cpu rss_kb".
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || true
  awk '{printf "%.2f %.2f %d\n", $1, $2 + $3, $4}' "$work/time"
}

# The same, RUNS times (default 3); prints the run of median wall time, since
# a single run on a shared machine can be off by a quarter.
runs=${RUNS:-3}
median() {
  for ((i = 0; i < runs; i++)); do measure "$@"; done | sort -n | sed -n "$(((runs + 1) / 2))p"
}

pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
mapfile -t kinds <"$fixtures/bench-kinds.txt"
pdfseparate "$pdf" "$work/page-%d.pdf"

printf '%-4s %-13s | %-21s | %-21s | %-21s | %-18s | %s\n' page kind \
  'pagelens wall cpu MB' 'pipeline wall cpu MB' 'ocrmypdf wall cpu MB' 'CER pl / pipe / ocr' \
  'wall pl/pipe, RSS pl/tesseract'
uprightPages=""
uprightPipelineWall=0
for ((n = 1; n <= pages; n++)); do
  truth="$fixtures/bench-$n.txt"
  kind=${kinds[n - 1]}

  read -r plWall plCpu plRss < <(median sh -c "'$pagelens' '$pdf' --pages $n >'$work/pl.txt'")
  plCer=$(cer "$work/pl.txt" "$truth")

  read -r ppWall ppCpu ppRss < <(median pdftoppm -r 144 -f "$n" -l "$n" -singlefile "$pdf" "$work/img")
  read -r tsWall tsCpu tsRss < <(median sh -c "tesseract '$work/img.ppm' - -l jpn+eng >'$work/ts.txt'")
  # The pipeline: both steps; its RSS is that of its larger process, tesseract.
  piWall=$(calc "$ppWall + $tsWall")
  piCpu=$(calc "$ppCpu + $tsCpu")
  piRss=$((ppRss > tsRss ? ppRss : tsRss))
  piCer=$(cer "$work/ts.txt" "$truth")
  if [ "$kind" = upright ]; then
    uprightPages+="${uprightPages:+,}$n"
    uprightPipelineWall=$(calc "$uprightPipelineWall + $piWall")
  fi

  read -r ocWall ocCpu ocRss < <(measure ocrmypdf -q --force-ocr --rotate-pages --sidecar "$work/oc.txt" \
    -l jpn+eng -j 1 "$work/page-$n.pdf" "$work/oc.pdf")
  ocCer=$(cer "$work/oc.txt" "$truth")

  printf '%-4s %-13s | %6s %6s %7d | %6s %6s %7d | %6s %6s %7d | %.3f %.3f %.3f | %.2f %.2f\n' \
    "$n" "$kind" "$plWall" "$plCpu" $((plRss / 1024)) "$piWall" "$piCpu" $((piRss / 1024)) \
    "$ocWall" "$ocCpu" $((ocRss / 1024)) "$plCer" "$piCer" "$ocCer" \
    "$(calc "$plWall / $piWall")" "$(calc "$plRss / $tsRss")"
done

echo
# One process for several pages loads the engine once, as the program is meant
# to be used; the pipeline starts tesseract afresh for every page.
read -r w c r < <(median sh -c "'$pagelens' '$pdf' --pages $uprightPages >'$work/up.txt'")
echo "Upright pages $uprightPages in one run: pagelens wall $w s, pipeline wall $uprightPipelineWall s" \
  "(sum over those pages), ratio $(calc "$w / $uprightPipelineWall")"
echo "Whole document ($pages pages):"
read -r w c r < <(measure sh -c "'$pagelens' '$pdf' >'$work/all.txt'")
echo "  pagelens  wall $w s  cpu $c s  peak RSS $((r / 1024)) MB"
read -r w c r < <(measure ocrmypdf -q --force-ocr --rotate-pages --sidecar "$work/all-oc.txt" \
  -l jpn+eng -j 1 "$pdf" "$work/all-oc.pdf")
echo "  ocrmypdf  wall $w s  cpu $c s  peak RSS $((r / 1024)) MB"
