#!/usr/bin/env bash
# The installation as a workstation gets it: installs the build into a temporary prefix, takes
# the write permission from the installed program folder as an administrator would, lays out
# the demo with the installation's own tools, and starts each program as its menu entry does,
# offscreen, as a user whose settings and data live in the XDG folders. Each program must reach
# its main window (it names it in OSTREL_STARTED_FILE) and is then ended. The menu entries are
# checked with desktop-file-validate when it is installed.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
source_dir=$(cd "${2:?source folder}" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-install-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  chmod -R u+w "$tmp" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "install_test: $*" >&2
  exit 1
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "the install failed"; }
root=$prefix/lib/ostrel

# What the installation holds.
for file in apps/Lorvex/Lorvex apps/demo_base apps/mf_demo_check tools/make_demo.sh tools/run_demo.sh; do
  [ -x "$root/$file" ] || fail "no $root/$file"
done
[ -f "$root/imaging/slo/sim/librevevidodezida.so" ] || fail "no simulated scanning-laser device"
delivered=$(cd "$source_dir/apps/Vantrel/programs" && ls | sort)
[ -n "$delivered" ] && [ "$(cd "$root/apps/PROGRAMS" && ls | sort)" = "$delivered" ] ||
  fail "the delivered programs in $root/apps/PROGRAMS are not the build's"
validator=$(command -v desktop-file-validate || true)
[ -n "$validator" ] || echo "install_test: desktop-file-validate is missing (make deps); entries not validated" >&2
for program in Vantrel Mosquel Pervane Ocumbra; do
  id=ostrel-${program,,}
  entry=$prefix/share/applications/$id.desktop
  [ -x "$root/apps/$program" ] || fail "no $root/apps/$program"
  [ "$(readlink -f "$prefix/bin/$program")" = "$(readlink -f "$root/apps/$program")" ] || fail "no command bin/$program"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no icon $id.svg"
  [ -f "$entry" ] || fail "no menu entry $entry"
  grep -qx "Exec=\"$root/apps/$program\"" "$entry" || fail "$entry does not start $root/apps/$program"
  grep -qx "Icon=$id" "$entry" || fail "$entry does not name the icon $id"
  if [ -n "$validator" ]; then "$validator" "$entry" || fail "$entry is not valid"; fi
done

# Another user's view: the program folder cannot be written, settings and data are per user.
# The superuser writes into any folder, so under it the programs run as the user nobody.
chmod -R a-w "$root"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$tmp"
  chown -R 65534:65534 "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
fi
unset OSTREL_PROGRAM_DIR DISPLAY WAYLAND_DISPLAY
printf '{"screens": [{"name": "TestScreen", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}' \
  > "$tmp/screen.json"
export QT_QPA_PLATFORM=offscreen:configfile=$tmp/screen.json

wait_for() { # FILE SECONDS PID
  for _ in $(seq 1 $(($2 * 10))); do
    [ -s "$1" ] && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Each program with the main window it reaches; the multifocal program gets its stimulation
# computer (our Lorvex from the installation), as run_demo.sh gives it one.
for row in Vantrel:fmPort Mosquel:fmAnalysis Pervane:fmAnalysis Ocumbra:fmEOG; do
  program=${row%%:*}
  window=${row#*:}
  variant=
  [ "$program" = Mosquel ] && variant=mosquel
  demo=$("${as_user[@]}" bash "$root/tools/make_demo.sh" "$root" $variant 2> "$tmp/make_demo-$program.log") ||
    { cat "$tmp/make_demo-$program.log" >&2; fail "make_demo.sh failed for $program"; }
  case "$demo" in "$XDG_DATA_HOME"/Ostrel/*) ;; *) fail "the demo of an installation went to $demo" ;; esac
  grep -q '^Clinic=Ostrel Demo Clinic' "$demo/base/diroduro.ini" || fail "the demo of $program has no demo clinic"
  lorvex=
  if [ "$program" = Mosquel ]; then
    rm -f "$demo/lorvex.pty"
    "${as_user[@]}" "$root/apps/Lorvex/Lorvex" --pty "$demo/lorvex.pty" --format scan --windowed > "$tmp/lorvex.log" 2>&1 &
    lorvex=$!
    pids+=("$lorvex")
    wait_for "$demo/lorvex.pty" 60 "$lorvex" || [ -e "$demo/lorvex.pty" ] || fail "Lorvex made no link"
  fi
  started=$HOME/started-$program
  exec_line=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$prefix/share/applications/ostrel-${program,,}.desktop")
  OSTREL_REGISTRY_DIR=$demo/registry OSTREL_STARTED_FILE=$started "${as_user[@]}" "$exec_line" > "$tmp/$program.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if ! wait_for "$started" 180 "$pid"; then
    cat "$tmp/$program.log" >&2
    if kill -0 "$pid" 2>/dev/null; then
      fail "$program did not reach its main window in 180 s; waiting: $(cat "$started.modal" 2>/dev/null)"
    fi
    status=0
    wait "$pid" || status=$?
    fail "$program ended with status $status before it reached its main window"
  fi
  [ "$(cat "$started")" = "$window" ] || fail "$program reached $(cat "$started"), not $window"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  if [ -n "$lorvex" ]; then
    kill "$lorvex" 2>/dev/null || true
    wait "$lorvex" 2>/dev/null || true
  fi
  # What the program writes beside itself went to the per-user folder.
  [ -d "$XDG_DATA_HOME/Ostrel/$program" ] || fail "$program made no $XDG_DATA_HOME/Ostrel/$program"
  echo "install_test: $program reached $window from $root/apps"
done
