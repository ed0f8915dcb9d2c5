#!/bin/bash
# What loading the program's shared libraries costs a one-shot command: empty
# programs linked to each set, timed in turns.
#   bench/startup_libraries.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

libs() { pkg-config --libs "$@"; }
input=$(libs xcb xcb-randr xcb-xtest)
keyboard=$(libs xcb-xinput xcb-xkb xkbcommon xkbcommon-x11)
capture=$(libs xcb-shm xcb-damage xcb-xfixes libturbojpeg pixman-1)
echo 'int main() { return 0; }' >"$work/empty.cpp"
# Every library named stays a dependency, used or not, as in the program; the
# compiler driver's libm only where it is named, to the linker itself (the
# program calls nothing of it).
link() {
    local name=$1
    shift
    c++ -O2 "$work/empty.cpp" -o "$work/$name" -Wl,--no-as-needed "$@" -Wl,--as-needed
}
cc -O2 -x c "$work/empty.cpp" -o "$work/c_only"
link cxx_runtime_shared -lstdc++ -Wl,-lm
link at_first $input $keyboard $capture -lstdc++ -Wl,-lm
link runtime_linked -static-libstdc++ -static-libgcc $input $keyboard $capture -Wl,-lm
link capture_module -static-libstdc++ -static-libgcc $input $keyboard -Wl,-lm
link and_no_libm -static-libstdc++ -static-libgcc $input $keyboard
link and_keyboard_module -static-libstdc++ -static-libgcc $input
for program in "$work"/*; do
    [ -x "$program" ] && echo "$(basename "$program"): $(ldd "$program" | wc -l) libraries"
done
set --
for program in c_only cxx_runtime_shared at_first runtime_linked capture_module and_no_libm and_keyboard_module; do
    [ $# -gt 0 ] && set -- "$@" ::
    set -- "$@" "$work/$program"
done
"$build/bench/run_in_turns" "$runs" "$@"
