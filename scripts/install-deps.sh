#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing WebPix need; installs nothing already present.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
    libgl-dev libcurl4-openssl-dev libssl-dev
    libpsl-dev # the public suffix list: which picture requests go to another site
    libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev zlib1g-dev
    fonts-noto-cjk qt6-translations-l10n xvfb xauth curl
    qt6-image-formats-plugins # Qt's readers of WebP and TIFF headers (the pictures' pixel sizes)
    qt6-declarative-dev # Qt's JavaScript engine: a test parses the browser pane's scripts
    openbox x11-utils # a window manager (and xprop to see it start) for the small-screen tests under Xvfb
    libxcb1-dev # the small-screen tests read the window frame from the X server
    wget # the many-pages benchmark compares a batch run with wget -p
    parallel # the end-to-end test of pages split into shards run side by side
    dpkg-dev file # the Debian package (cpack -G DEB) takes its dependencies from dpkg-shlibdeps
    lintian desktop-file-utils # the install tests check the package and the desktop entry as Debian does
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
