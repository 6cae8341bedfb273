#!/usr/bin/env bash
# The options that `PROGRAM --help` shows and the options that the manual page describes must be
# the same: every --option anywhere in the help text, and every --option that starts an entry
# (the line after ".TP") of the page.
#   help_matches_manual.sh PROGRAM MANUAL_PAGE_SOURCE
set -euo pipefail
program=$1
page=$2

help_text=$("$program" --help)
help_options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help_text" | sort -u)
page_options=$(sed -n '/^\.TP/{n;p;}' "$page" | sed -E 's/^\.[A-Z]+ +//; s/\\-/-/g' |
  grep -oE -- '^--[a-z][a-z0-9-]*' | sort -u || true)

only_in_help=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
only_in_page=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
if [ -n "$only_in_help" ] || [ -n "$only_in_page" ]; then
  [ -z "$only_in_help" ] || echo "$program --help shows options that $page has no entry for" \
    "(add a .TP entry under OPTIONS):" $only_in_help
  [ -z "$only_in_page" ] || echo "$page describes options that $program --help does not show:" \
    $only_in_page
  exit 1
fi
echo "$(basename "$program"): the help and the manual page both have:" $help_options
