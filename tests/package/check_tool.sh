#!/bin/sh
# check_tool.sh TOOL EXAMPLES VERSION: the installed qevtool loads the module
# installed with it, without --module, both say the package's VERSION, and
# the tool validates the worked example.
set -u
tool=$1 examples=$2 package_version=$3
version=$("$tool" --version) || exit 1
echo "$version"
case $version in
  *"module "*", version "*) ;;
  *) echo "the tool found no module"; exit 1 ;;
esac
case $version in
  "qevtool $package_version
module "*", version $package_version") ;;
  *) echo "expected the tool and the module at version $package_version"; exit 1 ;;
esac
out=$("$tool" validate --schema "$examples/person_schema.txt" --type Person \
  "$examples/person_invalid.txt")
code=$?
echo "$out"
[ "$code" -eq 1 ] || { echo "exit code $code, expected 1"; exit 1; }
want="$examples/person_invalid.txt:1:7: age (required, type != Age): Number below mininum value 0.000000
$examples/person_invalid.txt:1:15: name (required, type != string): Expected STRING was of invalid type"
[ "$out" = "$want" ] || { echo "expected:"; echo "$want"; exit 1; }
