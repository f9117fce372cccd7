#!/usr/bin/env bash
# Every text the window can show has its German: lupdate reads the sources the
# program's translator serves into a copy of ostrel_de.ts, and each message
# that is new, unfinished or empty fails the test; texts shown from tables
# must be marked where the table is written, or lupdate never sees them.
#   translations_test.sh <lupdate> <source folder>
# To bring the file up to date, run in the source folder:
#   lupdate -locations none -no-obsolete <the sources below> -ts app/translations/ostrel_de.ts
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

lupdate=$1
source=$2
[ -x "$lupdate" ] || fail "no lupdate at $lupdate (Debian package qttools5-dev-tools)"
ts="$source/app/translations/ostrel_de.ts"
[ -s "$ts" ] || fail "no $ts"

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel.translations-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/ostrel_de.ts" || fail "cannot copy $ts"

cd "$source" || fail "cannot enter $source"
shopt -s nullglob
sources=(controller/qml controller/*.cpp controller/*.h view/*.cpp view/*.h jobs/*.cpp app/*.cpp app/*.h app/*.ui)
"$lupdate" -silent -locations none -no-obsolete "${sources[@]}" -ts "$work/ostrel_de.ts" >"$work/lupdate.log" 2>&1 \
    || { cat "$work/lupdate.log" >&2; fail "lupdate failed"; }

# A text shown from a table (a translation call given a name, not a quoted
# text) reaches lupdate only when the table marks it with QT_TR_NOOP or
# QT_TRANSLATE_NOOP: a file that translates names holds such marks.
for file in controller/qml/*.js controller/qml/*/*.qml controller/qml/*.qml "${sources[@]}"; do
    [ -f "$file" ] || continue
    if grep -qE '(^|[^A-Za-z_])(qsTr|tr)\(\s*[A-Za-z_][A-Za-z0-9_.]*\s*[,)]' "$file" \
        && ! grep -qE 'QT_TR_NOOP\(|QT_TRANSLATE_NOOP\(' "$file"; then
        grep -nE '(^|[^A-Za-z_])(qsTr|tr)\(\s*[A-Za-z_][A-Za-z0-9_.]*\s*[,)]' "$file" >&2
        fail "$file shows texts from a table that is not marked for translation (QT_TR_NOOP)"
    fi
done

messages=$(grep -c '<message' "$work/ostrel_de.ts")
[ "$messages" -gt 300 ] || fail "lupdate found only $messages messages: the sources were not read"

# Context and source of each message whose German is missing or empty.
missing=$(awk '
    /<name>/ { sub(/.*<name>/, ""); sub(/<\/name>.*/, ""); context = $0 }
    /<source>/ { text = $0; sub(/.*<source>/, "", text); sub(/<\/source>.*/, "", text) }
    /<translation/ && (/type="unfinished"/ || /<translation><\/translation>/ || /<translation\/>/) {
        print "  " context ": " text
    }' "$work/ostrel_de.ts")
if [ -n "$missing" ]; then
    echo "These texts have no German in app/translations/ostrel_de.ts:" >&2
    echo "$missing" >&2
    fail "$(echo "$missing" | wc -l) of $messages texts are not translated"
fi
echo "all $messages texts have their German"
