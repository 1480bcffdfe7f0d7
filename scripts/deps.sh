#!/usr/bin/env bash
# Installs the Debian packages the project needs, if any is missing (with sudo when not root).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  liballegro4-dev libmpg123-dev libsdl2-dev libx11-dev
  libgtest-dev googletest libbenchmark-dev
  zlib1g-dev libpng-dev libdeflate-dev libstb-dev
  clang libclang-rt-14-dev
  python3 python3-numpy python3-pil lame
  xvfb xauth xdotool x11-apps x11-utils imagemagick ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
