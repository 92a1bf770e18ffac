# Shell helpers of the benchmark scripts (sourced, not run).
#
#   bench_build DIR TARGET...  configures DIR as a Release build with the
#                              benchmarks when it has no cache yet, then builds
#                              the targets (through the machine's build-slot
#                              wrapper `bslot` when there is one; not at all
#                              when BENCH_NO_BUILD is set)
#   bench_workdir              makes a fresh folder, $work, removed on exit
#                              together with the programs started here
#   bench_xvfb WORKDIR         starts one Xvfb on a free display and exports
#                              DISPLAY, QT_QPA_PLATFORM and XDG_RUNTIME_DIR
#   bench_standins BUILD WORKDIR
#                              starts the stand-in servers and exports
#                              BREVOLA_SETTINGS pointing at them
#   bench_clean_env WORKDIR    drops the caller's BREVOLA_* settings and gives
#                              the app a fresh BREVOLA_HOME under WORKDIR
# Programs started here are recorded in the array bench_pids; bench_stop
# ends them.

bench_pids=()

bench_build() {
  local dir="$1"
  shift
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    cmake -S "$bench_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVOLA_TESTS=ON -DBREVOLA_BENCH=ON >/dev/null
  fi
  [[ -n "${BENCH_NO_BUILD:-}" ]] && return 0
  if command -v bslot >/dev/null 2>&1; then
    bslot "$dir" "$@" >"$dir/bench-build.log" 2>&1
  else
    cmake --build "$dir" --target "$@" >"$dir/bench-build.log" 2>&1
  fi || { echo "the build failed; see $dir/bench-build.log" >&2; tail -n 20 "$dir/bench-build.log" >&2; return 1; }
}

bench_workdir() {
  work="$(mktemp -d)"
  trap 'bench_stop; rm -rf "$work"' EXIT
}

bench_xvfb() {
  local work="$1"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  bench_pids+=($!)
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start; see $work/xvfb.log" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  export QT_QPA_PLATFORM=xcb
  mkdir -p -m 700 "$work/xdg"
  export XDG_RUNTIME_DIR="$work/xdg"
}

bench_clean_env() {
  local work="$1" name
  for name in $(compgen -e); do [[ "$name" == BREVOLA_* ]] && unset "$name"; done
  export BREVOLA_HOME="$work/home"
  mkdir -p "$BREVOLA_HOME"
}

bench_standins() {
  local build="$1" work="$2"
  "$build/tools/standin_servers" --settings-out "$work/settings.json" >"$work/servers.log" 2>&1 &
  bench_pids+=($!)
  for _ in $(seq 100); do grep -q '^Ctrl-C stops' "$work/servers.log" 2>/dev/null && break; sleep 0.1; done
  grep -q '^Ctrl-C stops' "$work/servers.log" || { echo "the stand-in servers did not start" >&2; return 1; }
  export BREVOLA_SETTINGS="$work/settings.json"
}

bench_stop() {
  local p
  for p in "${bench_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${bench_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  bench_pids=()
}

bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
