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
[ "$count" -gt 50 ] || { echo "FAIL: only $count picture names found; the scan is broken"; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "all $count picture names are drawn"
