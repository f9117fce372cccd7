#!/usr/bin/env bash
# Every QML and script file of the qml folder is in qml.qrc, and every entry exists:
# check_qrc.sh <controller folder>.
set -uo pipefail
cd "$1" || exit 1
listed=$(sed -n 's|.*<file>\(.*\)</file>.*|\1|p' qml.qrc | sort)
present=$(find qml -type f \( -name '*.qml' -o -name '*.js' \) | sort)
if [ "$listed" != "$present" ]; then
    echo "FAIL: qml.qrc and the qml folder differ:"
    diff <(echo "$listed") <(echo "$present")
    exit 1
fi
echo "qml.qrc lists all $(echo "$present" | wc -l) files"
