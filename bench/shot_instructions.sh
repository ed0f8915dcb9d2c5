#!/bin/bash
# Instructions that a screenshot of an unchanged screen costs the process,
# counted by callgrind: MCP `screenshot` calls and serve `shot 1280 720 0.75`
# requests, each sent once the one before was answered, on a private Xvfb.
# The count of FEW requests is taken from that of MANY, so what the process
# does once (start-up, the first shot's encoding) drops out.
#   bench/shot_instructions.sh [BUILD_DIR] [FEW] [MANY]     (needs valgrind)
set -euo pipefail
build=$(realpath "${1:-build}")
few=${2:-21}
many=${3:-201}
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
exec 3>&-
until [ -s "$work/display" ]; do sleep 0.05; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# The process's instruction count for COUNT requests in MODE.
counted() {
    local mode=$1 count=$2 out="$work/callgrind.$1.$2" input
    coproc program { valgrind --tool=callgrind --callgrind-out-file="$out" "$build/morvik-input" "$mode" 2>/dev/null; }
    if [ "$mode" = mcp ]; then
        echo '{"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}' >&"${program[1]}"
        read -r _ <&"${program[0]}"
        echo '{"jsonrpc":"2.0","method":"notifications/initialized"}' >&"${program[1]}"
    fi
    for ((i = 1; i <= count; i++)); do
        if [ "$mode" = mcp ]; then
            echo "{\"jsonrpc\":\"2.0\",\"id\":$i,\"method\":\"tools/call\",\"params\":{\"name\":\"screenshot\",\"arguments\":{}}}"
        else
            echo "$i shot 1280 720 0.75"
        fi >&"${program[1]}"
        read -r _ <&"${program[0]}"
    done
    input=${program[1]}
    exec {input}>&-
    # shellcheck disable=SC2154  # set by coproc
    wait "$program_PID" || true
    sed -n 's/^summary: //p' "$out"
}

for mode in mcp serve; do
    a=$(counted "$mode" "$few")
    b=$(counted "$mode" "$many")
    echo "$mode: $(((b - a) / (many - few))) instructions a request"
done
