#!/usr/bin/env bash
# The gates that cost nothing: every C++ file of the tree as clang-format writes it (.clang-format), and not one
# warning of ShellCheck in the scripts. Prints what is off and fails; the test command runs it as the `lint` test.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2
status=0
off=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -E '^[^ ]+: warning:' | cut -d: -f1 | sort -u)
if [ -n "$off" ]; then
    echo "off format (clang-format -i FILE):"
    echo "$off"
    status=1
fi
if ! git ls-files '*.sh' dev tools/wine-run | xargs shellcheck -S warning; then
    status=1
fi
exit $status
