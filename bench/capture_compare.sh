#!/bin/bash
# Screen capture against the tools users would otherwise pick, in one run:
#   bench/capture_compare.sh [BUILD_DIR]
# On a private 1920 x 1080 Xvfb showing a screen-like picture: the shot round
# trip of morvik-input serve (1280 x 800, quality 0.75, running stream) against
# the floor (resampling + JPEG + base64 alone, same run), maim and ImageMagick
# import; the serve process's CPU on a still and on a changing screen, its
# resident memory with a 1920 x 1080 stream; frame intake cost; the resampler
# candidates. Needs Xvfb, ImageMagick and maim.
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid=""
painter_pid=""
cleanup() {
    exec 5>&- 2>/dev/null || true
    [ -n "$painter_pid" ] && kill "$painter_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for tool in Xvfb convert import maim; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

# A desktop-like picture: gradient, windows, lines of small text, thin rules.
convert -size 1920x1080 gradient:'#2b5797-#1e3c72' \
    -fill '#f0f0f0' -draw 'rectangle 100,80 1100,780' -fill '#3c3c3c' -draw 'rectangle 100,80 1100,110' \
    -fill white -draw 'rectangle 1200,200 1850,1000' -fill '#d0d0d0' -draw 'rectangle 1200,200 1850,228' \
    -font DejaVu-Sans -pointsize 13 -fill black \
    -draw "text 120,140 'File  Edit  View  Search  Terminal  Help   The quick brown fox jumps over the lazy dog 0123456789'" \
    -draw "text 120,160 'morvik@host:~\$ ls -la /usr/share/fonts/truetype/dejavu   total 12345  drwxr-xr-x  2 root root'" \
    -draw "text 120,180 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore'" \
    -draw "text 1220,260 'Inbox (42)   Sent   Drafts   Spam   Trash   Settings'" \
    -pointsize 10 -draw "text 120,230 'small print: 10 px text that a poor downscale turns into noise and moire patterns'" \
    -stroke black -strokewidth 1 -draw 'line 120,300 1080,300' -draw 'line 120,302 1080,302' \
    -stroke '#cc0000' -draw 'line 120,320 1080,760' \
    "$work/screen.png"
convert "$work/screen.png" -depth 8 "BGRA:$work/screen.bgra"

# Our own server; -displayfd makes it pick a free display and say when it is ready.
exec 6> >(cat > "$work/display")
Xvfb -displayfd 6 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 6>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

mkfifo "$work/painter"
"$build/tests/x11/morvik-x11-capture-painter" < "$work/painter" > /dev/null &
painter_pid=$!
exec 5> "$work/painter"
echo "picture $work/screen.bgra" >&5
sleep 1

median_ms() {  # median_ms N COMMAND...: wall time of a whole command, median of N runs
    local n=$1; shift
    local times=()
    for _ in $(seq "$n"); do
        local start end
        start=$(date +%s%N)
        "$@" > /dev/null 2>&1
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)] / 1000}'
}

ours=$("$build/bench/capture_shot_client" "$build/morvik-input" "$work/screen.bgra" 1920 1080 "$work/painter")
value() { echo "$ours" | awk -v k="$1" '$1 == k {print $2}'; }
roundtrip=$(value roundtrip_ms)
floor=$(value floor_ms)

import_ms=$(median_ms 10 sh -c "import -window root -resize '1280x800!' -quality 75 jpg:- | base64 -w0")
maim_ms=$(median_ms 10 sh -c "maim -f jpg -m 8 | base64 -w0")
maim_scaled_ms=$(median_ms 10 sh -c "maim -f bmp | convert bmp:- -resize '1280x800!' -quality 75 jpg:- | base64 -w0")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "== shot 1280 x 800 of a 1920 x 1080 screen, quality 0.75, base64 (median ms) =="
printf '%-48s %9s %9s\n' "what" "ms" "x ours"
printf '%-48s %9s %9s\n' "morvik-input serve: shot on a running stream" "$roundtrip" "1.00"
printf '%-48s %9s %9s\n' "floor: resample + JPEG + base64 alone" "$floor" "$(ratio "$floor" "$roundtrip")"
printf '%-48s %9s %9s\n' "import -resize 1280x800! -quality 75" "$import_ms" "$(ratio "$import_ms" "$roundtrip")"
printf '%-48s %9s %9s\n' "maim -f jpg (full size, cannot scale)" "$maim_ms" "$(ratio "$maim_ms" "$roundtrip")"
printf '%-48s %9s %9s\n' "maim | convert -resize 1280x800! -quality 75" "$maim_scaled_ms" "$(ratio "$maim_scaled_ms" "$roundtrip")"
echo "reply line: $(value reply_bytes) bytes"
echo
echo "== serve process =="
echo "CPU over 10 s, still screen:             $(value cpu_static) % of a core"
echo "CPU over 10 s, 30 changes a second:      $(value cpu_changing) % of a core"
echo "resident memory, 1920 x 1080 stream:     $(value rss_kib) KiB"
echo
echo "== hot paths (Google Benchmark) =="
"$build/bench/capture_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(frame_intake|resample|jpeg|base64)'
if [ -x "$build/bench/resampler_compare" ]; then
    echo
    echo "== resampler candidates, against ImageMagick's Lanczos =="
    convert "$work/screen.png" -filter Lanczos -resize '1280x800!' -depth 8 "BGRA:$work/reference.bgra"
    "$build/bench/resampler_compare" "$work/screen.bgra" 1920 1080 "$work/reference.bgra" 1280 800
    convert "$work/screen.png" -filter Lanczos -resize '800x450!' -depth 8 "BGRA:$work/reference2.bgra"
    "$build/bench/resampler_compare" "$work/screen.bgra" 1920 1080 "$work/reference2.bgra" 800 450
fi
