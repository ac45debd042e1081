#!/usr/bin/env bash
# Signing, with a throwaway self-signed certificate made here (never committed):
#   - release/make-release --sign --timestamp signs every DLL and program, each
#     signature time-stamped by a throwaway time-stamp authority served on the loopback
#     address; each signature and its time stamp verify, and each signed DLL still runs
#     under Wine;
#   - a wrong password, an unreadable certificate and a dirty work tree are refused in one
#     line with exit code 2, and leave no archive behind;
#   - a staged binary that breaks a rule of the binary gate (the DLL linked without
#     NX_COMPAT, in a commit planted in a clone) and a signed one that does (a signing tool
#     planted on the PATH that drops NX_COMPAT as it signs) stop the release with the gate's
#     line, exit code 1 and no archive.
#
#   check-signing.sh REPOSITORY
set -euo pipefail
repository=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/shell-checks.sh"
work=$(mktemp -d)
end_wine() { for p in "$work"/prefix-*; do [ -d "$p" ] && { WINEPREFIX=$p wineserver -k 2> /dev/null || true; }; done; }
authority=
end_authority() { [ -z "$authority" ] || kill "$authority" 2> /dev/null || true; }
at_exit 'end_wine; end_authority; rm -rf "$work"'

git clone -q "$repository" "$work/tree"
umask 077
printf 'throwaway-%s' "$RANDOM$RANDOM" > "$work/password"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
  -days 2 -subj "/CN=ZeruViva test signing" -addext "extendedKeyUsage=codeSigning" 2> /dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
  -passout "file:$work/password"
# The time-stamp authority: its own certificate, for time stamping only.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/tsa-key.pem" -out "$work/tsa-cert.pem" \
  -days 2 -subj "/CN=ZeruViva test time stamps" -addext "extendedKeyUsage=critical,timeStamping" 2> /dev/null
umask 022
printf '[tsa]\ndefault_tsa = authority\n[authority]\nserial = %s/tsa-serial\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256, sha384, sha512\ness_cert_id_alg = sha256\n' \
  "$work" > "$work/tsa.cnf"
echo 01 > "$work/tsa-serial"
python3 "$here/tsa-server.py" "$work/tsa-cert.pem" "$work/tsa-key.pem" "$work/tsa.cnf" "$work/tsa-port" &
authority=$!
for _ in $(seq 50); do [ -s "$work/tsa-port" ] && break; sleep 0.1; done
[ -s "$work/tsa-port" ] || fail "the time-stamp authority did not start"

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
  held "refused ($what): $message"
}
printf 'wrong' > "$work/wrong"
refused "a wrong password" "$work/out-wrong" \
  "$work/tree/release/make-release" --output "$work/out-wrong" --sign "$work/cert.pfx" --password-file "$work/wrong"
refused "an unreadable certificate" "$work/out-missing" \
  "$work/tree/release/make-release" --output "$work/out-missing" --sign "$work/no-such.pfx" --password-file "$work/password"
touch "$work/tree/uncommitted"
refused "a dirty work tree" "$work/out-dirty" "$work/tree/release/make-release" --output "$work/out-dirty"
rm "$work/tree/uncommitted"

stopped() {  # expect: exit 1, the gate's line and the binary it names, no archive
  local what=$1 out=$2 named=$3
  shift 3
  set +e
  message=$("$@" 2>&1 > /dev/null)
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "$what: exit $status, not 1: $message"
  grep -q 'FAIL: zeruviva.dll: dep: no NX_COMPAT' <<< "$message" || fail "$what: not the gate's line: $message"
  grep -qx "make-release: $named zeruviva.dll breaks the binary gate; no archive made" <<< "$message" ||
    fail "$what: not stopped at $named zeruviva.dll: $message"
  [ -z "$(ls -A "$out" 2> /dev/null)" ] || fail "$what: left $(ls "$out")"
  held "stopped ($what): $(tail -1 <<< "$message")"
}
git clone -q "$repository" "$work/planted"
sed -i "s/ -Wl,--nxcompat / -Wl,--disable-nxcompat /" "$work/planted/cmake/ShippedLinkOptions.cmake"
git -C "$work/planted" -c user.name=check -c user.email=check@invalid commit -qam "planted: no NX_COMPAT"
stopped "a staged binary breaks a rule" "$work/out-staged" "the staged" \
  "$work/planted/release/make-release" --output "$work/out-staged"
mkdir -p "$work/planted-tools"
cat > "$work/planted-tools/osslsigncode" << 'END'
#!/usr/bin/python3
import sys
import pefile
source, target = sys.argv[sys.argv.index("-in") + 1], sys.argv[sys.argv.index("-out") + 1]
pe = pefile.PE(source)
pe.OPTIONAL_HEADER.DllCharacteristics &= ~0x100
pe.write(target)
pe = pefile.PE(data=open(target, "rb").read())
pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
pe.write(target)
END
chmod +x "$work/planted-tools/osslsigncode"
stopped "a signed binary breaks a rule" "$work/out-signed" "the signed" \
  env PATH="$work/planted-tools:$PATH" "$work/tree/release/make-release" --output "$work/out-signed" \
  --sign "$work/cert.pfx" --password-file "$work/password"

# Relative paths, as the README writes them, from where the caller stands.
(cd "$work" && ZERUVIVA_SIGN_PASSWORD=$(cat "$work/password") \
  "$work/tree/release/make-release" --output out --sign cert.pfx \
  --timestamp "http://127.0.0.1:$(cat "$work/tsa-port")" > /dev/null)
(cd "$work/out" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
for arch in win32 win64 win-arm64; do
  zip=$(ls "$work/out"/zeruviva-*-"$arch".zip)
  mkdir -p "$work/unpacked-$arch"
  (cd "$work/unpacked-$arch" && unzip -q "$zip")
  root=$(ls -d "$work/unpacked-$arch"/zeruviva-*)
  for file in "$root"/bin/*.dll "$root"/bin/*.exe; do
    [ -f "$file" ] || continue
    osslsigncode verify -CAfile "$work/cert.pem" -TSA-CAfile "$work/tsa-cert.pem" -in "$file" > "$work/verify" 2>&1 ||
      { cat "$work/verify"; fail "$arch $(basename "$file"): the signature does not verify"; }
    grep -q 'Signature verification: ok' "$work/verify" || { cat "$work/verify"; fail "$arch $(basename "$file"): not verified"; }
    grep -q 'Timestamp Server Signature verification: ok' "$work/verify" ||
      { cat "$work/verify"; fail "$arch $(basename "$file"): no verified time stamp"; }
  done
  # The ARM64 archive ships no host to run it with; its DLL runs under the C host of the
  # windows-arm64 tests.
  if [ "$arch" = win-arm64 ]; then
    held "$arch: zeruviva.dll and zeruviva-check.exe signed, time-stamped and verified"
    continue
  fi
  bash "$here/../tools/wine-run.sh" "$work/prefix-$arch" "$arch" --fresh > /dev/null
  result=$(bash "$here/../tools/wine-run.sh" "$work/prefix-$arch" "$arch" "$root/bin/launchpdf.exe" guide.pdf 2>&1)
  grep -q 'returned 0' <<< "$result" || fail "$arch: the signed DLL does not run: $result"
  held "$arch: the DLL and both programs signed, time-stamped and verified; the signed DLL runs: $(grep 'returned 0' <<< "$result")"
done
checks_end
