#!/usr/bin/env bash
# Includes reach only down the layers: front/ over input/ and capture/, over
# image/ and platform/. Nothing above platform/ includes a backend's or a
# desktop library's header (a third backend must be a new folder, not an edit
# of the core), and nothing below front/ reaches up into it or into a layer
# above its own. platform/ includes image/ (its backends scale frames with the
# image library); that is the one reach across the layers. Inside platform/,
# each role includes only those under it (see below).
set -u
cd "$1"
status=0

# forbid FOLDER PATTERN WHAT: no include in FOLDER of a header whose path
# starts with PATTERN (an extended regular expression).
forbid() {
  local hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$1" 2>/dev/null)
  if [ -n "$hits" ]; then
    echo "$3:"
    echo "$hits"
    status=1
  fi
}

desktop_libraries='xcb/|X11/|xkbcommon/|wayland-|[a-z0-9-]+-client-protocol\.h'
backend_headers="$desktop_libraries|platform/(x11|wayland|sim|linux/shared)/"
for folder in front input capture image; do
  forbid "$folder" "$backend_headers" "backend headers included above platform/ ($folder/)"
done
forbid input 'front/' "input/ includes front/"
forbid capture 'front/' "capture/ includes front/"
forbid image 'front/|input/|capture/' "image/ includes a layer above it"
forbid platform 'front/|input/|capture/' "platform/ includes a layer above it"

# Within platform/, by role: the interface that the core calls (its root)
# includes nothing of the backends; the backend contract (backend/) none of
# the backends nor of what only Linux's backends share (linux/); what those
# share (linux/shared/) none of the backends nor of their choice; no backend
# another backend, nor the refusing backend of the choice above it. The module
# loading (linux/module_places.h) serves the X11 backend's keyboard module too.
platform_root_headers=$(find platform -maxdepth 1 -name '*.h')
if [ -n "$platform_root_headers" ]; then
  hits=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($desktop_libraries|platform/[a-z_]+/)" \
    $platform_root_headers)
  if [ -n "$hits" ]; then
    echo "the core's interface (platform/*.h) includes a backend's header:"
    echo "$hits"
    status=1
  fi
fi
forbid platform/backend "$desktop_libraries|platform/(x11|wayland|sim|linux)/" "platform/backend/ includes a backend"
forbid platform/linux/shared 'platform/(x11|wayland|sim)/|platform/linux/[a-z_]+\.h' \
  "platform/linux/shared/ includes a backend or the backend choice"
forbid platform/x11 'platform/(wayland|sim)/|platform/linux/unusable_backend\.h' "platform/x11/ includes another backend"
forbid platform/wayland 'platform/(x11|sim)/|platform/linux/unusable_backend\.h' "platform/wayland/ includes another backend"
forbid platform/sim 'platform/(x11|wayland|linux)/' "platform/sim/ includes another backend"

[ "$status" -eq 0 ] && echo "layers respected"
exit "$status"
