#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, run and test. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libgl-dev
  libpugixml-dev libburn-dev libtag1-dev
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
  # independent readers and fixture makers used by the tests and benchmarks: xorriso; isoinfo and
  # genisoimage; 7z; udfinfo and mkudffs; udfclient; dvdauthor; ffmpeg; cd-info; nm (binutils);
  # blkid (util-linux). Under CI a test fails when one of them is missing (tests/support/Tools.h).
  xorriso genisoimage p7zip-full udftools libudfread-dev udfclient libdvdread-dev dvdauthor
  ffmpeg libcdio-utils libcdio-dev cdrdao lsdvd binutils util-linux xvfb desktop-file-utils
  time strace
  # gio: how a desktop reads the file-manager entries (defaults, launching with files)
  libglib2.0-bin
  # the icon theme used where the desktop's lacks an icon (CC-BY-SA 3.0 or LGPL 3)
  adwaita-icon-theme
  # the certificate of the update check's test server
  openssl
  # formatting new code to .clang-format; the fuzz harnesses (clang's libFuzzer)
  clang-format clang libclang-rt-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
