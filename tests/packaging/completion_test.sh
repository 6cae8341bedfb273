#!/usr/bin/env bash
# Tab completion of korvex-convert as bash-completion runs it: each case types a command line,
# presses Tab at its end and compares the offered words with the expected ones.
#   completion_test.sh COMPLETION_SCRIPT PROGRAM_FOLDER SCRATCH_FOLDER
set -uo pipefail
completion=$(realpath "$1")
export PATH="$(cd "$2" && pwd):$PATH"
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/files/clips" "$scratch/files/cards"
touch "$scratch/files/clip one.mp4" "$scratch/files/cut.avi"
export HOME=$scratch/home KORVEX_APPDATA=$scratch/appdata

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"
cd "$scratch/files" || exit 1

# The words offered for LINE, sorted, one per line.
offered() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _korvex_convert
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

codes=$(korvex-convert --info | awk '/^  [0-9]+  /{ print $1 }' | sort)
all_options=$(korvex-convert --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
failures=0
check() {
  local line=$1 expected=$2 got
  got=$(offered "$line")
  if [ "$got" != "$(printf '%s\n' "$expected" | sort)" ]; then
    echo "FAILED: '$line' offers:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected"
    failures=$((failures + 1))
  fi
}

[ "$(wc -l <<<"$codes")" -ge 10 ] || { echo "--info listed no format codes"; exit 1; }
check "korvex-convert --" "$all_options"
check "korvex-convert --fo" "--format"
check "korvex-convert --format " "$codes"
check "korvex-convert --format 10" "$(grep '^10' <<<"$codes")"
check "korvex-convert --output-dir c" $'cards\nclips'
check "korvex-convert --appdata " $'cards\nclips'
check "korvex-convert --size-answer " $'no\nyes'
check "korvex-convert --jobs " "auto"
check "korvex-convert --progress " $'json\ntext'
check "korvex-convert --list c" $'cards\nclip one.mp4\nclips\ncut.avi'
check "korvex-convert --list -" "-"
check "korvex-convert --text " ""
check "korvex-convert --trim " ""
check "korvex-convert --dry-run c" $'cards\nclip one.mp4\nclips\ncut.avi'
check "korvex-convert --format 103 cu" "cut.avi"
check "korvex-convert --info c" $'cards\nclip one.mp4\nclips\ncut.avi'
check "korvex-convert -- --" ""

# The codes follow the settings folder given on the line.
mkdir -p "$scratch/other"
printf '[settings]\n' >"$scratch/other/korvexavimovconverter.ini"
check "korvex-convert --appdata $scratch/other --format 20" "$(grep '^20' <<<"$codes")"
[ -f "$scratch/other/korvexavimovformat.ini" ] ||
  { echo "FAILED: --info did not run with the --appdata folder of the line"; failures=$((failures + 1)); }

rm -rf "$scratch"
echo "$failures failed"
[ "$failures" -eq 0 ]
