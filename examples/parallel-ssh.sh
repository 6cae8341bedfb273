#!/usr/bin/env bash
# Converts a list of files on several machines over SSH with GNU parallel: every worker runs
# korvex-convert on its own share of the list, so no file is converted twice, and running the
# script again after a failure converts only what is missing.
#
#   examples/parallel-ssh.sh HOSTS LIST SOURCES OUTPUT REPORTS [korvex-convert options...]
#
# HOSTS    a file of SSH logins, one a line ("user@host"; "N/user@host" runs N workers on that
#          host; ":" is this machine). Blank lines and lines starting with "#" are skipped.
# LIST     the files to convert, one path a line, as every host sees them
# SOURCES  the folder the listed files lie in; their sub-folders are kept under OUTPUT
# OUTPUT   the output folder; REPORTS receives one JSON report per share
# Extra options (--format CODE, --trim ..., --jobs N) go to every worker.
#
# Every host must see LIST, SOURCES, OUTPUT and REPORTS under the same paths (a shared NFS or
# SMB mount) and have korvex-convert on its PATH (or set KORVEX_CONVERT to its path there).
# The outputs then appear in OUTPUT as they finish; nothing has to be gathered. Progress comes
# back as JSON lines on standard output, each line led by its share.
set -euo pipefail

if [ $# -lt 5 ]; then
  sed -n '2,18p' "$0" >&2
  exit 2
fi
hosts=$1 list=$2 sources=$3 output=$4 reports=$5
shift 5
program=${KORVEX_CONVERT:-korvex-convert}

# One worker per host unless the line says "N/": each worker is one share.
logins=$(mktemp)
trap 'rm -f "$logins"' EXIT
shares=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  if [[ $line =~ ^([0-9]+)/ ]]; then
    shares=$((shares + BASH_REMATCH[1]))
    echo "$line"
  else
    shares=$((shares + 1))
    echo "1/$line"
  fi
done <"$hosts" >"$logins"
if [ "$shares" -eq 0 ]; then
  echo "parallel-ssh.sh: $hosts names no host" >&2
  exit 2
fi

mkdir -p "$reports"
# --jobs 100%: as many workers on a host as its "N/". --retries: a share whose host failed is
# run again, on any host; --skip-done makes that safe. -q passes every argument as it is.
exec parallel --will-cite --sshloginfile "$logins" --jobs 100% --retries 2 \
  --line-buffer --tagstring 'share {}' -q \
  "$program" --list "$list" --base "$sources" --output-dir "$output" \
  --output-name '{dir}/{name}.{ext}' --skip-done --progress json \
  --shard "{}/$shares" --report "$reports/share-{}.json" "$@" \
  ::: $(seq 1 "$shares")
