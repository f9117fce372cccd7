#!/usr/bin/env bash
# Walks the program's pages under Xvfb and keeps a screenshot of each.
#   ui_walk_test.sh walk <OstrelRAW> <screenshot folder>
#     front page with the fixture's jobs, navigation, job list, intro, manage
#     page, delete dialog, target selection, job settings and back; no QML
#     ReferenceError or TypeError in the log.
#   ui_walk_test.sh save <OstrelRAW> <screenshot folder>
#     the same with an expert setting changed in the job settings and the job
#     saved under a new name through the save dialog: the new job file holds both.
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"; }

mode=$1
program=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$program" ] || fail "no program at $program"
case "$mode" in walk|save) ;; *) fail "unknown mode $mode" ;; esac
need xvfb-run xvfb; need xauth xauth; need xdotool xdotool; need import imagemagick; need xmllint libxml2-utils

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0
rm -rf "$shots" && mkdir -p "$shots"

# Six jobs on one chart, "Repro Tungsten" disabled; a chart template with its picture.
root="$XDG_DATA_HOME/Korvelmark Jobs/Jobs OstrelRAW"
jobs="$root/Jobs"
targets="$root/Templates/Targets"
mkdir -p "$jobs" "$targets" "$XDG_CONFIG_HOME/Korvelmark"
convert -size 600x400 xc:'#1C1F27' \
    -fill '#735244' -draw 'rectangle 30,30 110,110' -fill '#C29682' -draw 'rectangle 125,30 205,110' \
    -fill '#627A9D' -draw 'rectangle 220,30 300,110' -fill '#576C43' -draw 'rectangle 315,30 395,110' \
    -fill '#8580B1' -draw 'rectangle 410,30 490,110' -fill '#67BDAA' -draw 'rectangle 505,30 585,110' \
    -fill '#D67E2C' -draw 'rectangle 30,125 110,205' -fill '#505BA6' -draw 'rectangle 125,125 205,205' \
    -fill '#C15A63' -draw 'rectangle 220,125 300,205' -fill '#5E3C6C' -draw 'rectangle 315,125 395,205' \
    -fill '#9DBC40' -draw 'rectangle 410,125 490,205' -fill '#E0A32E' -draw 'rectangle 505,125 585,205' \
    -fill '#F3F3F2' -draw 'rectangle 30,220 110,300' -fill '#C8C8C8' -draw 'rectangle 125,220 205,300' \
    -fill '#A0A0A0' -draw 'rectangle 220,220 300,300' -fill '#7A7A79' -draw 'rectangle 315,220 395,300' \
    -fill '#555555' -draw 'rectangle 410,220 490,300' -fill '#343434' -draw 'rectangle 505,220 585,300' \
    "$targets/ColorChecker.png" || fail "no chart picture"
description='<TargetInfo><TargetFullResFilePath>Targets/ColorChecker.png</TargetFullResFilePath><TargetVendor>X-Rite</TargetVendor></TargetInfo>
			<name>ColorChecker</name><patches>24</patches><rows>4</rows><columns>6</columns>'
printf '<?xml version="1.0" encoding="UTF-8"?>\n<targetdescription>\n%s\n</targetdescription>\n' "$description" \
    >"$targets/ColorChecker.xml"
for name in "Gallery Daylight" "Museum Archive" "Repro Tungsten" "Copy Stand" "Field Kit" "Night Lab"; do
    cat >"$jobs/$name.xml" <<JOB
<?xml version="1.0" encoding="UTF-8"?>
<Job>
	<Job_HumanReadable>$name</Job_HumanReadable>
	<Job_ID>$name</Job_ID>
	<Targets>
		<targetdescription>
			$description
		</targetdescription>
	</Targets>
</Job>
JOB
done
# The texts the driver checks are the English ones, whatever the desktop's language.
printf '[General]\nshowIntro=false\ndisabledJobsList=Repro Tungsten\nsortingJobsAuto=false\nlanguage=en\n' \
    >"$XDG_CONFIG_HOME/Korvelmark/OstrelRAW.conf"

cat >"$home/session.sh" <<'SESSION'
set -uo pipefail
OSTREL_QML_TEST_SCRIPT="$DRIVER" "$PROGRAM" >"$HOME/out.log" 2>&1 &
pid=$!
# The main window, not the splash that shows for its first seconds under the same name.
main_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^OstrelRAW$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
        [ "${WIDTH:-0}" -ge 1000 ] && { echo "$w"; return 0; }
    done
    return 1
}
wid=
for _ in $(seq 600); do wid=$(main_window) && break; sleep 0.2; done
[ -n "$wid" ] || { echo "no window"; kill "$pid"; exit 2; }
step=0
while kill -0 "$pid" 2>/dev/null; do
    line=$(grep -a "WALK STEP $step " "$HOME/out.log" | head -1)
    if [ -z "$line" ]; then
        grep -aq "WALK DONE" "$HOME/out.log" && break
        sleep 0.2
        continue
    fi
    name=${line##* }
    import -window root "$SHOTS/$(printf '%02d' "$step")-$name.png" || { echo "no screenshot of $name"; kill "$pid"; exit 4; }
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --window "$wid" F12
    step=$((step + 1))
done
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the program did not end"; kill -9 "$pid"; exit 5; fi
wait "$pid"
echo "program exit code $?"
SESSION
DRIVER="$here/ui/WalkDriver.qml" PROGRAM="$program" SHOTS="$shots" \
    timeout 800 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$home/session.sh" >"$home/session.log" 2>&1
rc=$?
cat "$home/session.log"
echo "--- program output (QML and walk lines)"
grep -a "qml\|qrc:\|WALK\|Error" "$home/out.log"
[ "$rc" -eq 0 ] || fail "session ended with $rc"
grep -aq "WALK DONE" "$home/out.log" || fail "the walk did not end"
grep -aq "program exit code 0" "$home/session.log" || fail "the program did not end with code 0"
! grep -a "WALK FAIL" "$home/out.log" || fail "the walk found faults"
! grep -aE "ReferenceError|TypeError|Binding loop|Unable to assign|Cannot assign" "$home/out.log" || fail "QML errors in the log"
count=$(ls "$shots"/*.png 2>/dev/null | wc -l)
[ "$count" -ge 10 ] || fail "only $count screenshots"
echo "screenshots in $shots: $count"

if [ "$mode" = save ]; then
    grep -aq "WALK SAVE AVAILABLE yes" "$home/out.log" || fail "the controller cannot save jobs yet"
    grep -aq "WALK SAVED" "$home/out.log" || fail "the save step did not run"
    file="$jobs/Studio Renamed.xml"
    [ -f "$file" ] || fail "no job file $file"
    xmllint --noout "$file" || fail "the job file is not well-formed"
    [ "$(xmllint --xpath 'string(/Job/Job_HumanReadable)' "$file")" = "Studio Renamed" ] || fail "the job file has another name"
    [ "$(xmllint --xpath 'string(//ExpertExposureOffset)' "$file")" = "1" ] || fail "the exposure offset is not saved"
    [ -f "$jobs/Gallery Daylight.xml" ] || fail "the original job file is gone"
    echo "saved: $file"
fi
