#!/usr/bin/env bash
# Installs the page's Node packages (package.json, pinned by package-lock.json)
# into node_modules/ when they are missing or older than the lock file.
set -euo pipefail
trap 'echo "npm-deps.sh: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
cd "$(dirname "$0")/../.."
. tools/web/node-env.sh
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error ||
    { echo "npm-deps.sh: npm ci failed (npm $(npm --version), node $(node --version)); npm's log is above" >&2; exit 1; }
fi
