#!/usr/bin/env bash
# Every picture that the code or the pages name is drawn by the build or lies in
# a resource file: check_pictures.sh <source folder>.
set -uo pipefail
cd "$1" || exit 1
manifest_outputs() { awk '!/^#/ && NF == 4 { print $2 }' "$1"; }
assets=$(manifest_outputs controller/assets/assets.txt)
framework=$(manifest_outputs app/kvlrFramework/resources/pictures.txt)
view=$(sed -n 's|.*<file>\(.*\)</file>.*|\1|p' view/view_images.qrc)
sources=$(git ls-files -- 'controller/qml/*' 'controller/*.cpp' 'controller/*.h' 'view/*.cpp' 'view/*.h' \
          'app/*.cpp' 'app/*.ui' 'app/kvlrFramework/*.cpp' 'app/kvlrFramework/*.ui' 'main/*.cpp' 2>/dev/null)
[ -n "$sources" ] || sources=$(find controller/qml controller view app main -maxdepth 2 -type f \
    \( -name '*.qml' -o -name '*.js' -o -name '*.cpp' -o -name '*.h' -o -name '*.ui' \) -not -path '*/tests/*')
failed=0
missing() { echo "FAIL: $1 names the picture \"$2\", which no resource holds"; failed=1; }
has() { grep -qxF -- "$2" <<<"$1"; }
count=0
for f in $sources; do
    case "$f" in */tests/*) continue ;; esac
    # Interface assets: qrc:/assets/<name> or :/assets/<name>, with or without an extension.
    for name in $(grep -oE ':/assets/[A-Za-z0-9_.-]+' "$f" | sed 's|:/assets/||' | sort -u); do
        count=$((count + 1))
        case "$name" in
            *.png | *.jpg) has "$assets" "$name" || missing "$f" "$name" ;;
            fonts*) ;;
            *) # a stem that the page completes
               has "$assets" "$name.png" || missing "$f" "$name.png"
               if grep -q '"-hover.png"' "$f"; then has "$assets" "$name-hover.png" || missing "$f" "$name-hover.png"; fi ;;
        esac
    done
    # The view's own pictures.
    for name in $(grep -oE ':/images/[A-Za-z0-9_.-]+' "$f" | sed 's|^:/||' | sort -u); do
        count=$((count + 1))
        { has "$view" "$name" && [ -f "view/$name" ]; } || missing "$f" "$name"
    done
    # The framework's pictures in the resources folder beside the program.
    case "$f" in app/*)
        for name in $(grep -oE '"[A-Za-z0-9_-]+\.png"' "$f" | tr -d '"' | sort -u); do
            count=$((count + 1))
            grep -qE "(^|/)$name\$" <<<"$framework" || missing "$f" "$name"
        done
        for name in $(grep -oE '<pixmap>[^<]*</pixmap>' "$f" | sed 's|</\?pixmap>||g'); do
            count=$((count + 1))
            grep -qE "(^|/)$name\$" <<<"$framework" || missing "$f" "$name"
        done ;;
    esac
done
# A picture drawn again in another language, <name>_<xx>.<ext> from <name>_<xx>.svg:
# its English original is drawn too, the pages name it, and its words are those
# of the window in that language (app/translations/ostrel_<xx>.ts) where the
# window has the English words as a label, and never the English words left as they were.
texts() { sed 's|<text|\n<text|g' "$1" | sed -n 's|^<text[^>]*>\([^<]*\)</text>.*|\1|p'; }
translation() { # language, English text
    awk -v want="<source>$2</source>" 'index($0, want) { found = 1; next }
        found && /<translation>/ { sub(/.*<translation>/, ""); sub(/<\/translation>.*/, ""); print; exit }
        /<\/message>/ { found = 0 }' "app/translations/ostrel_$1.ts"
}
variants=0
while read -r svg out; do
    [[ "$out" =~ ^(.+)_([a-z][a-z])\.(png|jpg)$ ]] || continue
    original="${BASH_REMATCH[1]}.${BASH_REMATCH[3]}" language=${BASH_REMATCH[2]}
    [ -f "app/translations/ostrel_$language.ts" ] || continue # tooltip_tip_up.png
    variants=$((variants + 1))
    has "$assets" "$original" || { echo "FAIL: $out is drawn, its original $original is not"; failed=1; continue; }
    grep -qF -- ":/assets/$out" $sources || { echo "FAIL: no page shows $out"; failed=1; }
    english=$(awk -v o="$original" '!/^#/ && $2 == o { print $1 }' controller/assets/assets.txt)
    own=$(texts "controller/assets/src/$svg")
    while IFS= read -r text; do
        [ -n "$text" ] || continue
        word=$(translation "$language" "$text")
        if [ -n "$word" ]; then
            has "$own" "$word" || { echo "FAIL: $svg says \"$text\" not as the window does: \"$word\""; failed=1; }
        elif [[ "$text" =~ [A-Za-z]{2} ]] && has "$own" "$text"; then
            echo "FAIL: $svg still says \"$text\""; failed=1
        fi
    done <<<"$(texts "controller/assets/src/$english")"
done < <(awk '!/^#/ && NF == 4 { print $1, $2 }' controller/assets/assets.txt)
[ "$variants" -gt 0 ] || { echo "FAIL: no picture is drawn in another language; the scan is broken"; exit 1; }

[ "$count" -gt 50 ] || { echo "FAIL: only $count picture names found; the scan is broken"; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "all $count picture names are drawn, $variants pictures also in another language"
