#!/usr/bin/env bash
# The road of one profile through the window, under Xvfb:
#   walk_test.sh <OstrelRAW_walk> <ostrel_firstrun> <output folder> [profile|jobs|de]
# On a data folder made by the set-up tool (chart templates with the
# ColorChecker reference of argyll-ref), two jobs with one ColorChecker each
# are walked from the front page: a rendered raw shot is dropped on the job's
# card, the grid is found, profiling is started from the grid page, the
# progress page leads to quality control, whose patch card shows the mean
# delta E, and the PDF report is written (named without ".pdf" in the home
# folder, whose name has a dot; the second walk replaces the first's report
# after the question). "Museum Repro" (Capture One output, with
# a linear film curve for the test camera) gives an ICC profile that LittleCMS
# opens; "Portrait Studio" gives a DCP that exiftool reads. No QML ReferenceError or
# TypeError may appear. Before its shot, "Museum Repro" is given a TIFF, an empty and
# a text ".dng": each is said in a message whose OK leaves the front page as it
# was. On the way the ICC walk builds a job with NEW while the
# window is resized (the job edited stays the new one) and asks for the report
# in a read-only folder first (refused; OK keeps quality control); the DCP walk
# ends on the front page, where the job just used leads the dots and a dot
# makes its own job current. The ICC walk opens the job's target selection
# from its tile's edit button and the targets overview from there, and its
# shot is dropped once before the film curve exists: the film-curve-missing
# page, its OK to the extraction page, and BACK. Screenshots of every page
# stay in the output folder; the walk time from the drop to quality control
# is printed.
# OSTREL_WALK_SHOT_SIZE (WIDTHxHEIGHT) changes the size of the rendered shot.
# With "jobs": two runs of a job with a named set and a temporary expert
# change whose START answers "job exists" with RENAME and with OVERWRITE, each
# ending in quality control of the saved job; then the job manager walked
# from its toolbar entry (NEW, a target, SAVE JOB under a refused and a new
# name, the new job on the front page, a refused duplicate, a duplicate under a
# new name whose tile and card show, BACK), where the manage page left alone after the save and after the
# duplicate uses less than 1 % of a core (the quietest of five spans of 10 s).
# With "de": the ICC walk with its film-curve pages in a German window, whose
# page titles are German and which draws no English word of a list on the
# expert step, in quality control, in the report dialog and in the About box;
# its screenshots are those of the German manual.
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"; }

program=$1
firstrun=$2
out=$3
set=${4:-profile}
[ -x "$program" ] || fail "no program at $program"
[ -x "$firstrun" ] || fail "no set-up tool at $firstrun"
need xvfb-run xvfb; need xauth xauth; need import imagemagick; need exiftool libimage-exiftool-perl
need pdfinfo poppler-utils

rm -rf "$out" && mkdir -p "$out" || fail "cannot make $out"
# The home folder's name has a dot, as many do: the report is named there
# without its extension.
home=$(mktemp -d "${TMPDIR:-/tmp}/ostrel.walk-XXXXXX")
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
make_job() { # name, Capture One output (true/false), expert set name
    sed -e "s|<Job_HumanReadable>Demo<|<Job_HumanReadable>$1<|" -e "s|<Job_ID>Demo<|<Job_ID>$1<|" \
        -e "s|<Job_IsC1InsteadOfDCP>[a-z]*<|<Job_IsC1InsteadOfDCP>$2<|" \
        -e "s|<Job_ExpertSetName>[^<]*<|<Job_ExpertSetName>${3:-}<|" "$jobs/Demo.xml" >"$jobs/$1.xml" \
        || fail "cannot write the job $1"
    grep -q "<Job_IsC1InsteadOfDCP>$2<" "$jobs/$1.xml" || fail "the job $1 has no output flag"
    grep -q "<Job_ExpertSetName>${3:-}<" "$jobs/$1.xml" || fail "the job $1 has no set name"
}
if [ "$set" = jobs ]; then
    make_job "Walk Rename" false "Studio Set"
    make_job "Walk Overwrite" false "Studio Set"
else
    make_job "Museum Repro" true
    make_job "Portrait Studio" false
fi
mkdir -p "$XDG_CONFIG_HOME/Korvelmark"
# The messages read below are the English ones, whatever the desktop's
# language; the German walk reads page titles only.
language=en
[ "$set" = de ] && language=de
printf '[General]\nshowIntro=false\nlanguage=%s\n' "$language" >"$XDG_CONFIG_HOME/Korvelmark/OstrelRAW.conf"

# run_walk <job> <output name> [VAR=value ...]: one program run walking that job, ended by WALK OK;
# walk_limit=<seconds> before it shortens the run's time limit.
run_walk() {
    local job=$1 name=$2
    shift 2
    local log="$out/$name.log"
    env "$@" OSTREL_WALK_JOB="$job" OSTREL_WALK_OUT="$out/$name" \
        timeout "${walk_limit:-800}" xvfb-run -a -s "-screen 0 1280x900x24" "$program" -walk >"$log" 2>&1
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
}

# walk <job> <output name> [VAR=value ...]: the road to quality control and the report.
walk() {
    local job=$1 name=$2
    local log="$out/$name.log"
    run_walk "$@"
    report=$(sed -n 's/^WALK REPORT //p' "$log")
    profile=$(sed -n 's/^WALK PROFILE //p' "$log")
    pages=$(pdfinfo "$report" 2>/dev/null | sed -n 's/^Pages: *//p')
    [ "${pages:-0}" -ge 1 ] || fail "the report '$report' is no PDF"
    cp "$report" "$out/$name/" || fail "cannot keep the report '$report'"
    grep -q "^WALK MEAN DELTA E [0-9]" "$log" || fail "no mean delta E on the quality page"
    for page in front-page loading place-the-grid progress success quality-control report-dialog; do
        ls "$out/$name/"*"-$page.png" >/dev/null 2>&1 || fail "no screenshot of the page $page"
    done
}

if [ "$set" = jobs ]; then
    walk "Walk Rename" rename OSTREL_WALK_SAVE_AS="RENAME:Walk Renamed" OSTREL_WALK_SHOT_SIZE=1800x1200
    grep -q "^WALK: quality control of the job \"Walk Renamed\" after RENAME" "$out/rename.log" \
        || fail "RENAME did not lead to quality control of the renamed job"
    grep -q "<Job_HumanReadable>Walk Renamed<" "$jobs/Walk Renamed.xml" || fail "no job file of the renamed job"
    grep -q "<Job_ExpertSetName>Studio Set<" "$jobs/Walk Rename.xml" || fail "RENAME changed the job it started from"
    walk "Walk Overwrite" overwrite OSTREL_WALK_SAVE_AS=OVERWRITE OSTREL_WALK_SHOT_SIZE=1800x1200
    grep -q "^WALK: quality control of the job \"Walk Overwrite\" after OVERWRITE" "$out/overwrite.log" \
        || fail "OVERWRITE did not lead to quality control of the job"

    # The job manager after them, from the front page of the Demo job: the new
    # job it makes is not in their way.
    walk_limit=300 run_walk Demo jobs OSTREL_WALK_MODE=jobs
    [ -s "$jobs/Walk New Job.xml" ] || fail "no job file of the new job"
    [ ! -e "$jobs/Walk.Job.xml" ] || fail "a refused name was saved"
    [ -s "$jobs/Demo.xml" ] || fail "the Demo job is gone"
    [ -s "$jobs/Walk Copy.xml" ] || fail "no job file of the duplicate"
    for page in manage-after-save manage-after-duplicate; do
        grep -q "^WALK IDLE $page: " "$out/jobs.log" || fail "the $page page was not left alone"
    done
    grep -h "^WALK IDLE" "$out/jobs.log"

    echo "screenshots: $out/jobs, $out/rename, $out/overwrite"
    exit 0
fi

if [ "$set" = de ]; then
    # English words a German window once drew: none may be drawn on the front
    # page, the grid page, the film-curve extraction page, the expert step, in
    # quality control, in the report dialog or in the About box.
    english="All rights reserved|PDF Report File Name|Documents|Photography|Art Repro|Grayscale|Linear Response"
    # and numbers with a decimal point, names and quotes left in English.
    english="$english|New Job|, build |0.5|1.5|.8%|Server Konfiguration|DELETE JOB|\"Demo\"|Don´t|Don't|DRAG & DROP"
    walk "Museum Repro" de OSTREL_WALK_FILM_CURVE="Ostrel TestCam 1" OSTREL_WALK_FILM_CURVE_PAGES=1 \
        OSTREL_WALK_NO_ENGLISH="$english"
    for place in "the front page" "the grid page" "the extraction page" "the expert step" "quality control" \
        "the report dialog" "the About box"; do
        grep -q "^WALK: no English word among the [0-9]* texts drawn on $place\$" "$out/de.log" \
            || fail "the drawn texts of $place were not checked for English"
    done
    # title <screenshot> <German title>: the page was shown under that title.
    title() {
        grep -q -x -F "WALK PAGE $1: $2" "$out/de.log" \
            || fail "the page $1 is titled \"$(sed -n "s/^WALK PAGE $1: //p" "$out/de.log" | head -n 1)\", not \"$2\""
    }
    title film-curve-missing "Filmkurve fehlt"
    title film-curve-extraction "Filmkurve auslesen"
    title place-the-grid "Raster platzieren"
    title progress "Profil wird erstellt..."
    title quality-control "Qualitätskontrolle"
    for page in film-curve-missing film-curve-extraction; do
        ls "$out/de/"*"-$page.png" >/dev/null 2>&1 || fail "no screenshot of the page $page"
    done
    echo "screenshots: $out/de"
    exit 0
fi

walk "Museum Repro" icc OSTREL_WALK_FILM_CURVE="Ostrel TestCam 1" OSTREL_WALK_FILM_CURVE_PAGES=1 OSTREL_WALK_SIDE_TRIPS=1
case "$profile" in *.icc) ;; *) fail "the Capture One job gave '$profile', no ICC profile" ;; esac
grep -q "^WALK: LittleCMS opened the profile" "$out/icc.log" || fail "LittleCMS did not open $profile"
for page in select-targets reference-dialog targets-overview film-curve-missing film-curve-extraction \
    refused-not-a-raw-shot refused-empty-shot refused-notes resized-while-editing save-new-job report-not-written; do
    ls "$out/icc/"*"-$page.png" >/dev/null 2>&1 || fail "no screenshot of the page $page"
done

# The second walk names its report as the first did: it is asked before replacing it.
# Its shot is turned upside down on the grid page by two clicks: the grid and every
# patch's reference turn with the shot, and the profile is as good as upright. After
# the slider was moved on its quality page, BACK and a second run open that page as
# the first run did.
walk "Portrait Studio" dcp OSTREL_WALK_FRONT_AFTER=1 OSTREL_WALK_TURNS="rotateCWButton rotateCWButton" OSTREL_WALK_AGAIN=1
grep -q "^WALK SLIDER second run: knob 0.5, quantile 0.5" "$out/dcp.log" || fail "the second run's quality page did not open as the first's"
ls "$out/dcp/"*"-report-replace.png" >/dev/null 2>&1 || fail "no screenshot of the question before replacing the report"
grep -q '^WALK: asked "report.pdf already exists' "$out/dcp.log" || fail "no question before replacing report.pdf"
[ "$(sed -n 's/^WALK TURNED //p' "$out/dcp.log" | tail -n 1)" = 180 ] || fail "the shot was not turned upside down"
mean=$(sed -n 's/^WALK MEAN DELTA E \([0-9.]*\).*/\1/p' "$out/dcp.log")
LC_ALL=C awk -v m="$mean" 'BEGIN { exit !(m + 0 < 1.0) }' || fail "the DCP of the turned shot has a mean delta E of $mean"
case "$profile" in *.dcp) ;; *) fail "the DCP job gave '$profile', no DCP" ;; esac
for page in front-after-profile dot-chosen; do
    ls "$out/dcp/"*"-$page.png" >/dev/null 2>&1 || fail "no screenshot of the page $page"
done
model=$(exiftool -s -s -s -UniqueCameraModel "$profile")
[ -n "$model" ] || fail "exiftool reads no camera model in $profile: $(exiftool "$profile" 2>&1 | head -5)"
echo "exiftool: the DCP is for \"$model\", profile name \"$(exiftool -s -s -s -ProfileName "$profile")\""

# A shot without a chart: the grid page says so, and the run ends in the
# poor-profile alert instead of a success; the profile is written all the same.
run_walk "Portrait Studio" nochart OSTREL_WALK_NO_CHART=1
grep -q "^WALK NOTICE No chart was found" "$out/nochart.log" || fail "no not-found notice on the grid page"
grep -q "^WALK POOR PROFILE Poor profile: " "$out/nochart.log" || fail "no poor-profile alert for a shot without a chart"
grep -q "^WALK PROFILE .*\.dcp$" "$out/nochart.log" || fail "no profile written for the shot without a chart"
for page in place-the-grid poor-profile grid-again; do
    ls "$out/nochart/"*"-$page.png" >/dev/null 2>&1 || fail "no screenshot of the page $page"
done

grep -h "^WALK TIME" "$out/icc.log" "$out/dcp.log"
echo "screenshots: $out/icc, $out/dcp, $out/nochart"
