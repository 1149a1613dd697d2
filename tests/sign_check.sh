#!/usr/bin/env bash
# A signed program keeps its script. Runs the README's Linux signing steps
# (its ```sh block with `osslsigncode sign`) as they stand, in a folder
# holding examples/demo.txt, with `tamblo` on the PATH; then checks what the
# steps promise: the signature verifies, `tamblo info` shows the real package
# name and "signed", `unpack` gives the script back byte for byte, a changed
# script byte breaks the signature, and `pack` onto a signed runner drops
# its certificate table, says so, and packs what the unsigned runner packs.
#
#   sign_check.sh TAMBLO RUNNER README DEMO_TXT
set -uo pipefail
tool=$(realpath "$1") runner=$(realpath "$2") readme=$3 demo=$4
status=0
fail() { echo "FAIL: $*"; status=1; }
for cmd in osslsigncode openssl; do
  command -v "$cmd" >/dev/null || { echo "FAIL: $cmd is missing (scripts/install_deps.sh wine installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$tool" "$work/bin/tamblo"
cp "$demo" "$work/demo.txt"
awk '/^```sh[ \t]*$/ { inside = 1; block = ""; next }
  /^```/ && inside { inside = 0; if (block ~ /osslsigncode sign/) { printf "%s", block; exit } ; next }
  inside { block = block $0 "\n" }' "$readme" >"$work/steps.sh"
grep -q "osslsigncode sign" "$work/steps.sh" || { echo "FAIL: no sh block with osslsigncode sign in $readme"; exit 1; }
echo "the README's steps:"
sed 's/^/  /' "$work/steps.sh"
# The steps as they stand, stopping at the first that fails.
(cd "$work" && PATH="$work/bin:$PATH" bash -e steps.sh) >"$work/steps.out" 2>&1
rc=$?
[ "$rc" = 0 ] && echo "ok: the steps ran (osslsigncode verify passed)" || { fail "the steps failed (exit $rc):"; sed 's/^/  /' "$work/steps.out"; }
grep -q "^签名：已签名" "$work/steps.out" && grep -q "签名覆盖整个脚本包" "$work/steps.out" &&
  echo "ok: tamblo info says the program is signed and the signature covers the package" ||
  fail "tamblo info did not say signed"
grep -q "Tamblo名：Tamblo演示" "$work/steps.out" && echo "ok: tamblo info shows the real package name" ||
  fail "tamblo info does not show the package name"
signed=$work/demo-signed.exe
"$tool" info --json "$signed" | grep -q '"signature":{"signed":true,"malformed":false,"coversPackage":true' &&
  echo "ok: info --json says signed" || fail "info --json does not say signed"
"$tool" unpack "$signed" -o "$work/back.txt" 2>/dev/null
sed 's/$/\r/' "$demo" | cmp -s - "$work/back.txt" &&
  echo "ok: unpack gives the script back byte for byte (with CR LF breaks)" || fail "unpack differs from the script"
"$tool" unpack "$work/demo.exe" | cmp -s - "$work/back.txt" && echo "ok: the same as from the unsigned program" ||
  fail "unpack of the signed and the unsigned program differ"
# The signature covers the package: one changed byte of the script breaks it.
size=$(stat -c %s "$work/demo.exe")
cp "$signed" "$work/changed.exe"
printf 'X' | dd of="$work/changed.exe" bs=1 seek=$((size - 40)) conv=notrunc 2>/dev/null
if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/changed.exe" >/dev/null 2>&1; then
  fail "a changed script byte still verifies"
else
  echo "ok: a changed script byte breaks the signature"
fi
# pack onto a signed runner: the table goes, the result is the unsigned runner's program.
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$runner" -out "$work/runner-signed.exe" >/dev/null ||
  fail "cannot sign the runner"
message=$("$tool" pack "$work/runner-signed.exe" "$demo" -o "$work/from-signed.exe" 2>&1)
"$tool" pack "$runner" "$demo" -o "$work/from-plain.exe" 2>/dev/null
cmp -s "$work/from-signed.exe" "$work/from-plain.exe" &&
  echo "ok: pack onto the signed runner makes the unsigned runner's program, byte for byte" ||
  fail "pack onto the signed runner differs from pack onto the unsigned one"
[[ "$message" == *"带有签名：已去掉它的证书表"*"要重新签名"* ]] && echo "ok: pack says the result must be signed again" ||
  fail "pack did not say so: $message"
"$tool" info "$work/from-signed.exe" | grep -q "^签名" && fail "the repacked program still reads as signed" ||
  echo "ok: the repacked program is unsigned"
exit $status
