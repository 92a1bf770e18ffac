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
# them. BUILD_DIR picks the Release build (default build/firstframe-rel; made
# when missing). The app's folders are a fresh temporary BREVOLA_HOME, kept
# over the runs, so the counted runs are those of a returning user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/firstframe-rel}"
standins=0
if [[ "${1:-}" == "--standins" ]]; then standins=1; shift; fi
runs="${1:-10}"

targets=(brevola bench_bare_window)
((standins)) && targets+=(standin_servers)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVOLA_TESTS=ON -DBREVOLA_BENCH=ON >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" -- -k 0 >/dev/null
app="$build/app/brevola"
bare="$build/bench/bench_bare_window"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# One X server for every run; it picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start; see $work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
mkdir -p -m 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg"
# No server settings, desktop settings or folders of the caller's.
for name in $(compgen -e); do [[ "$name" == BREVOLA_* ]] && unset "$name"; done
export BREVOLA_HOME="$work/home"

if ((standins)); then
  "$build/tools/standin_servers" --settings-out "$work/settings.json" >"$work/servers.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^Ctrl-C stops' "$work/servers.log" 2>/dev/null && break; sleep 0.1; done
  grep -q '^Ctrl-C stops' "$work/servers.log" || { echo "the stand-in servers did not start" >&2; exit 1; }
  export BREVOLA_SETTINGS="$work/settings.json"
fi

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
