#!/usr/bin/env bash
# Runs a Wine test with a fixture of Unix symbolic links, which Windows code cannot make under Wine:
#   FIXTURE/outside/keep.txt, FIXTURE/tree/link -> FIXTURE/outside, FIXTURE/tree-link -> FIXTURE/outside,
#   a game folder whose saves a sync program keeps elsewhere: FIXTURE/game/save -> FIXTURE/synced (slot1.sav)
# and of names that code page 1252's best fit turns into paths (fullwidth backslash and dots):
#   FIXTURE/bestfit/x＼．．＼．．＼Other (a file), FIXTURE/bestfit/y＼．．＼．．＼Other2/z (a folder and a file),
#   FIXTURE/Other and FIXTURE/Other2/keep.txt, where those names would lead
# usage: with_link_fixture.sh WINE-RUN PROGRAM.exe [ARGS...]
set -u
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/outside" "$fixture/tree"
echo keep >"$fixture/outside/keep.txt"
ln -s "$fixture/outside" "$fixture/tree/link"
ln -s "$fixture/outside" "$fixture/tree-link"
mkdir -p "$fixture/game" "$fixture/synced"
printf "the player's" >"$fixture/synced/slot1.sav"
ln -s "$fixture/synced" "$fixture/game/save"
mkdir -p "$fixture/bestfit/y＼．．＼．．＼Other2" "$fixture/Other2"
echo game >"$fixture/bestfit/x＼．．＼．．＼Other"
echo game >"$fixture/bestfit/y＼．．＼．．＼Other2/z"
echo keep >"$fixture/Other"
echo keep >"$fixture/Other2/keep.txt"
ZEPHRA_LINK_FIXTURE=$fixture "$@"
