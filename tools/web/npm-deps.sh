#!/usr/bin/env bash
# Installs the page's Node packages (package.json, pinned by package-lock.json)
# into node_modules/ when they are missing or were installed from another
# lock file. The lock file's content decides, not its time: a fresh checkout
# is always newer than what is installed.
set -euo pipefail
trap 'echo "npm-deps.sh: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
cd "$(dirname "$0")/../.."
. tools/web/node-env.sh
sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -d node_modules ] || [ "$(cat node_modules/.kx-lock-sum 2>/dev/null)" != "$sum" ]; then
  npm ci --no-audit --no-fund --loglevel=error ||
    { echo "npm-deps.sh: npm ci failed (npm $(npm --version), node $(node --version)); npm's log is above" >&2; exit 1; }
  echo "$sum" > node_modules/.kx-lock-sum
fi
