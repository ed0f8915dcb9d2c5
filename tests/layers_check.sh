#!/usr/bin/env bash
# Includes reach only down the layers: front/ over input/ and capture/, over
# image/ and platform/. Nothing above platform/ includes a backend's or a
# desktop library's header (a third backend must be a new folder, not an edit
# of the core), and nothing below front/ reaches up into it or into a layer
# above its own. platform/ includes image/ (its backends scale frames with the
# image library); that is the one reach across the layers.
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

backend_headers='xcb/|X11/|xkbcommon/|wayland-|[a-z0-9-]+-client-protocol\.h|platform/(x11|wayland|sim|posix)/'
for folder in front input capture image; do
  forbid "$folder" "$backend_headers" "backend headers included above platform/ ($folder/)"
done
forbid input 'front/' "input/ includes front/"
forbid capture 'front/' "capture/ includes front/"
forbid image 'front/|input/|capture/' "image/ includes a layer above it"
forbid platform 'front/|input/|capture/' "platform/ includes a layer above it"

[ "$status" -eq 0 ] && echo "layers respected"
exit "$status"
