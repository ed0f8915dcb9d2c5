#!/usr/bin/env bash
# The man page renders with man -l without a single warning, and names every
# mode and option of the program.
set -u
page="$1"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "man -l warns:"
  echo "$warnings"
  exit 1
fi
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
status=0
for word in serve mcp --max-image --max-pixels --version MORVIK_MCP_MAX_IMAGE MORVIK_MCP_MAX_PIXELS \
            screenshot zoom click mouse_move mouse_down mouse_up drag scroll type key hold_key cursor_position \
            wait settle; do
  grep -qw -- "$word" <<<"$text" || { echo "the man page does not name $word"; status=1; }
done
[ $status -eq 0 ] && echo "man page renders and names everything"
exit $status
