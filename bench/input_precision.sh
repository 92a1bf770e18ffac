#!/usr/bin/env bash
# Precision of the moments the desktop program gives its input, measured from
# outside: the Release program under Xvfb with the stand-in servers, the
# keyboard as the remote ("PS4 PC"), an edit session started with the remote's
# keys, PRESSES presses of the marker key ("right") 250 to 1,500 ms apart
# (jittered to the microsecond), then SAVE. Each press adds a marker whose `t`
# is the session clock when the press was handled; the differences of
# consecutive markers' `t` are compared with the differences of the moments
# the presses were sent. Target: every difference within 2 ms.
#
#   bench/input_precision.sh [PRESSES]
#
# PRESSES defaults to 40. BUILD_DIR picks the Release build (default
# build/release; configured and built when missing). SEED fixes the press
# intervals. The presses go through one xdotool process that reads its
# commands from a pipe, so each is sent within microseconds of the moment
# noted for it. Where it may (as root), the script runs the measuring side
# (itself, Xvfb, xdotool) under real-time scheduling, or else at a raised
# priority, so that a busy machine delays neither the presses nor the X
# server's stamps (Xvfb stamps an input when it handles it, where a real
# input device is stamped by the kernel); the program and the stand-in
# servers run at the caller's priority. Prints one line per press, then the
# summary and "input-precision-max-ms N".
set -euo pipefail
export LC_ALL=C  # "." in $EPOCHREALTIME and in numbers
source "$(dirname "$0")/lib.sh"
build="${BUILD_DIR:-$bench_root/build/release}"
presses="${1:-40}"
[[ "$presses" =~ ^[0-9]+$ ]] && ((presses >= 2)) || { echo "PRESSES: a whole number of 2 or more" >&2; exit 2; }
[[ -n "${SEED:-}" ]] && RANDOM="$SEED"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)" >&2; exit 1; }
done

bench_build "$build" brevola standin_servers
niceness="$(nice)"
chrt -f -p 10 $$ >/dev/null 2>&1 || renice -n -15 -p $$ >/dev/null 2>&1 || true
# Runs a program of the measured side at the caller's scheduling and priority.
as_caller() { chrt -o 0 nice -n $((niceness - $(nice))) "$@"; }
bench_workdir
bench_xvfb "$work"
bench_clean_env "$work"
bench_standins "$build" "$work"
chrt -o -p 0 "${bench_pids[-1]}" >/dev/null 2>&1 || true
renice -n "$niceness" -p "${bench_pids[-1]}" >/dev/null 2>&1 || true

# A returning user whose remote is the keyboard.
mkdir -p "$BREVOLA_HOME/support"
printf '{"appRun":1,"bvremote":"zpcps4"}\n' >"$BREVOLA_HOME/support/globalProperties.json"

as_caller "$build/app/brevola" --scene sceneStartEdit >"$work/app.log" 2>&1 &
app=$!
bench_pids+=("$app")
# The program's window, looked up anew each time: Qt may replace the first
# one it shows while it starts.
window() {
  local id
  for _ in $(seq 100); do
    id="$(xdotool search --onlyvisible --name '^Brevola$' 2>/dev/null | tail -n1)" || true
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "the program's window did not show; see its output:" >&2
  tail -n 20 "$work/app.log" >&2
  return 1
}
# Window coordinates of the 640 x 960 window (content x 2).
click() {
  local id
  id="$(window)" || exit 1
  xdotool mousemove --window "$id" "$1" "$2" click 1
  sleep "${3:-1.5}"
}
window >/dev/null || exit 1
sleep 3
click 320 690  # the intro: "READY TO RECORD VIDEO"
click 320 700  # the time check: "OK, LET'S GO"
# The setup screen: the remote's cut key twice starts the session; the edit
# screen counts down 5 s and then records.
xdotool key Down sleep 0.1 key Down
sleep 8

now_us() { echo "${EPOCHREALTIME/./}"; }
exec {xdo}> >(exec xdotool - >/dev/null 2>&1)
# A first key that the remote ignores: xdotool and the X server set up
# their side of the keyboard before the presses that count.
echo "key shift" >&"$xdo"
sleep 1
sent=()
next="$(now_us)"
for ((i = 0; i < presses; ++i)); do
  # 250..1500 ms, to the microsecond.
  ((next += (250 + RANDOM % 1251) * 1000 + RANDOM % 1000))
  wait_us=$((next - $(now_us)))
  ((wait_us > 0)) && sleep "$(printf '%d.%06d' $((wait_us / 1000000)) $((wait_us % 1000000)))"
  sent+=("$(now_us)")
  echo "key Right" >&"$xdo"
done
sleep 1
exec {xdo}>&-

click 556 50 2     # SAVE
click 320 503 4    # "Save Session"
file="$(ls "$BREVOLA_HOME"/support/*.kstv 2>/dev/null | head -n1)"
[[ -n "$file" ]] || { echo "no saved session; see the program's output:" >&2; tail -n 20 "$work/app.log" >&2; exit 1; }

# The markers' `t`, in order (the record lists the entries as they were made).
mapfile -t marks < <(grep -o '"e":"m","t":[-0-9.eE+]*' "$file" | sed 's/.*"t"://')
((${#marks[@]} == presses)) ||
  { echo "the saved session holds ${#marks[@]} markers for $presses presses: $file" >&2; cat "$file" >&2; exit 1; }

printf '%s\n' "${sent[@]}" >"$work/sent.txt"
printf '%s\n' "${marks[@]}" >"$work/marks.txt"
paste "$work/sent.txt" "$work/marks.txt" | awk -v presses="$presses" '
  NR > 1 {
    sent = ($1 - s0) / 1000; mark = $2 - m0; err = mark - sent; a = err < 0 ? -err : err
    printf "  press %2d   sent +%8.3f ms   marked +%9.3f ms   off by %+7.3f ms\n", NR - 1, sent, mark, err
    n++; sum += a; if (a > max) max = a; if (a <= 2) ok++
  }
  { s0 = $1; m0 = $2 }
  END {
    printf "%d presses, %d differences: within 2 ms %d, mean |off| %.3f ms, max |off| %.3f ms: %s\n",
      presses, n, ok, sum / n, max, max <= 2 ? "met" : "MISSED"
    printf "input-precision-max-ms %.3f\n", max
  }'
