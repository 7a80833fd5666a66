#!/usr/bin/env bash
# Regenerates the memory model's conformance fixture with the reference implementation (ts-fsrs,
# the version package.json pins). Needs node and npm; the build and the tests do not.
set -euo pipefail
cd "$(dirname "$0")"
npm install --no-audit --no-fund --no-package-lock --silent
node generate.mjs "$@"
