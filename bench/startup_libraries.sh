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
input=$(libs xcb xcb-randr xcb-xtest xcb-xinput)
keyboard=$(libs xcb-xkb xkbcommon xkbcommon-x11)
capture=$(libs xcb-shm xcb-damage xcb-xfixes libturbojpeg pixman-1)
echo 'int main() { return 0; }' >"$work/empty.cpp"
# Every library stays a dependency, used or not, as in the program.
link() {
    local name=$1
    shift
    c++ -O2 "$work/empty.cpp" -o "$work/$name" -Wl,--no-as-needed "$@"
}
cc -O2 -x c "$work/empty.cpp" -o "$work/c_only"
link cxx_runtime_shared -lstdc++ -lm
link before $input $keyboard $capture -lstdc++ -lm
link now -static-libstdc++ -static-libgcc $input $keyboard $capture -lm
link now_without_capture -static-libstdc++ -static-libgcc $input $keyboard -lm
link now_without_capture_and_keyboard -static-libstdc++ -static-libgcc $input -lm
for program in "$work"/*; do
    [ -x "$program" ] && echo "$(basename "$program"): $(ldd "$program" | wc -l) libraries"
done
set --
for program in c_only cxx_runtime_shared before now now_without_capture now_without_capture_and_keyboard; do
    [ $# -gt 0 ] && set -- "$@" ::
    set -- "$@" "$work/$program"
done
"$build/bench/run_in_turns" "$runs" "$@"
