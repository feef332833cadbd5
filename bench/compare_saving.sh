#!/usr/bin/env bash
# Runs bench_cad and bench_tray of two builds in turn, in one run, and prints the median of each
# benchmark and the ratio old/new (above 1: the new build is faster).
#   bench/compare_saving.sh OLD_BENCH_DIR [NEW_BENCH_DIR] [ROUNDS]
# OLD_BENCH_DIR, for example the bench folder of a build of main; NEW_BENCH_DIR defaults to this
# tree's build/bench. Each build's bench_tray reads the tray template from ../run beside it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
old="${1:?usage: $0 OLD_BENCH_DIR [NEW_BENCH_DIR] [ROUNDS]}"
new="${2:-$here/build/bench}"
rounds="${3:-5}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Alternating rounds, so that a machine that slows down or speeds up meets both builds alike.
for ((i = 0; i < rounds; ++i)); do
  for side in old new; do
    dir="$old"; [[ $side == new ]] && dir="$new"
    for b in bench_cad bench_tray; do
      "$dir/$b" --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>"$out/$side.csv"
    done
  done
done

# name,iterations,real_time,cpu_time,...: the median real time of each benchmark per side.
python3 - "$out/old.csv" "$out/new.csv" <<'PY'
import csv, statistics, sys
def medians(path):
    times = {}
    with open(path) as f:
        for row in csv.reader(f):
            times.setdefault(row[0], []).append(float(row[2]))
    return {k: statistics.median(v) for k, v in times.items()}
old, new = medians(sys.argv[1]), medians(sys.argv[2])
print(f"{'benchmark':40} {'old ms':>9} {'new ms':>9} {'old/new':>8}")
for name in old:
    if name in new:
        print(f"{name:40} {old[name]:9.1f} {new[name]:9.1f} {old[name] / new[name]:8.2f}")
PY
