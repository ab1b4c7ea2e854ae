#!/usr/bin/env bash
# Runs a Wine test with a fixture of Unix symbolic links, which Windows code cannot make under Wine:
#   FIXTURE/outside/keep.txt, FIXTURE/tree/link -> FIXTURE/outside, FIXTURE/tree-link -> FIXTURE/outside
# usage: with_link_fixture.sh WINE-RUN PROGRAM.exe [ARGS...]
set -u
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/outside" "$fixture/tree"
echo keep >"$fixture/outside/keep.txt"
ln -s "$fixture/outside" "$fixture/tree/link"
ln -s "$fixture/outside" "$fixture/tree-link"
ZEPHRA_LINK_FIXTURE=$fixture "$@"
