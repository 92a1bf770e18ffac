#!/usr/bin/env bash
# Start-up benchmark of the desktop program: milliseconds from process start to
# the first painted frame of the home screen ("main-intro"), against a bare Qt
# window of the same size built the same way, side by side under one Xvfb.
# Targets: the app at most 600 ms, and at most 2 x the bare window.
#
#   bench/first_frame.sh [--standins] [RUNS]
#
# RUNS (default 10) runs of each program, alternating, after one warm-up run of
# each that is not counted. Without --standins no server settings are given,
# so the home screen asks no server; with it the stand-in servers start once
# before the runs (their start-up is not counted) and the app is pointed at
# them. BUILD_DIR picks the Release build (default build/release; made
# when missing). The app's folders are a fresh temporary BREVOLA_HOME, kept
# over the runs, so the counted runs are those of a returning user. The last
# lines, "first-frame-app-max-ms N" and "first-frame-ratio N", are for
# bench/run-all.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build="${BUILD_DIR:-$bench_root/build/release}"
standins=0
if [[ "${1:-}" == "--standins" ]]; then standins=1; shift; fi
runs="${1:-10}"

targets=(brevola bench_bare_window)
((standins)) && targets+=(standin_servers)
bench_build "$build" "${targets[@]}"
app="$build/app/brevola"
bare="$build/bench/bench_bare_window"

bench_workdir

# One X server for every run; no server settings, desktop settings or folders
# of the caller's.
bench_xvfb "$work"
bench_clean_env "$work"
((standins)) && bench_standins "$build" "$work"

# Runs one program; prints its figure (ms) or fails.
first_frame() {
  local out
  out="$(timeout 30 "$@" 2>>"$work/programs.log" | grep '^first-frame-ms ' | tail -n1)" || true
  [[ -n "$out" ]] || { echo "no first frame from $*; see its output:" >&2; tail -n 20 "$work/programs.log" >&2; exit 1; }
  echo "${out#first-frame-ms }"
}

first_frame "$app" --report-first-frame >/dev/null
first_frame "$bare" >/dev/null
: >"$work/app.txt"
: >"$work/bare.txt"
for ((i = 1; i <= runs; ++i)); do
  first_frame "$app" --report-first-frame >>"$work/app.txt"
  first_frame "$bare" >>"$work/bare.txt"
done

# Median and max of a file of numbers, one a line.
stats() { sort -g "$1" | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f\n", m, v[NR] }'; }
read -r app_median app_max < <(stats "$work/app.txt")
read -r bare_median bare_max < <(stats "$work/bare.txt")
ratio="$(awk -v a="$app_median" -v b="$bare_median" 'BEGIN { printf "%.2f", a / b }')"

printf 'first frame after process start, %d runs each (ms)\n' "$runs"
printf '  %-12s median %7.1f   max %7.1f   runs: %s\n' app "$app_median" "$app_max" "$(paste -sd' ' "$work/app.txt")"
printf '  %-12s median %7.1f   max %7.1f   runs: %s\n' bare-window "$bare_median" "$bare_max" "$(paste -sd' ' "$work/bare.txt")"
printf '  ratio of the medians (app / bare window) %s\n' "$ratio"
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN { print (v <= lim ? "met" : "MISSED") }'; }
printf '  target app max <= 600 ms: %s; ratio <= 2: %s\n' "$(verdict "$app_max" 600)" "$(verdict "$ratio" 2)"
printf 'first-frame-app-max-ms %s\nfirst-frame-ratio %s\n' "$app_max" "$ratio"
