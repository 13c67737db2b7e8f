#!/usr/bin/env bash
# Builds the Debian package of the program from a clean build folder
# (build/package) and prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-dev and file: CPack finds the shared libraries' packages with them.
scripts/deps.sh dpkg-dev file
rm -rf build/package
# Debian's own optimisation and hardening flags, as for any Debian package.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    >/dev/null
nice cmake --build build/package --target orvane-setup
(cd build/package && cpack)
realpath build/package/*.deb
