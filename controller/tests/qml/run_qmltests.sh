#!/usr/bin/env bash
# Runs the qmltestrunner tests of the QML scripts: run_qmltests.sh <this folder>.
# The tests import "qrc:/qml/script.js"; qmltestrunner has no resources, so
# the folder's copy of the qml folder is mapped with a file URL instead.
set -uo pipefail
here=$1
command -v qmltestrunner >/dev/null 2>&1 || { echo "FAIL: qmltestrunner is missing (Debian packages qtdeclarative5-dev-tools, qml-module-qttest)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qml=$(cd "$here/../../qml" && pwd)
cp -r "$here/stub" "$work/stub"
for test in "$here"/tst_*.qml; do
    sed "s|\"qrc:/qml/script.js\"|\"file://$qml/script.js\"|" "$test" >"$work/$(basename "$test")"
done
QT_QPA_PLATFORM=offscreen qmltestrunner -input "$work"
