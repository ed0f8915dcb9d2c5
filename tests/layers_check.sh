#!/usr/bin/env bash
# Nothing above platform/ may include a backend's or a desktop library's header:
# a third backend must be a new folder, not an edit of the core.
set -u
cd "$1"
hits=$(grep -rnE '#include\s*[<"](xcb/|X11/|xkbcommon/|wayland-|[a-z0-9-]+-client-protocol\.h|platform/(x11|wayland|sim|posix)/)' front input capture image 2>/dev/null)
if [ -n "$hits" ]; then
  echo "backend headers included above platform/:"
  echo "$hits"
  exit 1
fi
echo "layers respected"
