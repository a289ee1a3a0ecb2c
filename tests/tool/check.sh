#!/usr/bin/env bash
# check.sh TOOL EXPECTED_DIR NAME CODE COMMAND
#
# Runs the shell COMMAND, in which `qevtool` is the built tool and $TMP a
# fresh scratch folder, from the source tree's root (the test's working
# folder). Passes when it exits with CODE and its standard output and error
# equal EXPECTED_DIR/NAME.out and NAME.err (an absent file: nothing). The
# tool checks on each run that the host holds nothing at its end
# (QEVTOOL_CHECK_LIVE). With QEV_TOOL_RECORD=1 the case writes what it got
# into the expected files instead (review the diff before committing it).
set -uo pipefail
tool=$1 expected=$2 name=$3 code=$4 command=$5
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export TMP QEVTOOL=$tool QEVTOOL_CHECK_LIVE=1
qevtool() { "$QEVTOOL" "$@"; }
export -f qevtool
bash -o pipefail -c "$command" >"$TMP/.out" 2>"$TMP/.err"
actual=$?
if [ "${QEV_TOOL_RECORD:-0}" = 1 ]; then
  for stream in out err; do
    rm -f "$expected/$name.$stream"
    [ -s "$TMP/.$stream" ] && cp "$TMP/.$stream" "$expected/$name.$stream"
  done
  echo "exit code $actual"
  [ "$actual" -eq "$code" ]
  exit
fi
ok=1
if [ "$actual" -ne "$code" ]; then
  echo "exit code $actual, expected $code"
  ok=0
fi
for stream in out err; do
  want="$expected/$name.$stream"
  [ -f "$want" ] || want=/dev/null
  if ! diff -u --label "expected $stream" --label "actual $stream" \
      "$want" "$TMP/.$stream"; then
    ok=0
  fi
done
[ "$ok" -eq 1 ]
