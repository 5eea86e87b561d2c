#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing, without questions.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-serialport-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev sqlite3 libfftw3-dev libasound2-dev libgif-dev libimagequant-dev qt6-charts-dev libqt6opengl6-dev
  libv4l-dev libdc1394-dev libzip-dev libdcmtk-dev dcmtk dicom3tools
  clang-format poppler-utils python3-numpy python3-scipy
  xvfb xauth fonts-liberation2 desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo -n)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq || true
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
