#!/usr/bin/env bash
# The README's account of what is built and tested matches the build: the formats it names as built and
# tested are exactly the ones this build produced, and every format the CMake files can add on another
# platform (the Audio Unit on macOS) is named as not tried, with its platform.
#
#   readme_formats_test.sh README PLUGIN_CMAKE ARTEFACT_DIR
set -uo pipefail

readme="${1:?usage: readme_formats_test.sh README PLUGIN_CMAKE ARTEFACT_DIR}"
cmakefile="${2:?}"
artefacts="${3:?}"
failures=0

tested="$(grep -m1 '^Built and tested on' "$readme")"
untried="$(grep -m1 '^Not tried:' "$readme")"
[ -n "$tested" ] || { echo "FAIL the README has no 'Built and tested on' line"; exit 1; }
[ -n "$untried" ] || { echo "FAIL the README has no 'Not tried:' line"; exit 1; }

built="$(cd "$artefacts" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)"
for format in VST3 LV2 Standalone AU AUv3 AAX Unity VST; do
  in_build=no; in_readme=no
  grep -qx "$format" <<<"$built" && in_build=yes
  grep -qw "$format" <<<"$tested" && in_readme=yes
  if [ "$in_build" != "$in_readme" ]; then
    echo "FAIL $format: built $in_build, named as built and tested $in_readme"
    failures=$((failures + 1))
  fi
done

if grep -q 'APPLE' "$cmakefile" && grep -q 'AU' "$cmakefile"; then
  for word in macOS "Audio Unit"; do
    grep -q "$word" <<<"$untried" || { echo "FAIL the 'Not tried' line does not name $word"; failures=$((failures + 1)); }
  done
fi

[ "$failures" -eq 0 ] && echo "ok   the README names what is built and tested, and what is not tried"
[ "$failures" -eq 0 ]
