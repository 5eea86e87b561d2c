#!/usr/bin/env bash
# Starts a program on the demo base folder (tools/make_demo.sh). With STIM=1 the program gets a
# stimulation computer: our Lorvex on a pseudo-terminal in the demo folder, which the demo's
# system configuration names COM9, in the scan format for the multifocal programs and with the
# EOG version for Ocumbra; Lorvex ends with the program.
# Usage: run_demo.sh BUILD_DIR PROGRAM   (STIM=1 in the environment for the stimulation computer)
set -euo pipefail
build_dir=${1:?build folder}
program=${2:?program}
here=$(cd "$(dirname "$0")" && pwd)

if [ "${STIM:-0}" = 1 ] && [ "$program" = Ocumbra ]; then
  # The EOG program has a demo folder of its own, with the simulated Ganzfeld and logger.
  exec bash "$here/ocumbra_demo.sh" "$build_dir"
fi

# The multifocal program always gets its stimulation computer, on its own demo folder: its
# acquisition window ends the program without one.
if [ "$program" = Mosquel ]; then
  STIM=1
  demo=$(bash "$here/make_demo.sh" "$build_dir" mosquel)
elif [ "${STIM:-0}" = 1 ]; then
  demo=$(bash "$here/make_demo.sh" "$build_dir" stim)
else
  demo=$(bash "$here/make_demo.sh" "$build_dir")
fi
export OSTREL_REGISTRY_DIR=$demo/registry

run() {
  if [ "${STIM:-0}" = 1 ]; then
    link=$demo/lorvex.pty
    rm -f "$link"
    format=()
    case "$program" in
      Mosquel) format=(--format scan) ;;
      # The perimetry program offers the dartboard only to a stimulator that reports it.
      Pervane) format=(--format scan --devflags 0x0100) ;;
      # The EOG program's monitor target needs this version of the stimulation computer.
      Ocumbra) format=(--version 0x0451) ;;
    esac
    "$build_dir/apps/Lorvex/Lorvex" --pty "$link" "${format[@]}" --windowed \
      --transcript "$demo/lorvex-transcript.txt" &
    lorvex=$!
    trap 'kill "$lorvex" 2>/dev/null || true' EXIT
    for _ in $(seq 1 50); do
      [ -e "$link" ] && break
      sleep 0.1
    done
    [ -e "$link" ] || { echo "Lorvex made no link at $link" >&2; exit 1; }
  fi
  "$build_dir/apps/$program"
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${OSTREL_IN_XVFB:-}" ]; then
  # Both programs share one virtual display.
  OSTREL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
run
