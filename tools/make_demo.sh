#!/usr/bin/env bash
# Lays out the demo base folder inside the build tree: a registry store whose RootPath points
# at the demo base folder, so a program started with OSTREL_REGISTRY_DIR set finds it, and a
# system configuration with the A/D simulation and without a stimulation computer, so the
# programs run on a machine without the examination hardware. Files that exist are kept, with
# whatever the programs added to them. The demo_base tool built beside the full-field program
# then starts it once offscreen on the folder, which makes the database and the program folders,
# and adds two demo patients (the first with a recorded ERG) and a demo normal file in Normals
# beside the program; patients already there are kept, so a second run adds nothing.
# With "stim" as second argument the demo folder is demo-stim: a system configuration with a
# stimulation computer in the sync message format on COM9, which is the pseudo-terminal link
# lorvex.pty in that folder (made by "Lorvex --pty", see tools/run_demo.sh).
# With "mosquel" as second argument the demo folder is demo-mosquel, the multifocal program's
# own: a stimulation computer on COM9 as above (the multifocal program ends without one), and
# instead of the full-field patients the demo multifocal check, which the mf_demo_check tool
# built beside the programs stores once (a second run adds nothing), and the artificial signal
# for recordings.
# BUILD_DIR may also be an installation's lib/ostrel, which has the build's layout. The demo
# folders go in OSTREL_DEMO_ROOT when it is set, else in BUILD_DIR when it can be written, else
# in $XDG_DATA_HOME/Ostrel; the program inis of a program folder that cannot be written are the
# per-user ones, which the programs then read.
set -euo pipefail
build_dir=$(cd "${1:?build folder}" && pwd)
variant=${2:-}
demo_root=${OSTREL_DEMO_ROOT:-}
if [ -z "$demo_root" ]; then
  demo_root=$build_dir
  [ -w "$demo_root" ] || demo_root="${XDG_DATA_HOME:-$HOME/.local/share}/Ostrel"
fi
if [ "$variant" = stim ]; then
  demo="$demo_root/demo-stim"
elif [ "$variant" = mosquel ]; then
  demo="$demo_root/demo-mosquel"
else
  demo="$demo_root/demo"
fi
base="$demo/base"
registry="$demo/registry"
mkdir -p "$base" "$registry"

hklm="$registry/HKEY_LOCAL_MACHINE.ini"
if [ ! -f "$hklm" ]; then
  printf '[Software\\Ostrel\\DUREdeduro]\r\nRootPath=%s\r\n' "$base" > "$hklm"
fi

sysini="$base/diroduro.ini"
if [ ! -f "$sysini" ]; then
  if [ "$variant" = mosquel ]; then
    # The scan-mode link to the stimulation computer, logged with the acquisition's workflow.
    printf '[MeasureHW]\r\nADU=0\r\n[Basics]\r\nStimulatorPC=1\r\nDefComToStim=COM9\r\n' > "$sysini"
    printf '[SerialPorts]\r\nCOM9=%s\r\n[Controls]\r\nLogLevel=$00018110\r\n' "$demo/lorvex.pty" >> "$sysini"
  elif [ "$variant" = stim ]; then
    # The stimulation computer's link logged as well.
    printf '[MeasureHW]\r\nADU=0\r\n[Basics]\r\nStimulatorPC=1\r\nSyncVersion=1\r\nDefComToStim=COM9\r\n' > "$sysini"
    printf '[SerialPorts]\r\nCOM9=%s\r\n[Controls]\r\nLogLevel=$00019110\r\n' "$demo/lorvex.pty" >> "$sysini"
  else
    # Silent logging of device control and workflow, so a demo run leaves its log in logs/.
    printf '[MeasureHW]\r\nADU=0\r\n[Basics]\r\nStimulatorPC=0\r\n[Controls]\r\nLogLevel=$00009010\r\n' > "$sysini"
  fi
fi
# The demo clinic's name and address for the printouts' headers.
source "$(dirname "${BASH_SOURCE[0]}")/demo_clinic.sh"
set_demo_clinic "$sysini"
# The scanning-laser link runs on the simulated device built beside the programs.
slo_sim="$build_dir/imaging/slo/sim/librevevidodezida.so"
if ! grep -qi '^REVEvidOdezida\.dll=' "$sysini"; then
  if grep -qi '^\[Libraries\]' "$sysini"; then
    awk -v line="REVEvidOdezida.dll=$slo_sim" '{ print } tolower($0) ~ /^\[libraries\]/ { printf "%s\r\n", line }' \
      "$sysini" > "$sysini.tmp" && mv "$sysini.tmp" "$sysini"
  else
    printf '[Libraries]\r\nREVEvidOdezida.dll=%s\r\n' "$slo_sim" >> "$sysini"
  fi
fi
# The folder of the program inis.
ini_dir="$build_dir/apps"
if [ -d "$ini_dir" ] && [ ! -w "$ini_dir" ]; then
  ini_dir="${XDG_CONFIG_HOME:-$HOME/.config}/Ostrel"
  mkdir -p "$ini_dir"
fi
# The full-field program's strong flash for the dark-adapted 10 step of the delivered ERG: the
# high-flash Ganzfeld's first program, named in the program ini beside the program (the
# program adds the key empty at its first start when it is missing).
progini="$ini_dir/davididi.ini"
if [ -d "$build_dir/apps" ] && ! grep -qi '^HighFlash1=[^[:space:]]' "$progini" 2>/dev/null; then
  touch "$progini"
  awk 'BEGIN { IGNORECASE = 1 }
       /^\[/ { in_hf = tolower($0) ~ /^\[g370hf\]/ }
       in_hf && tolower($0) ~ /^highflash1=\r?$/ { next }
       { print }
       tolower($0) ~ /^\[g370hf\]/ { printf "HighFlash1=+5dB Flash\r\n"; done = 1 }
       END { if (!done) printf "[G370HF]\r\nHighFlash1=+5dB Flash\r\n" }' "$progini" > "$progini.tmp" &&
    mv "$progini.tmp" "$progini"
fi
# The multifocal program records the artificial eye's signal (no A/D board here), five times
# accelerated, without noise, hum or spikes: the program ini beside the program gets the section
# at the first demo run; what the program or its user changed there later is kept.
mfini="$ini_dir/varuvoro.ini"
if [ "$variant" = mosquel ] && [ -d "$build_dir/apps" ] && ! grep -qi '^\[ArtBio\]' "$mfini" 2>/dev/null; then
  printf '\r\n[ArtBio]\r\nEnabled=1\r\nAccDemo=1\r\nWaveForm=0\r\nWaveLength=33\r\nWaves=2\r\nVoltage=400\r\n' >> "$mfini"
  printf 'Impact=0\r\nNoise=0\r\nHum=0\r\nNeddleProb=0\r\nNeddleScale=0\r\n' >> "$mfini"
fi
# The perimetry program records the artificial eye too, five times accelerated, when it has a
# stimulation computer: the keys its program ini lacks are added to its "ArtBio" section.
periini="$ini_dir/siro_opm.ini"
if [ "$variant" = stim ] && [ -d "$build_dir/apps" ]; then
  touch "$periini"
  awk 'BEGIN { IGNORECASE = 1; want["enabled"] = "Enabled=1"; want["accdemo"] = "AccDemo=1"; want["voltage"] = "Voltage=200" }
       function flush() { if (in_ab) { for (k in want) if (!(k in seen)) printf "%s\r\n", want[k]; in_ab = 0; done = 1 } }
       /^\[/ { flush(); in_ab = tolower($0) ~ /^\[artbio\]/ }
       { print }
       in_ab && /=/ { key = tolower($0); sub(/=.*/, "", key); seen[key] = 1 }
       END { flush(); if (!done) { printf "\r\n[ArtBio]\r\n"; for (k in want) printf "%s\r\n", want[k] } }' \
    "$periini" > "$periini.tmp" && mv "$periini.tmp" "$periini"
fi
demo_base="$build_dir/apps/demo_base"
mf_demo_check="$build_dir/apps/mf_demo_check"
if [ "$variant" = mosquel ]; then
  if [ -x "$mf_demo_check" ]; then
    OSTREL_REGISTRY_DIR="$registry" "$mf_demo_check" >&2 ||
      echo "make_demo: the demo check was not made; the program starts without it" >&2
  else
    echo "make_demo: $mf_demo_check is not built; the program starts without the demo check" >&2
  fi
elif [ -x "$demo_base" ]; then
  OSTREL_REGISTRY_DIR="$registry" "$demo_base" >&2 ||
    echo "make_demo: the demo patients were not made; the program starts without them" >&2
else
  echo "make_demo: $demo_base is not built; the program starts without demo patients" >&2
fi
echo "$demo"
