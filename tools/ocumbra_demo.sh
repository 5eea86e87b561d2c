#!/usr/bin/env bash
# The EOG program's demo run with its devices (run_demo.sh BUILD_DIR Ocumbra with STIM=1): a
# demo folder of its own (demo-ocumbra in the build folder) with a registry store, a base folder
# whose system configuration enables the Ganzfeld on COM7, the USB data logger on COM8 (A/D
# kind 2) and our stimulation computer on COM9, and a program folder whose profiles hold the
# demo program (user program 1, eog/tests/data/User_1.epf). The simulated Ganzfeld and logger
# (eog_sim_peers, built with the tests' kit) serve COM7 and COM8, the logger playing the levels
# file that eog/tests/data/make_eog_levels.py makes for the demo program; Lorvex serves COM9 in
# the EOG version. Both end with the program.
# Usage: ocumbra_demo.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${OSTREL_IN_XVFB:-}" ]; then
  # The program and Lorvex share one virtual display.
  OSTREL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

peers_program="$build_dir/devices/testkit/eog_peers/eog_sim_peers"
for needed in "$peers_program" "$build_dir/apps/Lorvex/Lorvex" "$build_dir/apps/Ocumbra"; do
  [ -x "$needed" ] || { echo "ocumbra_demo: $needed is not built" >&2; exit 1; }
done
python=$(command -v python3 || true)
[ -n "$python" ] || { echo "ocumbra_demo: python3 is missing: run make deps" >&2; exit 1; }

demo="$build_dir/demo-ocumbra"
base="$demo/base"
registry="$demo/registry"
prog="$demo/prog"
mkdir -p "$base" "$registry" "$prog/profiles"

hklm="$registry/HKEY_LOCAL_MACHINE.ini"
if [ ! -f "$hklm" ]; then
  printf '[Software\\Ostrel\\DUREdeduro]\r\nRootPath=%s\r\n' "$base" > "$hklm"
fi
sysini="$base/diroduro.ini"
if [ ! -f "$sysini" ]; then
  {
    printf '[MeasureHW]\r\nADU=2\r\nChannelCount=2\r\n'
    printf '[Basics]\r\nStimulatorPC=1\r\nSyncVersion=1\r\nDefComToStim=COM9\r\n'
    printf '[Stimulators]\r\nGanzfeld G380=1\r\n[USB_VCP1]\r\nFixPort=COM7\r\n[USB_LX2C]\r\nRuri=COM8\r\n'
    printf '[SerialPorts]\r\nCOM7=%s\r\nCOM8=%s\r\nCOM9=%s\r\n' "$demo/COM7" "$demo/COM8" "$demo/lorvex.pty"
    printf '[Controls]\r\nLogLevel=$00009010\r\n'
  } > "$sysini"
fi
# The demo clinic's name and address for the printouts' headers.
source "$here/demo_clinic.sh"
set_demo_clinic "$sysini"
# The demo program in its slot; the program rewrites the file as it reads it, so a changed copy
# stays.
[ -f "$prog/profiles/User_1.epf" ] || cp "$source_dir/eog/tests/data/User_1.epf" "$prog/profiles/User_1.epf"
# The levels of the demo program: 1 s ticks and a 10 s break give 10 blocks of 5 ticks a minute.
"$python" "$source_dir/eog/tests/data/make_eog_levels.py" "$demo/levels.json" \
  --ticks-per-block 5 --blocks-per-minute 10 --dark 2 --light 2
# The patient database and the demo patients, made by the full-field program's demo tool.
if [ -x "$build_dir/apps/demo_base" ]; then
  OSTREL_REGISTRY_DIR="$registry" "$build_dir/apps/demo_base" >&2 ||
    echo "ocumbra_demo: the demo patients were not made; the program starts without them" >&2
fi

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

wait_for() {
  for _ in $(seq 1 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  echo "ocumbra_demo: no link at $1" >&2
  exit 1
}

rm -f "$demo/COM7" "$demo/COM8" "$demo/lorvex.pty"
"$peers_program" "$demo" "$demo/levels.json" > "$demo/peers.log" 2>&1 &
pids+=($!)
"$build_dir/apps/Lorvex/Lorvex" --pty "$demo/lorvex.pty" --version 0x0451 --windowed \
  --transcript "$demo/lorvex-transcript.txt" &
pids+=($!)
wait_for "$demo/COM7"
wait_for "$demo/COM8"
wait_for "$demo/lorvex.pty"

export OSTREL_REGISTRY_DIR="$registry"
export OSTREL_PROGRAM_DIR="$prog"
"$build_dir/apps/Ocumbra"
