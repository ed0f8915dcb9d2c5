#!/bin/bash
# Screen capture against the tools users would otherwise pick, in one run:
#   bench/capture_compare.sh [BUILD_DIR]
# On a private 1920 x 1080 Xvfb showing a screen-like picture, morvik-input
# serve's shot 1280 x 800 at quality 0.75 as base64: of a changed screen
# against the floor (JPEG + base64 + the reply line through a pipe, of the same
# frame, same run), against scrot, maim and ImageMagick import; of an
# unchanged screen against the write of its reply alone; the first shot of a
# session. Then the serve process's CPU on a still and on a changing screen,
# its resident memory with a 1920 x 1080 stream; frame intake cost; the
# resampler candidates. Installs scrot, maim and ImageMagick when missing
# (scripts/install-packages bench).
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

for tool in Xvfb convert import maim scrot; do
    command -v "$tool" >/dev/null || { "$here/../scripts/install-packages" bench; break; }
done

# A desktop-like picture: gradient, windows, lines of small text, thin rules,
# and two windows full of text (a terminal, a mail list), as hard for JPEG as
# a busy screen is.
text_lines=()
for y in $(seq 330 14 770); do
    text_lines+=(-draw "text 120,$y 'drwxr-xr-x  2 root root  4096 Dec 21 17:43 fonts-$y.conf  -> /etc/fonts/conf.d/$y-dejavu.conf'")
done
for y in $(seq 280 14 990); do
    text_lines+=(-draw "text 1220,$y 'Re: capture $y  morvik@host  Dec 21  The quick brown fox jumps over'")
done
convert -size 1920x1080 gradient:'#2b5797-#1e3c72' \
    -fill '#f0f0f0' -draw 'rectangle 100,80 1100,780' -fill '#3c3c3c' -draw 'rectangle 100,80 1100,110' \
    -fill white -draw 'rectangle 1200,200 1850,1000' -fill '#d0d0d0' -draw 'rectangle 1200,200 1850,228' \
    -font DejaVu-Sans -pointsize 13 -fill black \
    -draw "text 120,140 'File  Edit  View  Search  Terminal  Help   The quick brown fox jumps over the lazy dog 0123456789'" \
    -draw "text 120,160 'morvik@host:~\$ ls -la /usr/share/fonts/truetype/dejavu   total 12345  drwxr-xr-x  2 root root'" \
    -draw "text 120,180 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore'" \
    -draw "text 1220,260 'Inbox (42)   Sent   Drafts   Spam   Trash   Settings'" \
    -pointsize 10 -draw "text 120,230 'small print: 10 px text that a poor downscale turns into noise and moire patterns'" \
    -font DejaVu-Sans-Mono -pointsize 11 "${text_lines[@]}" \
    -stroke black -strokewidth 1 -draw 'line 120,300 1080,300' -draw 'line 120,302 1080,302' \
    -stroke '#cc0000' -draw 'line 120,320 1080,760' \
    "$work/screen.png"
convert "$work/screen.png" -depth 8 "BGRA:$work/screen.bgra"
# The changed screen: every pixel moves, the picture stays as hard to encode.
convert "$work/screen.png" -flop -depth 8 "BGRA:$work/flopped.bgra"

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

ours=$("$build/bench/capture_shot_client" "$build/morvik-input" "$work/screen.bgra" "$work/flopped.bgra" 1920 1080 \
    "$work/painter")
value() { echo "$ours" | awk -v k="$1" '$1 == k {print $2}'; }
changed=$(value changed_ms)
floor=$(value changed_floor_ms)
unchanged=$(value unchanged_ms)
write_floor=$(value write_floor_ms)
first=$(value first_ms)

# The unchanged shot again, read by a host written in Python (subprocess and
# readline, as such hosts do), against the floor's reply read the same way.
python_host=$(python3 - "$build/morvik-input" "$build/bench/capture_shot_client" "$work/screen.bgra" <<'PYTHON'
import subprocess, sys, time
serve = subprocess.Popen([sys.argv[1], "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
floor = subprocess.Popen([sys.argv[2], "--floor", sys.argv[3], sys.argv[3], "1920", "1080"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE)
def ask(process, line):
    process.stdin.write(line.encode() + b"\n")
    process.stdin.flush()
    return process.stdout.readline()
ask(serve, "0 shot 1280 800 0.75")
ask(floor, "encode 0")
time.sleep(0.3)
times = {"serve": [], "floor": []}
for _ in range(200):
    for name, process, line in (("serve", serve, "1 shot 1280 800 0.75"), ("floor", floor, "write 0")):
        start = time.perf_counter()
        ask(process, line)
        times[name].append((time.perf_counter() - start) * 1000)
for name, values in times.items():
    print(name, "%.3f" % sorted(values)[len(values) // 2])
for process in (serve, floor):
    process.stdin.close()
    process.wait()
PYTHON
)
python_serve=$(echo "$python_host" | awk '$1 == "serve" {print $2}')
python_floor=$(echo "$python_host" | awk '$1 == "floor" {print $2}')

scrot_ms=$(median_ms 10 sh -c "scrot -o -q 75 -t 1280x800 '$work/scrot.jpg' && base64 -w0 '$work/scrot-thumb.jpg'")
import_ms=$(median_ms 10 sh -c "import -window root -resize '1280x800!' -quality 75 jpg:- | base64 -w0")
maim_ms=$(median_ms 10 sh -c "maim -f jpg -m 8 | base64 -w0")
maim_scaled_ms=$(median_ms 10 sh -c "maim -f bmp | convert bmp:- -resize '1280x800!' -quality 75 jpg:- | base64 -w0")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
row() { printf '%-52s %9s %9s\n' "$@"; }
against() { row "$2" "$3" "$(ratio "$3" "$1")"; }  # against BASE WHAT MS: a row with its ratio to BASE
echo "== shot 1280 x 800 of a 1920 x 1080 screen, quality 0.75, base64 (median ms) =="
echo "-- a changed screen (target: at most 1.10 x the floor) --"
row "what" "ms" "x ours"
row "morvik-input serve: shot of a changed screen" "$changed" "1.00"
against "$changed" "floor: JPEG + base64 + reply through a pipe" "$floor"
against "$changed" "scrot -q 75 -t 1280x800 (full JPEG and thumbnail)" "$scrot_ms"
against "$changed" "import -resize 1280x800! -quality 75" "$import_ms"
against "$changed" "maim -f jpg (full size, cannot scale)" "$maim_ms"
against "$changed" "maim | convert -resize 1280x800! -quality 75" "$maim_scaled_ms"
echo "ours / floor: $(ratio "$changed" "$floor"); replies that differed from the one before: $(value changed_distinct)"
echo "-- an unchanged screen, the same shot again (target: at most 0.25 ms) --"
row "morvik-input serve: shot of an unchanged screen" "$unchanged" "1.00"
against "$unchanged" "floor: the reply line alone through a pipe" "$write_floor"
against "$unchanged" "morvik-input serve: shot of a changed screen" "$changed"
against "$unchanged" "read by a Python host (subprocess readline): ours" "$python_serve"
against "$unchanged" "read by a Python host: the floor's reply" "$python_floor"
echo "-- the first shot of a session (a fresh serve process) --"
row "morvik-input serve: first shot" "$first" "1.00"
against "$first" "morvik-input serve: shot of a changed screen" "$changed"
against "$first" "scrot -q 75 -t 1280x800" "$scrot_ms"
against "$first" "import -resize 1280x800! -quality 75" "$import_ms"
against "$first" "maim | convert -resize 1280x800! -quality 75" "$maim_scaled_ms"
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
