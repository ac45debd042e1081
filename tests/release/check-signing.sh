#!/usr/bin/env bash
# Signing, with a throwaway self-signed certificate made here (never committed):
#   - tools/make-release --sign signs both DLLs and both launchpdf.exe; each signature
#     verifies against that certificate, and each signed DLL still runs under Wine;
#   - a wrong password, an unreadable certificate and a dirty work tree are refused in one
#     line with exit code 2, and leave no archive behind.
#
#   check-signing.sh REPOSITORY
set -euo pipefail
repository=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
end_wine() { for p in "$work"/prefix-*; do [ -d "$p" ] && { WINEPREFIX=$p wineserver -k 2> /dev/null || true; }; done; }
trap 'end_wine; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

git clone -q "$repository" "$work/tree"
umask 077
printf 'throwaway-%s' "$RANDOM$RANDOM" > "$work/password"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
  -days 2 -subj "/CN=ZeruViva test signing" -addext "extendedKeyUsage=codeSigning" 2> /dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
  -passout "file:$work/password"
umask 022

refused() {  # expect: exit 2, one line on standard error, no archive
  local what=$1 out=$2
  shift 2
  set +e
  message=$("$@" 2>&1 > /dev/null)
  status=$?
  set -e
  [ "$status" -eq 2 ] || fail "$what: exit $status, not 2"
  [ "$(wc -l <<< "$message")" -eq 1 ] || fail "$what: not one line: $message"
  [ -z "$(ls -A "$out" 2> /dev/null)" ] || fail "$what: left $(ls "$out")"
  echo "refused ($what): $message"
}
printf 'wrong' > "$work/wrong"
refused "a wrong password" "$work/out-wrong" \
  "$work/tree/tools/make-release" --output "$work/out-wrong" --sign "$work/cert.pfx" --password-file "$work/wrong"
refused "an unreadable certificate" "$work/out-missing" \
  "$work/tree/tools/make-release" --output "$work/out-missing" --sign "$work/no-such.pfx" --password-file "$work/password"
touch "$work/tree/uncommitted"
refused "a dirty work tree" "$work/out-dirty" "$work/tree/tools/make-release" --output "$work/out-dirty"
rm "$work/tree/uncommitted"

ZERUVIVA_SIGN_PASSWORD=$(cat "$work/password") \
  "$work/tree/tools/make-release" --output "$work/out" --sign "$work/cert.pfx" > /dev/null
(cd "$work/out" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
for pair in win32:win32 win64:win64; do
  arch=${pair%%:*}
  zip=$(ls "$work/out"/zeruviva-*-"$arch".zip)
  mkdir -p "$work/unpacked-$arch"
  (cd "$work/unpacked-$arch" && unzip -q "$zip")
  root=$(ls -d "$work/unpacked-$arch"/zeruviva-*)
  for file in bin/zeruviva.dll bin/launchpdf.exe; do
    osslsigncode verify -CAfile "$work/cert.pem" -in "$root/$file" > "$work/verify" 2>&1 ||
      { cat "$work/verify"; fail "$arch $file: the signature does not verify"; }
    grep -q 'Signature verification: ok' "$work/verify" || { cat "$work/verify"; fail "$arch $file: not verified"; }
  done
  bash "$here/../wine/wine-run.sh" "$work/prefix-$arch" "$arch" --fresh > /dev/null
  result=$(bash "$here/../wine/wine-run.sh" "$work/prefix-$arch" "$arch" "$root/bin/launchpdf.exe" guide.pdf 2>&1)
  grep -q 'returned 0' <<< "$result" || fail "$arch: the signed DLL does not run: $result"
  echo "$arch: both files signed and verified; the signed DLL runs: $(grep 'returned 0' <<< "$result")"
done
