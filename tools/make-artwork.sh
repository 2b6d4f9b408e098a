#!/usr/bin/env bash
# Regenerates the embedded pictures in assets/images from the sources in assets/ (POV-Ray scenes,
# SVG drawings) and can write a check picture of the amp with its control points drawn over it.
# The normal build never runs this: the rendered pictures are committed.
#
#   tools/make-artwork.sh [--quick] [--check] [amp|dial|panels|icons|all ...]
#
#   --quick   amp picture at half size with light anti-aliasing, written to $ARTWORK_WORK/quick
#   --check   write the check picture (and measured seat offsets) to $ARTWORK_WORK/amp_check.png
#
# ARTWORK_WORK (default /tmp/tharnoke-artwork) holds intermediate renders. POVRAY_THREADS (default 4)
# limits the ray tracer's threads. Renders are deterministic: no jitter, fixed noise seeds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
assets=$root/assets
images=$assets/images
work=${ARTWORK_WORK:-/tmp/tharnoke-artwork}
threads=${POVRAY_THREADS:-4}
quick=0
check=0
targets=()
for arg in "$@"; do
    case $arg in
        --quick) quick=1 ;;
        --check) check=1 ;;
        amp|dial|panels|icons|all) targets+=("$arg") ;;
        *) echo "unknown argument: $arg" >&2; exit 2 ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=(all)
[ $quick -eq 0 ] || images=$work/quick   # quick renders never replace the committed pictures
mkdir -p "$work" "$images"

want() { local t; for t in "${targets[@]}"; do [ "$t" = all ] || [ "$t" = "$1" ] && return 0; done; return 1; }

install_tools() {
    local missing=()
    command -v povray >/dev/null || missing+=(povray)
    command -v convert >/dev/null || missing+=(imagemagick)
    command -v rsvg-convert >/dev/null || missing+=(librsvg2-bin)
    command -v python3 >/dev/null || missing+=(python3)
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq "${missing[@]}"
}

# povray <scene> <out.png> <width> <height> [extra options...]; runs inside assets/scenes
povray_render() {
    local scene=$1 out=$2 w=$3 h=$4
    shift 4
    local start=$SECONDS
    (cd "$assets/scenes" && povray "+I$scene" "+O$out" "+W$w" "+H$h" -D -V +FN16 "+WT$threads" "$@" 2>"$out.log") || { tail -20 "$out.log" >&2; exit 1; }
    echo "  $(basename "$out"): $((SECONDS - start)) s"
}

# ------------------------------------------------------------------------------------------- amp
make_amp() {
    local w=3008 h=1248 aa=(+A0.08 +AM2 +R3)
    if [ $quick -eq 1 ]; then w=1504; h=624; aa=(+A0.3 +AM1); fi
    echo "amp picture (${w}x${h})"
    povray_render amp.pov "$work/amp_render.png" $w $h "${aa[@]}"
    povray_render amp.pov "$work/amp_emission.png" $w $h +A0.3 +AM1 Declare=GLOW=1

    # Photographic finish: a faint bloom around the brightest parts, a gentle vignette, fine grain.
    local small="$((w / 16))x$((h / 16))!" full="${w}x${h}!"
    convert "$work/amp_render.png" -depth 16 \
        \( +clone -level 45%,100% -resize "$small" -blur 0x1.2 -resize "$full" \) \
        -compose screen -composite \
        \( +clone -fill black -colorize 100 -fill white \
           -draw "ellipse $((w / 2)),$((h * 45 / 100)) $((w * 50 / 100)),$((h * 80 / 100)) 0,360" \
           -resize "$small" -blur 0x10 -resize "$full" +level 62%,100% \) \
        -compose multiply -composite \
        -seed 17 -attenuate 0.25 +noise Gaussian -depth 8 \
        -sampling-factor 4:2:0 -quality 90 "$images/amp_base.jpg"

    # Glow mask: the emission pass, with a tight bright core and wide soft halos.
    convert "$work/amp_emission.png" -colorspace gray -depth 16 \
        \( -clone 0 -blur 0x$((w / 600 + 1)) -level 0,70% \) \
        \( -clone 0 -resize "$small" -blur 0x2.5 -resize "$full" -level 0,40% \) \
        \( -clone 0 -resize "$small" -blur 0x8 -resize "$full" -level 0,55% \) \
        -delete 0 -background black -compose lighten -flatten -depth 8 -define png:color-type=0 -define png:exclude-chunks=date,time \
        "$images/amp_glow.png"
}

# The amp page's control points in picture pixels: picture = 0.8478 x (artwork x, artwork y - 190).
amp_check() {
    local src=$images/amp_base.jpg out=$work/amp_check.png
    python3 - "$src" "$out" "$work" <<'PY'
import subprocess, sys
src, out, work = sys.argv[1:4]
fx, fy = 3008 / 3548, 1248 / 1472
P = lambda ax, ay: (ax * fx, (ay - 190) * fy)
knobs = [1014.4, 1216.7, 1418.5, 1653.6, 1853.7, 2053.4, 2253.8, 2508.0]
points = [("knob", *P(x, 986), 54.3, 50, 68) for x in knobs]
points.append(("jack", *P(755, 972), 52.6, 8, 19))
points += [("lamp", *P(2711, y), 7.6, 7, 16) for y in (919, 975, 1031)]

def crop_gray(x0, y0, size):
    data = subprocess.run(["convert", src, "-crop", f"{size}x{size}+{x0}+{y0}", "+repage",
                           "-colorspace", "gray", "-depth", "8", "gray:-"], capture_output=True, check=True).stdout
    return size, size, data

# Locate each seat by fitting a circle (least squares) to the bright bevel ring around it.
print("control point        expected (px)       measured (px)       offset")
for name, cx, cy, r, rin, rout in points:
    size = 2 * rout + 8
    x0, y0 = int(cx) - size // 2, int(cy) - size // 2
    w, h, pix = crop_gray(x0, y0, size)
    ring = [(x, y, pix[y * w + x]) for y in range(h) for x in range(w)
            if rin <= ((x + x0 + 0.5 - cx) ** 2 + (y + y0 + 0.5 - cy) ** 2) ** 0.5 <= rout]
    values = sorted(v for _, _, v in ring)
    threshold = values[int(len(values) * 0.8)]
    pts = [(x + x0 + 0.5, y + y0 + 0.5) for x, y, v in ring if v >= threshold]
    # Kasa fit: x^2 + y^2 + D x + E y + F = 0
    sx = sum(p[0] for p in pts); sy = sum(p[1] for p in pts); n = len(pts)
    mx, my = sx / n, sy / n
    u = [(p[0] - mx, p[1] - my) for p in pts]
    suu = sum(a * a for a, b in u); svv = sum(b * b for a, b in u); suv = sum(a * b for a, b in u)
    suuu = sum(a ** 3 for a, b in u); svvv = sum(b ** 3 for a, b in u)
    suvv = sum(a * b * b for a, b in u); svuu = sum(b * a * a for a, b in u)
    det = suu * svv - suv * suv
    uc = (0.5 * (suuu + suvv) * svv - 0.5 * (svvv + svuu) * suv) / det
    vc = (0.5 * (svvv + svuu) * suu - 0.5 * (suuu + suvv) * suv) / det
    mxc, myc = mx + uc, my + vc
    print(f"{name:5} ({cx:7.1f}, {cy:6.1f})   ({mxc:7.1f}, {myc:6.1f})   {((mxc - cx) ** 2 + (myc - cy) ** 2) ** 0.5:5.1f}")

draw = []
for name, cx, cy, r, *_ in points:
    draw += ["-stroke", "#00ff66", "-strokewidth", "2", "-fill", "none",
             "-draw", f"circle {cx:.1f},{cy:.1f} {cx + r:.1f},{cy:.1f}",
             "-draw", f"line {cx - 10:.1f},{cy:.1f} {cx + 10:.1f},{cy:.1f}",
             "-draw", f"line {cx:.1f},{cy - 10:.1f} {cx:.1f},{cy + 10:.1f}"]
rects = [((610, 345), (2945, 1105), "#ffcc00"),   # head front (veil)
         ((560, 290), (2975, 1115), "#ff4040"),   # obstacle: head
         ((410, 1100), (3140, 1700), "#ff4040")]  # obstacle: cabinet
for a, b, colour in rects:
    (x1, y1), (x2, y2) = P(*a), P(*b)
    draw += ["-stroke", colour, "-strokewidth", "2", "-fill", "none", "-draw", f"rectangle {x1:.1f},{y1:.1f} {x2:.1f},{y2:.1f}"]
for ax, ay, g in [(1188, 687, 1), (1301, 680, .5), (1350, 680, .5), (1400, 676, 1), (2120, 676, 1),
                  (2168, 672, .5), (2215, 684, .5), (2370, 681, 1)]:
    x, y = P(ax, ay)
    draw += ["-stroke", "#40a0ff", "-strokewidth", "2", "-fill", "none",
             "-draw", f"ellipse {x:.1f},{y:.1f} {(22 * g + 8) * fx:.1f},{(60 * g + 12) * fx:.1f} 0,360"]
x, y = P(1765, 625)
draw += ["-stroke", "#40a0ff", "-draw", f"ellipse {x:.1f},{y:.1f} {420 * fx:.1f},{150 * fx:.1f} 0,360"]
for edge in (130, 3008 - 130):
    draw += ["-stroke", "#ff00ff", "-draw", f"line {edge},0 {edge},1248"]
subprocess.run(["convert", src, *draw, out], check=True)
subprocess.run(["convert", out, "-resize", "1504x", f"{work}/amp_check_small.png"], check=True)
print("check picture:", out)
PY
}

# ------------------------------------------------------------------------------------------- dial
make_dial() {
    echo "knob cap"
    povray_render dial.pov "$work/dial.png" 640 640 +A0.05 +AM2 +R3 +UA
    convert "$work/dial.png" -depth 8 -define png:exclude-chunks=date,time "PNG32:$images/dial.png"
}

# ----------------------------------------------------------------------------------------- panels
# Near-black mottled metal: coarse clouds and fine grain from seeded noise, a few faint scratches.
mottled_panel() { # <width> <height> <seed> <out.png>
    local w=$1 h=$2 seed=$3 out=$4
    convert -size "${w}x${h}" xc:gray50 -seed "$seed" -attenuate 1 +noise Gaussian -colorspace gray \
        -resize 4% -blur 0x2.2 -resize "${w}x${h}!" -auto-level "$work/clouds.png"
    convert -size "${w}x${h}" xc:gray50 -seed $((seed + 1)) -attenuate 1 +noise Gaussian -colorspace gray \
        -blur 0x0.7 -auto-level "$work/grain.png"
    python3 - "$w" "$h" "$seed" "$work/wear.svg" <<'PY'
import math, random, sys
w, h, seed, out = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rng = random.Random(seed)
lines = []
for _ in range(w * h // 9000):
    x, y = rng.uniform(0, w), rng.uniform(0, h)
    a = rng.gauss(0.2, 0.5)
    n = rng.uniform(8, 70)
    bright = rng.random() < 0.6
    lines.append(f'<line x1="{x:.1f}" y1="{y:.1f}" x2="{x + n * math.cos(a):.1f}" y2="{y + n * math.sin(a):.1f}" '
                 f'stroke="{"#fff" if bright else "#000"}" stroke-opacity="{rng.uniform(0.015, 0.05):.3f}" '
                 f'stroke-width="{rng.uniform(0.6, 1.4):.2f}" stroke-linecap="round"/>')
open(out, "w").write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}">' + "".join(lines) + "</svg>")
PY
    rsvg-convert "$work/wear.svg" -o "$work/wear.png"
    convert "$work/clouds.png" "$work/grain.png" -compose blend -define compose:args=78,22 -composite \
        +level 3.3%,7.2% -colorspace sRGB -type TrueColor \
        -channel R -evaluate multiply 1.05 -channel B -evaluate multiply 0.94 +channel \
        "$work/wear.png" -compose over -composite "$out"
}

make_panels() {
    echo "panel textures"
    mottled_panel 3008 1248 101 "$work/page_dark.png"
    convert "$work/page_dark.png" -sampling-factor 4:2:0 -quality 90 "$images/page_dark.jpg"
    mottled_panel 3200 1600 202 "$work/chrome_base.png"
    rsvg-convert "$assets/svg/chrome-overlay.svg" -o "$work/chrome_overlay.png"
    convert "$work/chrome_base.png" "$work/chrome_overlay.png" -compose over -composite \
        -sampling-factor 4:2:0 -quality 90 "$images/chrome.jpg"
}

# ------------------------------------------------------------------------------- icons and marks
make_icons() {
    echo "icons, logo and application icon"
    local name
    for name in icon_amp icon_studio icon_cab icon_eq logo; do
        rsvg-convert "$assets/svg/$name.svg" -o "$work/$name.png"
        convert "$work/$name.png" -depth 8 -define png:exclude-chunks=date,time "PNG32:$images/$name.png"
    done
    # Application icon: the mark in warm white with a soft glow on the dark tile.
    rsvg-convert "$assets/svg/app_icon_base.svg" -o "$work/app_tile.png"
    rsvg-convert -w 300 -h 300 "$assets/svg/logo.svg" -o "$work/app_mark.png"
    convert "$work/app_tile.png" \
        \( "$work/app_mark.png" -fill "#ffc890" -colorize 100 -channel A -evaluate multiply 0.7 +channel \
           -background none -gravity center -extent 512x512 -blur 0x14 \) -gravity center -compose over -composite \
        \( "$work/app_mark.png" -fill "#f6e8da" -colorize 100 \) -gravity center -geometry +0+6 -compose over -composite \
        -depth 8 -define png:exclude-chunks=date,time "PNG32:$images/app_icon.png"
}

install_tools
want amp && make_amp
want dial && make_dial
want panels && make_panels
want icons && make_icons
if [ $check -eq 1 ]; then amp_check; fi
echo "done"
