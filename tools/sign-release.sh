#!/usr/bin/env bash
# Signs the programs of a release with Authenticode and verifies each signature: the release step after `./dev build`.
#   tools/sign-release.sh --cert CERT.pem --key KEY.pem [--cafile CA.pem] [--timestamp URL] [--print] IN OUT...
#   tools/sign-release.sh --throwaway DIR [--print] IN OUT...
# Each IN.exe is signed into its OUT.exe, pairs in order: a release signs both programs that run on the player's
# machine, setup.exe (which raises the administrator prompt, and whose copy removes the game) and zephra.exe, in
# one go. --cert/--key: the publisher's code-signing certificate and its private key (PEM); --cafile: the
# certificates that the signatures are verified against (default: the system's). --timestamp URL: an RFC 3161
# time-stamping server whose countersignature keeps the signatures valid after the certificate expires.
# --throwaway DIR: makes (once) a self-signed certificate in DIR and signs with it, for tests. --print: prints the
# signing commands, one a line, and runs nothing. zephra.exe's self-check leaves out what signing changes, so the
# signed program still starts; sign the stamped file of the build as it is, and change nothing afterwards.
set -euo pipefail

usage() {
    sed -n '2,4p' "$0" | sed 's/^# //' >&2
    exit 2
}

cert='' key='' cafile='' throwaway='' timestamp='' print=0
while [ $# -gt 0 ]; do
    case $1 in
    --cert) cert=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --cafile) cafile=$2; shift 2 ;;
    --throwaway) throwaway=$2; shift 2 ;;
    --timestamp) timestamp=$2; shift 2 ;;
    --print) print=1; shift ;;
    --*) usage ;;
    *) break ;;
    esac
done
[ $# -ge 2 ] && [ $(($# % 2)) -eq 0 ] || usage

if [ -n "$throwaway" ]; then
    cert=$throwaway/cert.pem key=$throwaway/key.pem cafile=$throwaway/cert.pem
    if [ "$print" = 0 ] && { [ ! -f "$cert" ] || [ ! -f "$key" ]; }; then
        mkdir -p "$throwaway"
        openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Zephra throwaway test signing" \
            -addext "extendedKeyUsage=codeSigning" -keyout "$key" -out "$cert" 2>/dev/null
    fi
fi
[ -n "$cert" ] && [ -n "$key" ] || usage

while [ $# -gt 0 ]; do
    in=$1 out=$2
    shift 2
    command=(osslsigncode sign -certs "$cert" -key "$key" -n "Zephra" -h sha256)
    [ -z "$timestamp" ] || command+=(-ts "$timestamp")
    command+=(-in "$in" -out "$out")
    if [ "$print" = 1 ]; then
        echo "${command[*]}"
        continue
    fi
    mkdir -p "$(dirname "$out")"
    rm -f "$out"
    "${command[@]}" >/dev/null
    if [ -n "$cafile" ]; then
        osslsigncode verify -CAfile "$cafile" -in "$out" >/dev/null
    else
        osslsigncode verify -in "$out" >/dev/null
    fi
    echo "signed and verified: $out"
done
