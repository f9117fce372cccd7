#!/usr/bin/env bash
# The road of one shot from the command line, under Xvfb:
#   chart_image_test.sh <OstrelRAW> <ostrel_firstrun> <screenshot.png>
# A data folder made by the set-up tool (chart templates, the Demo job and a
# rendered raw shot of the ColorChecker) gets a second job, "Studio Daylight";
# the program started with -jobName "Studio Daylight" -chartImage <shot> must
# make that job current, find the chart with a quick-profile score below 10,
# place the patch grid and write its grid file, and show the grid on screen.
# Started again with a mistyped -jobName, the program loads no shot and says in
# the window and in its log that no job has that name (screenshot beside the
# first, "-mistyped" added to its name).
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"; }

program=$1
firstrun=$2
shot=$3
[ -x "$program" ] || fail "no program at $program"
[ -x "$firstrun" ] || fail "no set-up tool at $firstrun"
need xvfb-run xvfb; need xauth xauth; need xdotool xdotool; need import imagemagick

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0
# The job made current is read from the program's trace.
export QT_LOGGING_RULES="ostrel.trace.debug=true"

chart=$("$firstrun") || fail "the set-up tool failed"
[ -s "$chart" ] || fail "no demo shot at '$chart'"
jobs="$XDG_DATA_HOME/Korvelmark Jobs/Jobs OstrelRAW/Jobs"
sed -e 's|<Job_HumanReadable>Demo<|<Job_HumanReadable>Studio Daylight<|' -e 's|<Job_ID>Demo<|<Job_ID>Studio Daylight<|' \
    "$jobs/Demo.xml" >"$jobs/Studio Daylight.xml" || fail "cannot write the second job"
mkdir -p "$XDG_CONFIG_HOME/Korvelmark"
# The messages read below are the English ones, whatever the desktop's language.
printf '[General]\nshowIntro=false\nlanguage=en\n' >"$XDG_CONFIG_HOME/Korvelmark/OstrelRAW.conf"

cat "$(dirname "$0")/main_windows.sh" - >"$home/session.sh" <<'SESSION'
set -uo pipefail
# grid_drawn <screenshot>: the grid's corner handles (#35DB90) are on screen,
# spread over a chart.
grid_drawn() {
    local n box bw bh
    n=$(convert "$1" -fill black +opaque "#35DB90" -fill white -opaque "#35DB90" -format '%[fx:mean*w*h]' info:)
    awk -v n="$n" 'BEGIN { exit !(n >= 120) }' || return 1
    box=$(convert "$1" -fill black +opaque "#35DB90" -fill white -opaque "#35DB90" -trim -format '%w %h' info:)
    read -r bw bh <<<"$box"
    [ "$bw" -gt 200 ] && [ "$bh" -gt 120 ]
}
"$PROGRAM" -jobName "$JOB" -chartImage "$CHART" >"$HOME/out.log" 2>&1 &
pid=$!
main_windows 240 >/dev/null || { echo "no window"; kill "$pid"; exit 2; }
for _ in $(seq 1200); do
    grep -q "chart orientation:\|chart not found\|SHOT REFUSED" "$HOME/out.log" && break
    kill -0 "$pid" 2>/dev/null || { echo "the program ended by itself"; exit 3; }
    sleep 0.2
done
if [ -n "${WANT_GRID:-}" ]; then
    # Screens taken until the grid is drawn (the splash closes 4 s after it shows,
    # later on a busy machine).
    for _ in $(seq 240); do
        import -window root "$SHOT" || { echo "no screenshot"; kill "$pid"; exit 4; }
        grid_drawn "$SHOT" && break
        sleep 0.5
    done
else
    # The splash closes after 4 s.
    sleep 5
    import -window root "$SHOT" || { echo "no screenshot"; kill "$pid"; exit 4; }
fi
wid=$(main_windows | head -1)
xdotool windowfocus --sync "$wid"
xdotool key ctrl+q
for _ in $(seq 1200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the quit action did not end the program"; kill -9 "$pid"; exit 5; fi
wait "$pid"
echo "program exit code $?"
SESSION
# session <job name> <screenshot>: the program started on the shot with that
# job name, under Xvfb; its output goes to $log.
log="$home/out.log"
session() {
    PROGRAM="$program" CHART="$chart" SHOT="$2" JOB="$1" WANT_GRID="${3:-}" timeout 500 \
        xvfb-run -a -s "-screen 0 1280x900x24" bash "$home/session.sh" >"$home/session.log" 2>&1
    local rc=$?
    cat "$home/session.log"
    return "$rc"
}
session "Studio Daylight" "$shot" grid
rc=$?
echo "--- program output (shot road)"
grep -a -E "SETCURRENTJOB|dropShot|chart orientation|chart not found|setJobByName" "$log"
[ "$rc" -eq 0 ] || fail "session ended with $rc"
grep -q "program exit code 0" "$home/session.log" || fail "the program did not end with code 0"

grep -q 'SETCURRENTJOB origin(dropped) is:Studio Daylight' "$log" || fail "the named job was not made current"
grep -q 'setJobByName: "Studio Daylight"' "$log" || fail "the workbench did not bind the named job"
line=$(grep -a "chart orientation:" "$log" | head -1)
[ -n "$line" ] || fail "the chart was not found"
score=$(echo "$line" | sed -n 's/.*mean delta E \([0-9.]*\).*/\1/p')
awk -v s="$score" 'BEGIN { exit !(s >= 0 && s < 10) }' || fail "quick-profile score '$score' is not below 10"
# The shot's grid file: its base name, "-", a hash of its path (8 hex digits).
hex="[0-9a-f]"
grids=("$XDG_RUNTIME_DIR/tmpostrel/$(basename "${chart%.*}")"-$hex$hex$hex$hex$hex$hex$hex$hex.rst)
grid="${grids[0]}"
[ -s "$grid" ] || fail "no grid file at $grid"

# The grid's four corner handles are on screen, spread over the chart.
[ -s "$shot" ] || fail "no screenshot"
handles=$(convert "$shot" -fill black +opaque "#35DB90" -fill white -opaque "#35DB90" -format '%[fx:mean*w*h]' info:)
awk -v n="$handles" 'BEGIN { exit !(n >= 120) }' || fail "the grid handles are not on screen ($handles pixels)"
box=$(convert "$shot" -fill black +opaque "#35DB90" -fill white -opaque "#35DB90" -trim -format '%w %h' info:)
read -r bw bh <<<"$box"
[ "$bw" -gt 200 ] && [ "$bh" -gt 120 ] || fail "the grid handles are not spread over a chart ($box)"
echo "chart found: $line"
echo "grid file: $grid"
echo "screenshot: $shot"

# A job name that no job has: nothing is loaded, the window and the log say why.
mistyped="${shot%.png}-mistyped.png"
session "Studio Daylite" "$mistyped"
rc=$?
grep -a "SHOT REFUSED" "$log"
[ "$rc" -eq 0 ] || fail "the session with a mistyped job name ended with $rc"
grep -q "program exit code 0" "$home/session.log" || fail "the program did not end with code 0"
grep -q 'SHOT REFUSED: No Such Job : No job is named "Studio Daylite"' "$log" || fail "no word on the mistyped job name"
! grep -q "chart orientation:" "$log" || fail "a shot was loaded for a job name that no job has"
[ -s "$mistyped" ] || fail "no screenshot"
echo "mistyped job name: $(grep -a "SHOT REFUSED" "$log")"
echo "screenshot: $mistyped"
