#!/usr/bin/env bash
# The user manuals beside the program are PDFs that poppler reads, of a
# manual's length, in their own language: manual_test.sh <PDF Manuals folder>.
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null || fail "poppler-utils is missing"
folder=$1
check() { # language, words that its text must hold
    local pdf="$folder/$1 - Korvelmark OstrelRAW.pdf" pages text word
    [ -s "$pdf" ] || fail "no manual $pdf"
    pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
    [ "${pages:-0}" -ge 8 ] && [ "$pages" -le 15 ] || fail "$1 manual has ${pages:-no} pages"
    text=$(pdftotext -enc UTF-8 "$pdf" -) || fail "pdftotext cannot read the $1 manual"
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
