#!/usr/bin/env bash
# The man page renders with man -l without a single warning, names every
# command, mode and option of the program (those that its --help lists, read
# from the program itself) and the MCP server's tools and variables, and in
# SEE ALSO the tools it works beside and the documents that the package installs.
set -u
page="$1"
program="$2"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "man -l warns:"
  echo "$warnings"
  exit 1
fi
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help) || { echo "$program --help failed"; exit 1; }
# The first word of every indented line of the help, and the options in its synopses.
# A synopsis ends where two spaces set its summary apart.
listed=$(sed -nE 's/^  ([^ ].*)$/\1/p' <<<"$help" | sed -E 's/  .*$//' |
         grep -oE '^[^ ]+|--[a-z-]+' | sort -u)
[ -n "$listed" ] || { echo "$program --help lists nothing"; exit 1; }
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
status=0
for word in $listed MORVIK_MCP_MAX_IMAGE MORVIK_MCP_MAX_PIXELS \
            screenshot zoom click mouse_move mouse_down mouse_up drag scroll type key hold_key cursor_position \
            wait settle elements; do
  grep -qw -- "$word" <<<"$text" || { echo "the man page does not name $word"; status=1; }
done
see_also=$(sed -n '/^SEE ALSO/,/^[A-Z]/p' <<<"$text")
for peer in 'xdotool(1)' 'wtype(1)' 'grim(1)' 'scrot(1)' 'import(1)' 'Xvfb(1)' 'sway(1)' \
            /usr/share/doc/morvik-input/; do
  grep -qF -- "$peer" <<<"$see_also" || { echo "SEE ALSO does not name $peer"; status=1; }
done
[ $status -eq 0 ] && echo "man page renders and names everything"
exit $status
