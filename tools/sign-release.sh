#!/usr/bin/env bash
# Signs the programs of a release with Authenticode and verifies each signature: the last of the release steps
# (tools/make-release.sh runs it; after `./dev build` it may run alone).
#   tools/sign-release.sh (--cert CERT.pem --key KEY.pem | --pfx CERT.pfx) [--name TEXT] [--cafile CA.pem]
#                         [--timestamp URL] [--password-file FILE] [--print] IN OUT...
#   tools/sign-release.sh --throwaway DIR [--name TEXT] [--print] IN OUT...
# Each IN.exe is signed into its OUT.exe, pairs in order: a release signs both programs that run on the player's
# machine, setup.exe (which raises the administrator prompt, and whose copy removes the game) and zephra.exe, in
# one go. --cert/--key: the publisher's code-signing certificate and its private key (PEM); --pfx: both in one
# PKCS#12 file, as certificate authorities deliver them. The password of the .pfx (or of an encrypted key) is read
# from --password-file or from the environment variable ZEPHRA_SIGNING_PASSWORD, never from the command line,
# which other users of the machine can read. --name: the description in the signature, which the administrator
# prompt shows the player as the program's name (default: Zephra). --cafile: the certificates that the
# signatures are verified against (default: the system's). --timestamp URL: an RFC 3161 time-stamping server whose
# countersignature keeps the signatures valid after the certificate expires; every signature is stamped.
# --throwaway DIR: makes (once) a self-signed certificate in DIR and signs with it, for tests; DIR also gets it as
# cert.pfx with its password in pfx-password.txt, for trying --pfx. --print: prints the signing commands,
# one a line, and runs nothing. zephra.exe's self-check leaves out what signing changes, so the signed program
# still starts; sign the stamped file of the build as it is, and change nothing afterwards.
set -euo pipefail

usage() {
    sed -n '4,6p' "$0" | sed 's/^# //' >&2
    exit 2
}

cert='' key='' pfx='' name=Zephra cafile='' throwaway='' timestamp='' password_file='' print=0
while [ $# -gt 0 ]; do
    case $1 in
    --cert) cert=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --pfx) pfx=$2; shift 2 ;;
    --name) name=$2; shift 2 ;;
    --password-file) password_file=$2; shift 2 ;;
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
    if [ "$print" = 0 ] && [ ! -f "$throwaway/cert.pfx" ]; then
        echo "throwaway 許功蓋 pass" >"$throwaway/pfx-password.txt"
        openssl pkcs12 -export -in "$cert" -inkey "$key" -out "$throwaway/cert.pfx" \
            -passout "file:$throwaway/pfx-password.txt"
    fi
fi
if [ -n "$pfx" ]; then
    [ -z "$cert" ] && [ -z "$key" ] || usage
else
    [ -n "$cert" ] && [ -n "$key" ] || usage
fi
# The key's password goes to osslsigncode through a file or its standard input, never through its command line.
password_source=''
if [ -n "$password_file" ]; then
    [ -r "$password_file" ] || { echo "sign-release: cannot read the password file $password_file" >&2; exit 2; }
    password_source=$password_file
elif [ -n "${ZEPHRA_SIGNING_PASSWORD+set}" ]; then
    password_source=-
elif [ -n "$pfx" ]; then
    echo "sign-release: $pfx needs its password: --password-file FILE or ZEPHRA_SIGNING_PASSWORD" >&2
    exit 2
fi

while [ $# -gt 0 ]; do
    in=$1 out=$2
    shift 2
    if [ -n "$pfx" ]; then
        command=(osslsigncode sign -pkcs12 "$pfx")
    else
        command=(osslsigncode sign -certs "$cert" -key "$key")
    fi
    [ -z "$password_source" ] || command+=(-readpass "$password_source")
    command+=(-n "$name" -h sha256)
    [ -z "$timestamp" ] || command+=(-ts "$timestamp")
    command+=(-in "$in" -out "$out")
    if [ "$print" = 1 ]; then
        echo "${command[*]}"
        continue
    fi
    mkdir -p "$(dirname "$out")"
    rm -f "$out"
    if [ "$password_source" = - ]; then
        printf '%s\n' "$ZEPHRA_SIGNING_PASSWORD" | "${command[@]}" >/dev/null
    else
        "${command[@]}" >/dev/null
    fi
    if [ -n "$cafile" ]; then
        osslsigncode verify -CAfile "$cafile" -in "$out" >/dev/null
    else
        osslsigncode verify -in "$out" >/dev/null
    fi
    echo "signed and verified: $out"
done
