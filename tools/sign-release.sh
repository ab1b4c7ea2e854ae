#!/usr/bin/env bash
# Signs a built program with Authenticode and verifies the signature: the release step after `./dev build`.
#   tools/sign-release.sh --cert CERT.pem --key KEY.pem [--cafile CA.pem] IN.exe OUT.exe
#   tools/sign-release.sh --throwaway DIR IN.exe OUT.exe
# --cert/--key: the publisher's code-signing certificate and its private key (PEM); --cafile: the certificates
# that the signature is verified against (default: the system's). --throwaway DIR: makes (once) a self-signed
# certificate in DIR and signs with it, for tests. The program's self-check leaves out what signing changes, so
# the signed program still starts; sign the stamped file of the build as it is, and change nothing afterwards.
set -euo pipefail

usage() {
    sed -n '2,4p' "$0" | sed 's/^# //' >&2
    exit 2
}

cert= key= cafile= throwaway=
while [ $# -gt 2 ]; do
    case $1 in
    --cert) cert=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --cafile) cafile=$2; shift 2 ;;
    --throwaway) throwaway=$2; shift 2 ;;
    *) usage ;;
    esac
done
[ $# -eq 2 ] || usage
in=$1 out=$2

if [ -n "$throwaway" ]; then
    mkdir -p "$throwaway"
    cert=$throwaway/cert.pem key=$throwaway/key.pem cafile=$throwaway/cert.pem
    if [ ! -f "$cert" ] || [ ! -f "$key" ]; then
        openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Zephra throwaway test signing" \
            -addext "extendedKeyUsage=codeSigning" -keyout "$key" -out "$cert" 2>/dev/null
    fi
fi
[ -n "$cert" ] && [ -n "$key" ] || usage

mkdir -p "$(dirname "$out")"
rm -f "$out"
osslsigncode sign -certs "$cert" -key "$key" -n "Zephra" -h sha256 -in "$in" -out "$out" >/dev/null
if [ -n "$cafile" ]; then
    osslsigncode verify -CAfile "$cafile" -in "$out" >/dev/null
else
    osslsigncode verify -in "$out" >/dev/null
fi
echo "signed and verified: $out"
