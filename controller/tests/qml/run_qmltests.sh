#!/usr/bin/env bash
# Runs the qmltestrunner tests of the QML scripts: run_qmltests.sh <this folder>.
# The tests import "qrc:/qml/..."; qmltestrunner has no resources, so those
# imports are pointed at the source folder with file URLs.
set -uo pipefail
here=$1
command -v qmltestrunner >/dev/null 2>&1 || { echo "FAIL: qmltestrunner is missing (Debian packages qtdeclarative5-dev-tools, qml-module-qttest)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qml=$(cd "$here/../../qml" && pwd)
cp -r "$here/stub" "$work/stub"
for test in "$here"/tst_*.qml; do
    sed "s|\"qrc:/qml/|\"file://$qml/|" "$test" >"$work/$(basename "$test")"
done
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software qmltestrunner -input "$work"
