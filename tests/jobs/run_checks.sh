#!/bin/bash
# Runs the Wine program that prints jobs through Pellacor, which leaves each job's PDF in a folder
# with what it should hold, then checks those PDFs on the host with qpdf and poppler's tools.
# Usage: run_checks.sh PROGRAM.exe
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
. "$here/../../scripts/wine-prefix.sh"
PELLACOR_JOB_OUT=$(winpath "$out") bash "$here/../../scripts/wine-run.sh" "$1"
python3 "$here/check_pdfs.py" "$out"
