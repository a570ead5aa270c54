#!/usr/bin/env bash
# For people, outside ctest: writes the workbook of a generated practice's last 30 days with
# daybrook-report and saves a screenshot of each of its two sheets in LibreOffice Calc under
# Xvfb (the README's pictures). Needs libreoffice-calc, xdotool and python3-pil besides the
# build's packages.
# Usage: tests/report/workbook_shots.sh [BIN] [OUTDIR]   (default: build/release/bin, doc)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$source_dir/build/release/bin}" && pwd)"
out="$(realpath -m "${2:-$source_dir/doc}")"
for tool in localc xdotool xvfb-run; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
/usr/bin/python3 -c 'from PIL import ImageGrab' 2>/dev/null || { echo "python3-pil is missing" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out"

export CORVANE_HOME="$home/suite" CORVANE_TODAY=2024-03-30
mkdir -p "$CORVANE_HOME"
printf '[SIGNON]\nHashCost=min\n' >"$CORVANE_HOME/CORVANE.INI"
"$bin/daybrook-db" generate "$CORVANE_HOME/data" --seed 3 --log-records 1200 --days 30 \
    --patients 200 --start 2024-03-01 >/dev/null
printf 'shots\n' | "$bin/daybrook-db" users add shots --right 171 >/dev/null
workbook="$home/production.xlsx"
printf 'shots\n' | "$bin/daybrook-report" --user shots --kind all --range last-30-days \
    --out "$workbook" >/dev/null

# A profile of its own, without the first start's tip, so that nothing covers the sheet.
profile="$home/lo"
mkdir -p "$profile/user"
cat >"$profile/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.0</value></prop></item>
</oor:items>
XCU

cat >"$home/shoot.sh" <<'SHOOT'
#!/usr/bin/env bash
set -euo pipefail
workbook=$1 out=$2 profile=$3
localc --norestore --nologo "-env:UserInstallation=file://$profile" "$workbook" &
calc=$!
window=$(xdotool search --sync --name "production.xlsx")
# No window manager under Xvfb: the window is placed and given the keyboard by hand.
xdotool windowmove "$window" 0 0 windowsize "$window" 100% 100% windowfocus "$window"
grab() { sleep 3; /usr/bin/python3 -c 'import sys; from PIL import ImageGrab; ImageGrab.grab().save(sys.argv[1])' "$1"; }
grab "$out/workbook-report.png"
xdotool key ctrl+Next
grab "$out/workbook-totals.png"
kill "$calc"
wait "$calc" || true
SHOOT
chmod +x "$home/shoot.sh"
HOME="$home" xvfb-run -a -s "-screen 0 1920x900x24" "$home/shoot.sh" "$workbook" "$out" "$profile"
echo "Screenshots: $out/workbook-report.png $out/workbook-totals.png"
