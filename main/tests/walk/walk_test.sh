#!/usr/bin/env bash
# The road of one profile through the window, under Xvfb:
#   walk_test.sh <OstrelRAW_walk> <ostrel_firstrun> <output folder>
# On a data folder made by the set-up tool (chart templates with the
# ColorChecker reference of argyll-ref), two jobs with one ColorChecker each
# are walked from the front page: a rendered raw shot is dropped on the job's
# card, the grid is found, profiling is started from the grid page, the
# progress page leads to quality control, whose patch card shows the mean
# delta E, and the PDF report is written. "Walk ICC" (Capture One output, with
# a linear film curve for the test camera) gives an ICC profile that LittleCMS
# opens; "Walk DCP" gives a DCP that exiftool reads. Before its shot, "Walk ICC"
# is given a TIFF, an empty and a text ".dng": each is said in a message whose OK
# leaves the front page as it was. No QML ReferenceError or
# TypeError may appear. Screenshots of every page stay in the output folder;
# the walk time from the drop to quality control is printed.
# OSTREL_WALK_SHOT_SIZE (WIDTHxHEIGHT) changes the size of the rendered shot.
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"; }

program=$1
firstrun=$2
out=$3
[ -x "$program" ] || fail "no program at $program"
[ -x "$firstrun" ] || fail "no set-up tool at $firstrun"
need xvfb-run xvfb; need xauth xauth; need import imagemagick; need exiftool libimage-exiftool-perl
need pdfinfo poppler-utils

rm -rf "$out" && mkdir -p "$out" || fail "cannot make $out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Qt keeps process-lifetime allocations; the sanitizer's leak report would change the exit code.
export ASAN_OPTIONS=detect_leaks=0
# The written report is revealed and opened: with no desktop files and no
# session bus, xdg-open ends in $BROWSER, which does nothing here.
mkdir -p "$home/no-applications"
export XDG_DATA_DIRS="$home/no-applications" BROWSER=true
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP

"$firstrun" >/dev/null || fail "the set-up tool failed"
jobs="$XDG_DATA_HOME/Korvelmark Jobs/Jobs OstrelRAW/Jobs"
[ -s "$jobs/Demo.xml" ] || fail "no Demo job from the set-up tool"
make_job() { # name, Capture One output (true/false)
    sed -e "s|<Job_HumanReadable>Demo<|<Job_HumanReadable>$1<|" -e "s|<Job_ID>Demo<|<Job_ID>$1<|" \
        -e "s|<Job_IsC1InsteadOfDCP>[a-z]*<|<Job_IsC1InsteadOfDCP>$2<|" "$jobs/Demo.xml" >"$jobs/$1.xml" \
        || fail "cannot write the job $1"
    grep -q "<Job_IsC1InsteadOfDCP>$2<" "$jobs/$1.xml" || fail "the job $1 has no output flag"
}
make_job "Walk ICC" true
make_job "Walk DCP" false
mkdir -p "$XDG_CONFIG_HOME/Korvelmark"
printf '[General]\nshowIntro=false\n' >"$XDG_CONFIG_HOME/Korvelmark/OstrelRAW.conf"

# walk <job> <output name> [VAR=value ...]: one program run walking that job.
walk() {
    local job=$1 name=$2
    shift 2
    local log="$out/$name.log"
    env "$@" OSTREL_WALK_JOB="$job" OSTREL_WALK_OUT="$out/$name" \
        timeout 800 xvfb-run -a -s "-screen 0 1280x900x24" "$program" -walk >"$log" 2>&1
    local rc=$?
    echo "--- walk of \"$job\""
    grep -a "^WALK" "$log"
    if [ "$rc" -ne 0 ] || ! grep -q "^WALK OK" "$log"; then
        echo "--- program output"; tail -n 80 "$log"
        fail "the walk of \"$job\" ended with code $rc"
    fi
    if grep -a -E "ReferenceError|TypeError" "$log"; then
        fail "QML errors in the walk of \"$job\""
    fi
    report=$(sed -n 's/^WALK REPORT //p' "$log")
    profile=$(sed -n 's/^WALK PROFILE //p' "$log")
    pages=$(pdfinfo "$report" 2>/dev/null | sed -n 's/^Pages: *//p')
    [ "${pages:-0}" -ge 1 ] || fail "the report '$report' is no PDF"
    grep -q "^WALK MEAN DELTA E [0-9]" "$log" || fail "no mean delta E on the quality page"
    for page in front-page loading place-the-grid progress success quality-control report-dialog; do
        ls "$out/$name/"*"-$page.png" >/dev/null 2>&1 || fail "no screenshot of the page $page"
    done
}

walk "Walk ICC" icc OSTREL_WALK_FILM_CURVE="Ostrel TestCam 1" OSTREL_WALK_SIDE_TRIPS=1
case "$profile" in *.icc) ;; *) fail "the Capture One job gave '$profile', no ICC profile" ;; esac
grep -q "^WALK: LittleCMS opened the profile" "$out/icc.log" || fail "LittleCMS did not open $profile"
for page in select-targets reference-dialog targets-overview film-curve-missing film-curve-extraction refused-not-a-raw-shot \
    refused-empty-shot refused-notes; do
    ls "$out/icc/"*"-$page.png" >/dev/null 2>&1 || fail "no screenshot of the page $page"
done

walk "Walk DCP" dcp
case "$profile" in *.dcp) ;; *) fail "the DCP job gave '$profile', no DCP" ;; esac
model=$(exiftool -s -s -s -UniqueCameraModel "$profile")
[ -n "$model" ] || fail "exiftool reads no camera model in $profile: $(exiftool "$profile" 2>&1 | head -5)"
echo "exiftool: the DCP is for \"$model\", profile name \"$(exiftool -s -s -s -ProfileName "$profile")\""

grep -h "^WALK TIME" "$out/icc.log" "$out/dcp.log"
echo "screenshots: $out/icc, $out/dcp"
