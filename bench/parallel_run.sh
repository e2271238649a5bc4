#!/usr/bin/env bash
# pagelens reading pages on every core, beside what a Linux user would run in
# its place, on documents of mixed upright and turned pages: the benchmark
# fixture three times over (30 pages) and ten times over (100 pages).
#   pagelens  PAGELENS_JOBS=J pagelens doc.pdf, for J = 1, 4 and every CPU
#   ocrmypdf  ocrmypdf --force-ocr --rotate-pages --sidecar out.txt -l jpn+eng,
#             at its default jobs and at -j 1
#   pipeline  per page, pdftoppm -r 144 then tesseract IMG - -l jpn+eng under
#             OMP_THREAD_LIMIT=1, one page per CPU at a time under xargs -P
# For each: wall and CPU time (user+sys) of the whole process tree, the peak of
# the summed PSS of all its processes and the largest process's RSS (both from
# bench/tree_usage.py), and the character error rate of the whole text against
# the pages' ground truth (pagelens_cer, the measure the tests use). Then each
# page of the fixture alone, at J = 1 and J = every CPU, to set a lone turned
# page against a lone upright one.
#
# Memory is the PSS sum rather than a cgroup's memory.peak because the cgroup
# v2 hierarchy on these machines has no memory controller to give out. PSS
# splits each shared page among the processes that map it, so workers that
# share a loaded engine are not counted once each.
#
# The targets are printed beside the figures with "met" or "missed". Figures
# only: the status is 0 whenever the runs were measured.
#
#   bench/parallel_run.sh [build dir]   (default: build)
#   RUNS=n      runs of each measurement; the run of median wall time is kept
#               (default 1: with the 100-page document one run of everything
#               takes about half an hour, without it about ten minutes)
#   LARGE=0     skips the 100-page document (ocrmypdf -j 1 takes minutes on it)
#   BASELINE=p  also runs the pagelens binary p (a build from before parallel
#               reading) on the 30-page document, to set J = 1 against it
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
for need in pagelens/pagelens pagelens/pagelens_cer pagelens/fixtures/bench.pdf; do
  [ -f "$build/$need" ] || { echo "no $need in $build; build it first" >&2; exit 1; }
done
pagelens="$(cd "$build/pagelens" && pwd)/pagelens"
pagelensCer="$(cd "$build/pagelens" && pwd)/pagelens_cer"
fixtures="$(cd "$build/pagelens/fixtures" && pwd)"
treeUsage="$PWD/bench/tree_usage.py"
baseline="${BASELINE:-}"
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
  echo "BASELINE=$baseline is no program" >&2
  exit 1
fi

runs=${RUNS:-1}
cpus=$(nproc)  # the CPUs this process may run on, as pagelens counts them
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t kinds <"$fixtures/bench-kinds.txt"
fixturePages=${#kinds[@]}
pdfseparate "$fixtures/bench.pdf" "$work/page-%d.pdf"

# Runs a command with its standard output into a file, without a shell left
# in the measured tree.
writeTo=(sh -c 'out=$1; shift; exec "$@" >"$out"' sh)

declare -A wall cpu pss largest left status cer

# measure KEY TEXT TRUTH COMMAND...: runs COMMAND RUNS times under
# tree_usage.py, keeps the run of median wall time (a single run on a shared
# machine can be off by a quarter), and the error rate of the text COMMAND
# left in TEXT against TRUTH ("-" for no truth).
measure() {
  local key=$1 text=$2 truth=$3 i
  shift 3
  for ((i = 0; i < runs; i++)); do
    rm -f "$text"
    python3 "$treeUsage" "$work/usage" "$@" >/dev/null 2>"$work/stderr-$key"
    cat "$work/usage"
  done | sort -n | sed -n "$(((runs + 1) / 2))p" >"$work/median"
  read -r "wall[$key]" "cpu[$key]" "pss[$key]" "largest[$key]" "left[$key]" "status[$key]" \
    <"$work/median"
  cer[$key]=-
  if [ "$truth" != - ] && [ -f "$text" ]; then cer[$key]=$("$pagelensCer" "$text" "$truth"); fi
  if [ "${status[$key]}" != 0 ]; then
    echo "note: $key ended with status ${status[$key]}:" >&2
    tail -n 5 "$work/stderr-$key" >&2
  fi
  if [ "${left[$key]}" != 0 ]; then
    echo "note: $key left ${left[$key]} processes running after it ended" >&2
  fi
}

# One page of a document through the pipeline, as a power user would write it
# for xargs: draw it, read it, drop the image.
cat >"$work/page.sh" <<'SH'
pdf=$1 n=$2 dir=$3
pdftoppm -r 144 -f "$n" -l "$n" -singlefile "$pdf" "$dir/img-$n" &&
  tesseract "$dir/img-$n.ppm" - -l jpn+eng >"$dir/text-$n.txt" 2>/dev/null
rm -f "$dir/img-$n.ppm"
SH
# The whole pipeline: every page, a CPU each, then the texts in page order.
cat >"$work/pipeline.sh" <<'SH'
pdf=$1 pages=$2 jobs=$3 out=$4 dir=$5
seq 1 "$pages" | OMP_THREAD_LIMIT=1 xargs -P "$jobs" -I{} sh "$dir/page.sh" "$pdf" {} "$dir"
for n in $(seq 1 "$pages"); do cat "$dir/text-$n.txt"; done >"$out"
rm -f "$dir"/text-*.txt
SH

calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
mb() { awk -v kb="$1" 'BEGIN { printf "%d", kb / 1024 }'; }

# target NAME NUMERATOR DENOMINATOR LIMIT [UNIT]: one line of the targets,
# "met" when the quotient of the two awk expressions is at most LIMIT (judged
# before rounding); a zero denominator, from a run that did not run, gives none.
target() {
  awk -v name="$1" -v limit="$4" -v unit="${5:-}" "BEGIN {
    numerator = $2; denominator = $3
    if (denominator == 0) { printf \"  %-50s %8s\\n\", name, \"none\"; exit }
    value = numerator / denominator
    printf \"  %-50s %8.2f%s  (target <= %s%s)  %s\\n\", name, value, unit, limit, unit,
      value <= limit ? \"met\" : \"missed\"
  }"
}

# A run that failed is marked, so its time is not read as a fast run's.
row() {
  local key=$1 label=$2 failed=""
  [ "${status[$key]}" = 0 ] || failed="  (status ${status[$key]})"
  printf '  %-28s %7.2f %8.2f %8d %10d   %s%s\n' "$label" "${wall[$key]}" "${cpu[$key]}" \
    "$(mb "${pss[$key]}")" "$(mb "${largest[$key]}")" "${cer[$key]}" "$failed"
}

# bench DOC COPIES: the document of COPIES times the fixture through every
# tool, then its table and its targets.
bench() {
  local doc=$1 copies=$2 copy n j
  local pdf="$work/$doc.pdf" truth="$work/$doc-truth.txt"
  local -a parts=()
  for ((copy = 0; copy < copies; copy++)); do
    parts+=("$fixtures/bench.pdf")
    for ((n = 1; n <= fixturePages; n++)); do
      cat "$fixtures/bench-$n.txt"
      printf '\f'
    done
  done >"$truth"
  pdfunite "${parts[@]}" "$pdf"
  local pages=$((copies * fixturePages))
  # pagelens starts no more workers than there are pages.
  local all=$((cpus < pages ? cpus : pages))
  local -a jobs=(1)
  [ "$all" -gt 4 ] && jobs+=(4)
  [ "$all" -gt 1 ] && jobs+=("$all")

  for j in "${jobs[@]}"; do
    measure "$doc-pl$j" "$work/$doc-pl$j.txt" "$truth" \
      "${writeTo[@]}" "$work/$doc-pl$j.txt" env PAGELENS_JOBS="$j" "$pagelens" "$pdf"
  done
  if [ -n "$baseline" ] && [ "$doc" = 30 ]; then
    measure "$doc-base" "$work/base.txt" "$truth" \
      "${writeTo[@]}" "$work/base.txt" "$baseline" "$pdf"
  fi
  measure "$doc-ocr" "$work/oc.txt" "$truth" ocrmypdf -q --force-ocr --rotate-pages \
    --sidecar "$work/oc.txt" -l jpn+eng "$pdf" "$work/oc.pdf"
  measure "$doc-ocr1" "$work/oc.txt" "$truth" ocrmypdf -q --force-ocr --rotate-pages \
    --sidecar "$work/oc.txt" -l jpn+eng -j 1 "$pdf" "$work/oc.pdf"
  measure "$doc-pipe" "$work/pipe.txt" "$truth" \
    sh "$work/pipeline.sh" "$pdf" "$pages" "$cpus" "$work/pipe.txt" "$work"

  echo
  echo "$pages pages (bench.pdf $copies times over), $cpus CPUs, median of $runs run(s)"
  printf '  %-28s %7s %8s %8s %10s   %s\n' '' 'wall s' 'CPU s' 'tree MB' 'largest MB' CER
  for j in "${jobs[@]}"; do row "$doc-pl$j" "pagelens J=$j"; done
  [ -n "$baseline" ] && [ "$doc" = 30 ] && row "$doc-base" "pagelens before (BASELINE)"
  row "$doc-ocr" "ocrmypdf default jobs"
  row "$doc-ocr1" "ocrmypdf -j 1"
  row "$doc-pipe" "pipeline xargs -P $cpus"

  echo "  targets:"
  target "J=$all wall / ocrmypdf default wall" "${wall[$doc-pl$all]}" "${wall[$doc-ocr]}" 0.25
  target "J=$all wall / pipeline wall" "${wall[$doc-pl$all]}" "${wall[$doc-pipe]}" 0.8
  target "J=$all tree memory / ocrmypdf default tree memory" \
    "${pss[$doc-pl$all]}" "${pss[$doc-ocr]}" 1
  if [ "$all" -gt 1 ]; then
    target "tree memory per worker beyond the first" \
      "(${pss[$doc-pl$all]} - ${pss[$doc-pl1]}) / 1024" "$all - 1" 40 " MB"
  fi
  if [ -n "$baseline" ] && [ "$doc" = 30 ]; then
    target "J=1 wall / wall before" "${wall[$doc-pl1]}" "${wall[$doc-base]}" 1.05
  fi
  # The output must not depend on J; a benchmark that saw otherwise says so.
  for j in "${jobs[@]}"; do
    if ! cmp -s "$work/$doc-pl1.txt" "$work/$doc-pl$j.txt"; then
      echo "  note: the text at J=$j differs from the text at J=1"
    fi
  done
  if awk -v a="${wall[$doc-pl$all]}" -v b="${wall[$doc-pl1]}" 'BEGIN { exit !(a > 0.9 * b) }'; then
    echo "  note: J=$all took about as long as J=1; PAGELENS_JOBS seems to change nothing here"
  fi
}

bench 30 3
[ "${LARGE:-1}" = 0 ] || bench 100 10

# Each page of the fixture alone, at J = 1 and at J = every CPU asked for
# explicitly: a lone turned page's other orientations are what the spare
# workers are for.
echo
echo "Each page of bench.pdf alone (wall s; the engine's load included):"
printf '  %-4s %-13s %8s %8s\n' page kind 'J=1' "J=$cpus"
uprightSum=0
uprightCount=0
slowest=0
slowestPage=0
for ((n = 1; n <= fixturePages; n++)); do
  for j in 1 "$cpus"; do
    measure "page$n-$j" "$work/one.txt" "$fixtures/bench-$n.txt" \
      "${writeTo[@]}" "$work/one.txt" env PAGELENS_JOBS="$j" "$pagelens" "$work/page-$n.pdf"
  done
  kind=${kinds[n - 1]}
  w=${wall[page$n-$cpus]}
  printf '  %-4s %-13s %8.2f %8.2f\n' "$n" "$kind" "${wall[page$n-1]}" "$w"
  if [ "$kind" = upright ]; then
    uprightSum=$(calc "$uprightSum + $w")
    uprightCount=$((uprightCount + 1))
  elif awk -v a="$w" -v b="$slowest" 'BEGIN { exit !(a > b) }'; then
    slowest=$w
    slowestPage=$n
  fi
done
echo "  targets:"
if [ "$uprightCount" -gt 0 ] && [ "$slowestPage" -gt 0 ]; then
  target "slowest turned page (page $slowestPage) / mean upright, J=$cpus" \
    "$slowest" "$uprightSum / $uprightCount" 1.5
fi
exit 0
