#!/usr/bin/env bash
# Starts the program as a user would and checks how it ends.
#   start_test.sh window <OstrelRAW> <screenshot.png>
#     under Xvfb: the window appears and stays up, a screenshot is saved, the
#     window left alone uses less than 2 % of a core over 10 s, the quit
#     shortcut of the window's menu ends the program with code 0. The program
#     prints no trace by default; a second start with QT_LOGGING_RULES prints it.
#   start_test.sh broken-qml <program with a broken main.qml>
#     the program ends at once with a message and a non-zero code.
#   start_test.sh hostile <OstrelRAW>
#     with a job, set, template and film curve nested 30 000 to 60 000 deep, a
#     template cut short, the settings file and the cached standard profiles
#     FIFOs, the program starts to its first frame and ends with code 0; the
#     hostile files are named in the log and kept byte for byte, the FIFOs are
#     set aside (the cached sRGB profile's when the shot view first needs it,
#     after which it is made anew). Of the temporary profile files in the profile folder only the
#     one older than a minute whose writer is gone is removed.
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"; }

mode=$1
program=$2
[ -x "$program" ] || fail "no program at $program"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Qt keeps process-lifetime allocations; the sanitizer's leak report would change the exit code.
export ASAN_OPTIONS=detect_leaks=0

# A job file of that name with one ColorChecker 24.
job_xml() {
    cat <<JOB
<?xml version="1.0" encoding="UTF-8"?>
<Job>
	<Job_HumanReadable>$1</Job_HumanReadable>
	<Job_ID>$1</Job_ID>
	<Targets>
		<targetdescription>
			<TargetInfo><TargetVendor>X-Rite</TargetVendor></TargetInfo>
			<name>ColorChecker</name><patches>24</patches><rows>4</rows><columns>6</columns>
		</targetdescription>
	</Targets>
</Job>
JOB
}

case "$mode" in
broken-qml)
    QT_QPA_PLATFORM=offscreen timeout 60 "$program" -useLastJob >"$home/out.log" 2>&1
    rc=$?
    cat "$home/out.log"
    [ "$rc" -ne 124 ] || fail "the program did not end"
    [ "$rc" -ne 0 ] || fail "a broken main.qml ended with code 0"
    grep -q "could not be loaded" "$home/out.log" || fail "no message about the main QML file"
    echo "ended with code $rc"
    ;;
hostile)
    data="$XDG_DATA_HOME/Korvelmark Jobs/Jobs OstrelRAW"
    mkdir -p "$data/Jobs" "$data/Templates/Targets" "$data/Templates/Sets" "$data/Templates/Film Curves" \
        "$XDG_CONFIG_HOME/Korvelmark" "$home/kept"
    # n elements nested in one another, each with text when a second argument is given.
    nest() { local open='<x>' && [ -n "${2:-}" ] && open='<x>t'; printf "$open%.0s" $(seq "$1"); printf '</x>%.0s' $(seq "$1"); }
    { printf '<?xml version="1.0" encoding="UTF-8"?>\n<Job><Job_HumanReadable>Deep</Job_HumanReadable><Job_ID>Deep</Job_ID><JobInfo>'
      nest 50000; printf '</JobInfo></Job>\n'; } >"$data/Jobs/Deep.xml"
    job_xml Studio >"$data/Jobs/Studio.xml"
    { printf '<target><name>Deep</name>'; nest 30000; printf '</target>\n'; } >"$data/Templates/Targets/Deep.xml"
    head -c 300 "$data/Jobs/Studio.xml" >"$data/Templates/Targets/Cut.xml"
    { printf '<Set><ExpertSettings>'; nest 60000; printf '</ExpertSettings></Set>\n'; } >"$data/Templates/Sets/Deep.xml"
    { printf '<kvlr_ColorCurve><curveType>n</curveType>'; nest 60000 text; printf '</kvlr_ColorCurve>\n'; } \
        >"$data/Templates/Film Curves/Deep.xml"
    cp -a "$data" "$home/kept/" || fail "cannot copy the data folder"
    mkfifo "$XDG_CONFIG_HOME/Korvelmark/OstrelRAW.conf" || fail "cannot make a FIFO"
    icc="$XDG_CACHE_HOME/OstrelRAW/icc"
    mkdir -p "$icc"
    for name in "sRGB Profile" AdobeRGB1998 "Generic RGB Profile" "Generic Lab Profile" "Generic XYZ Profile"; do
        mkfifo "$icc/$name.icc" || fail "cannot make a FIFO"
    done
    # Temporary files of profile writers: one gone long ago, one gone a moment
    # ago (another copy may still write it), one whose writer (this script) runs.
    dcp="$XDG_DATA_HOME/OstrelRAW/CameraProfiles"
    mkdir -p "$dcp"
    sh -c 'exit 0' & gone=$!
    wait "$gone"
    echo x >"$dcp/Old.dcp.tmp$gone.0" && touch -d '2 hours ago' "$dcp/Old.dcp.tmp$gone.0"
    echo x >"$dcp/Recent.dcp.tmp$gone.1" && touch -d '10 seconds ago' "$dcp/Recent.dcp.tmp$gone.1"
    echo x >"$dcp/Live.dcp.tmp$$.0" && touch -d '2 hours ago' "$dcp/Live.dcp.tmp$$.0"

    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software OSTREL_STARTUP_PROBE=1 timeout 120 "$program" \
        >"$home/out.log" 2>&1
    rc=$?
    grep -v '^qt\.\|^QML' "$home/out.log" | tail -n 40
    [ "$rc" -ne 124 ] || fail "the program did not start within 120 s"
    [ "$rc" -eq 0 ] || fail "the program ended with code $rc"
    grep -q "first frame after" "$home/out.log" || fail "no first frame"
    grep -q "JOB FILE NOT READ, left out: Deep.xml" "$home/out.log" || fail "the deep job is not named"
    for file in Jobs/Deep.xml Templates/Targets/Deep.xml Templates/Targets/Cut.xml Templates/Sets/Deep.xml \
        "Templates/Film Curves/Deep.xml"; do
        cmp -s "$home/kept/Jobs OstrelRAW/$file" "$data/$file" || fail "$file was changed"
    done
    [ -p "$XDG_CONFIG_HOME/Korvelmark/OstrelRAW.conf.set-aside" ] || fail "the settings FIFO was not set aside"
    [ ! -e "$dcp/Old.dcp.tmp$gone.0" ] || fail "an old temporary profile file of a gone writer was kept"
    [ -e "$dcp/Recent.dcp.tmp$gone.1" ] || fail "a temporary profile file of the last minute was removed"
    [ -e "$dcp/Live.dcp.tmp$$.0" ] || fail "a temporary profile file of a running writer was removed"
    # The shot view reads the cached sRGB profile once the window is up: the
    # FIFO there is set aside and the profile made anew, never waited on.
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$program" >"$home/out2.log" 2>&1 &
    pid=$!
    for _ in $(seq 1200); do
        [ -f "$icc/sRGB Profile.icc" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    made=no
    [ -f "$icc/sRGB Profile.icc" ] && [ -p "$icc/sRGB Profile.icc.set-aside" ] && made=yes
    kill "$pid" 2>/dev/null
    wait "$pid"
    [ "$made" = yes ] || { tail -n 20 "$home/out2.log"; fail "the cached sRGB profile FIFO was not set aside and made anew"; }
    echo "started with hostile files present"
    ;;
window)
    shot=$3
    need xvfb-run xvfb; need xauth xauth; need xdotool xdotool; need import imagemagick
    # Three jobs, one of them disabled; the intro was turned off before.
    jobs="$XDG_DATA_HOME/Korvelmark Jobs/Jobs OstrelRAW/Jobs"
    mkdir -p "$jobs" "$XDG_CONFIG_HOME/Korvelmark"
    for name in "Studio Daylight" "Museum Archive" "Repro Tungsten"; do
        job_xml "$name" >"$jobs/$name.xml"
    done
    printf '[General]\nshowIntro=false\ndisabledJobsList=Repro Tungsten\n' >"$XDG_CONFIG_HOME/Korvelmark/OstrelRAW.conf"

    cat "$(dirname "$0")/main_windows.sh" - >"$home/session.sh" <<'SESSION'
set -uo pipefail
"$PROGRAM" >"$HOME/out.log" 2>&1 &
pid=$!
main_windows 240 >/dev/null || { echo "no window"; kill "$pid"; exit 2; }
# The splash closes itself after 4 s (later on a busy machine); the program
# must still run afterwards, with its main window as the one visible window.
sleep 5
for _ in $(seq 120); do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended by itself"; exit 3; }
    wid=$(main_windows)
    [ "$(echo "$wid" | wc -w)" -eq 1 ] && break
    sleep 0.5
done
[ "$(echo "$wid" | wc -w)" -eq 1 ] || { echo "windows: $wid"; kill "$pid"; exit 2; }
import -window root "$SHOT" || { echo "no screenshot"; kill "$pid"; exit 4; }
# Left alone, the window soon draws nothing more: CPU time (user + system,
# in clock ticks) over 10 s, once the waves of the shown target pictures are
# over (the quietest of up to twelve such spans on a loaded machine).
sleep 10
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
used=
for _ in $(seq 12); do
    before=$(ticks)
    sleep 10
    span=$(( $(ticks) - before ))
    echo "CPU over 10 s: $span ticks"
    [ -z "$used" ] || [ "$span" -lt "$used" ] && used=$span
    [ "$used" -lt $(( 10 * $(getconf CLK_TCK) / 50 )) ] && break
done
echo "idle CPU: $used ticks of $(( 10 * $(getconf CLK_TCK) )) in 10 s"
xdotool windowfocus --sync "$wid"
xdotool key ctrl+q
# A sanitizer build on a busy machine may take its time to close.
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the quit action did not end the program"; kill -9 "$pid"; exit 5; fi
wait "$pid"
echo "program exit code $?"
SESSION
    PROGRAM="$program" SHOT="$shot" timeout 500 xvfb-run -a -s "-screen 0 1280x900x24" bash "$home/session.sh" \
        >"$home/session.log" 2>&1
    rc=$?
    cat "$home/session.log"
    echo "--- program output"; cat "$home/out.log" 2>/dev/null
    [ "$rc" -eq 0 ] || fail "session ended with $rc"
    grep -q "program exit code 0" "$home/session.log" || fail "the program did not end with code 0"
    [ -s "$shot" ] || fail "no screenshot"
    used=$(sed -n 's/^idle CPU: \([0-9]*\) ticks.*/\1/p' "$home/session.log")
    # Below 2 % of one core.
    [ -n "$used" ] && [ "$used" -lt $(( 10 * $(getconf CLK_TCK) / 50 )) ] || fail "the idle window keeps a core busy (${used:-?} ticks in 10 s)"
    # The window fills most of the screen with more than one colour.
    deviation=$(convert "$shot" -format '%[fx:standard_deviation]' info:)
    awk -v d="$deviation" 'BEGIN { exit !(d > 0.02) }' || fail "the screenshot looks blank ($deviation)"
    echo "screenshot: $shot"
    # The trace of the program and of its pages: off by default, on by the rule.
    trace='uses Qt version|checkAndReadTagToText|makeAllTargetsUIXMLString|qml: setting title to'
    ! grep -a -E "$trace" "$home/out.log" || fail "the program prints its trace by default"
    QT_LOGGING_RULES="ostrel.trace.debug=true;qml.debug=true;js.debug=true" timeout 60 \
        xvfb-run -a -s "-screen 0 1280x900x24" bash -c \
        '"$0" >"$HOME/trace.log" 2>&1 & pid=$!; for _ in $(seq 300); do grep -aq "makeAllTargetsUIXMLString end" "$HOME/trace.log" && break; sleep 0.1; done; kill "$pid"; wait "$pid"' \
        "$program"
    for line in "uses Qt version" "checkAndReadTagToText" "makeAllTargetsUIXMLString end"; do
        grep -aq "$line" "$home/trace.log" || fail "no \"$line\" with the trace turned on"
    done
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
