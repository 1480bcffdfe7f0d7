#!/usr/bin/env bash
# Installs the Debian packages the project needs, if any is missing (with sudo when not root).
#   deps.sh run    what the demo, its content build, the tools (capture's video) and the HTML
#                  manual need
#   deps.sh test   that, and what the tests, benchmarks, sanitizer and fuzz builds need
set -euo pipefail
profile=${1:-test}

# The program, the tools, the content generator and the HTML manual (mkdocs).
packages=(
  build-essential cmake pkg-config
  liballegro4-dev libimgui-dev libmpg123-dev libsdl2-dev libx11-dev zlib1g-dev libaubio-dev nlohmann-json3-dev
  python3 python3-numpy python3-pil lame ffmpeg
  help2man dpkg-dev
  mkdocs
)
case "$profile" in
run) ;;
test)
  packages+=(
    libx11-dev libgtest-dev googletest libbenchmark-dev
    libpng-dev libdeflate-dev libstb-dev
    clang libclang-rt-dev
    xvfb xauth xdotool x11-apps x11-utils imagemagick
    desktop-file-utils appstream man-db
    emscripten chromium curl
    neovim
  )
  ;;
*) echo "deps.sh: unknown profile '$profile' (run or test)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# The browser test installs its driver with npm, web/build.sh the edit mode's CodeMirror and
# esbuild, and the editors' grammar test its tokenizer: Debian's npm (and its node), unless
# the machine has one already.
if [[ "$profile" == test ]] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
