#!/bin/sh
# The releases that the build made with tools/make-release.sh (tests/CMakeLists.txt), checked from outside:
#   release_checks.sh OSSLSIGNCODE CA.pem ZPACK PASSWORD-FILE PEM-MEDIA PFX-MEDIA
# Every program verifies against the throwaway certificate and carries the signature's description that the
# administrator prompt shows; the step warned of the default archive password where the release kept it, and only
# there; the release's own password opens its package, and the default does not.
set -u
osslsigncode=$1 ca=$2 zpack=$3 password_file=$4 pem=$5 pfx=$6
status=0
fail() {
    echo "FAILED: $*"
    status=1
}

for case in "$pem|Varsel" "$pfx|Xinghai Legend Setup"; do
    media=${case%%|*} name=${case#*|}
    for program in setup.exe zephra.exe; do
        out=$("$osslsigncode" verify -CAfile "$ca" -in "$media/$program" 2>&1) || fail "$media/$program does not verify: $out"
        printf '%s\n' "$out" | grep -qx "[[:space:]]*Text description: $name" ||
            fail "$media/$program: the signature's description is not $name"
    done
done

grep -q 'warning: the release keeps the default archive password' "$pem.log" ||
    fail "no warning for the default password in $pem.log"
! grep -q 'default archive password' "$pfx.log" || fail "a warning for the release's own password in $pfx.log"

"$zpack" test --password "$(head -n 1 "$password_file")" "$pfx/game.pkg" >/dev/null ||
    fail "the release's own password does not open $pfx/game.pkg"
! "$zpack" test "$pfx/game.pkg" >/dev/null 2>&1 || fail "the default password opens $pfx/game.pkg"
[ $status = 0 ] && echo "releases checked"
exit $status
