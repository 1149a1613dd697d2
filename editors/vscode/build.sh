#!/usr/bin/env bash
# Builds the editor extension: installs its tools from the npm registry as
# package-lock.json pins them (npm ci), runs the grammar test and packs the
# extension into OUT_DIR/tamblo-VERSION.vsix (default: build/vscode at the
# top of the repository), which `code --install-extension FILE` installs.
# Usage: bash editors/vscode/build.sh [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../build/vscode}
command -v npm >/dev/null || { echo "npm is missing: bash scripts/install_deps.sh build" >&2; exit 1; }
cd "$here"
# A fresh install when the lock file is newer than what is installed.
if [[ ! -e node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm test
# The reference, which the findings' links open, as the tool embeds it.
cp "$here/../../docs/reference.md" "$here/reference.md"
mkdir -p "$out"
version=$(node -p "require('./package.json').version")
npx vsce package --skip-license --allow-missing-repository --out "$out/tamblo-$version.vsix"
# The package holds what the editor needs: the client, the grammar, the
# language configuration, the reference and the language client library.
listing=$(npx vsce ls --tree 2>/dev/null || true)
for part in extension.js syntaxes language-configuration.json reference.md vscode-languageclient; do
  [[ $listing == *"$part"* ]] || { echo "the package lacks $part" >&2; exit 1; }
done
echo "built $(cd "$out" && pwd)/tamblo-$version.vsix"
