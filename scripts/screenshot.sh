#!/usr/bin/env bash
# Takes the screenshot of the main window that the AppStream data shows
# (dist/screenshots/main-window.png) from the optimised program, on a virtual
# X display and a scratch data folder. Run it again when the window changes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xvfb xauth xdotool imagemagick
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
nice cmake --build build/release --target orvane-setup

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '[SetUp]\nCardON=True\nIButtonON=False\n' >"$scratch/Tarnell.ini"

# Runs on the display: the program finds no card reader (there is no pcscd at
# this socket) and says so; the warning is accepted as a user would.
cat >"$scratch/take.sh" <<'TAKE'
#!/usr/bin/env bash
set -euo pipefail
PCSCLITE_CSOCK_NAME=$1/none build/release/src/app/orvane-setup --data-dir "$1" &
program=$!
trap 'kill $program' EXIT
xdotool search --sync --name '^Warning$' >/dev/null
xdotool key Return
window=$(xdotool search --sync --name '^Orvane Setup Utility ')
sleep 1 # the first paint
import -window "$window" -strip -define png:exclude-chunks=date,time "$2"
TAKE
chmod +x "$scratch/take.sh"
mkdir -p dist/screenshots
timeout 60 xvfb-run --auto-servernum --server-args='-screen 0 1280x800x24' \
    "$scratch/take.sh" "$scratch" dist/screenshots/main-window.png
identify dist/screenshots/main-window.png
