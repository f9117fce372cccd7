#!/usr/bin/env bash
# The user manuals beside the program are PDFs that poppler reads, of a
# manual's length, in their own language: manual_test.sh <PDF Manuals folder>.
# Every page after the cover carries its number at its foot; the contents on
# the cover give each chapter's page; no chapter heading is the last line of a
# page; and no page before the last is more than half empty.
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null \
    || fail "poppler-utils is missing"
command -v convert >/dev/null || fail "imagemagick is missing"
folder=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel.manual-XXXXXX")
trap 'rm -rf "$work"' EXIT

# page_text <pdf> <page>: the page's text as laid out, blank lines dropped.
page_text() { pdftotext -layout -enc UTF-8 -f "$2" -l "$2" "$1" - | sed -e 's/[[:space:]]*$//' -e '/^$/d'; }

check_layout() { # pdf, pages, language
    local pdf=$1 pages=$2 p last above number title page box height bottom
    local -a headings=()
    # Contents: "<n>. <title> <page>"; that page holds the heading "<n>. <title>".
    while IFS='|' read -r number title page; do
        headings+=("$number $title")
        pdftotext -enc UTF-8 -f "$page" -l "$page" "$pdf" - | sed 's/[[:space:]]*$//' | grep -qxF "$number $title" \
            || fail "$3 contents give page $page for \"$number $title\", which is not there"
    done < <(page_text "$pdf" 1 | sed -nE 's/^ *([0-9]+\.) +(.*[^ ]) +([0-9]+)$/\1|\2|\3/p')
    [ "${#headings[@]}" -ge 10 ] || fail "$3 contents list ${#headings[@]} chapters with pages"
    for ((p = 2; p <= pages; p++)); do
        page_text "$pdf" "$p" >"$work/page"
        last=$(tail -n 1 "$work/page" | tr -d '[:space:]')
        [ "$last" = "$p" ] || fail "$3 page $p does not end with its number (\"$last\")"
        # The line above the number is no chapter heading.
        above=$(tail -n 2 "$work/page" | head -n 1 | sed 's/^ *//')
        for title in "${headings[@]}"; do
            [ "$above" != "$title" ] || fail "$3 page $p ends with the heading \"$title\""
        done
    done
    # The text area of each page but the cover and the last reaches below its middle.
    pdftoppm -gray -r 24 "$pdf" "$work/p" || fail "pdftoppm cannot draw the $3 manual"
    for ((p = 2; p < pages; p++)); do
        box=$(convert "$(printf '%s\n' "$work"/p-*.pgm | grep -E -- "-0*$p\.pgm$")" -crop 100%x92%+0+0 +repage \
              -fuzz 5% -format '%@ %h' info:) || fail "cannot measure $3 page $p"
        # "WxH+X+Y <page height>" of the trimmed content.
        height=$(sed -E 's/^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+ ([0-9]+)$/\1/' <<<"$box")
        bottom=$(sed -E 's/^[0-9]+x([0-9]+)\+[0-9]+\+([0-9]+) [0-9]+$/\1 + \2/' <<<"$box")
        [ $((bottom)) -ge $((height / 2)) ] || fail "$3 page $p is more than half empty ($box)"
    done
    rm -f "$work"/p-*.pgm
}

check() { # language, words that its text must hold
    local pdf="$folder/$1 - Korvelmark OstrelRAW.pdf" pages text word
    [ -s "$pdf" ] || fail "no manual $pdf"
    pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
    [ "${pages:-0}" -ge 8 ] && [ "$pages" -le 15 ] || fail "$1 manual has ${pages:-no} pages"
    text=$(pdftotext -enc UTF-8 "$pdf" -) || fail "pdftotext cannot read the $1 manual"
    check_layout "$pdf" "$pages" "$1"
    shift
    for word in "$@"; do
        grep -qF -- "$word" <<<"$text" || fail "the manual lacks \"$word\""
    done
    echo "$pdf: $pages pages"
}
check EN "Photographing a chart for profiling" "Film curves for ICC profiles" "Quality control" "Where files live" \
         "What OstrelRAW does not do"
check DE "Eine Farbtafel für die Profilierung fotografieren" "Filmkurven für ICC-Profile" "Qualitätskontrolle" \
         "Wo die Dateien liegen" "Was OstrelRAW nicht tut"
