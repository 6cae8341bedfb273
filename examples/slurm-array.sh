#!/usr/bin/env bash
# A Slurm array job that converts a list of files: each array task converts its own share of
# the list (korvex-convert reads SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_COUNT and
# SLURM_ARRAY_TASK_MIN, so "--array=1-8" and "--array=0-7" both make eight shares). Submitting
# it again after tasks failed converts only what is missing.
#
#   sbatch --export=ALL,ARCHIVE=/shared/archive examples/slurm-array.sh
#
# ARCHIVE holds sources/ (the files, in any sub-folders) and list.txt (one path a line, e.g.
# made with `find "$ARCHIVE/sources" -type f > "$ARCHIVE/list.txt"`). The outputs appear in
# $ARCHIVE/converted/ with the sources' sub-folders, the reports in $ARCHIVE/reports/ (one
# JSON file per task), and each task's JSON progress lines in its Slurm output file. ARCHIVE
# must lie on storage that every node mounts; korvex-convert must be on the nodes' PATH (or
# set KORVEX_CONVERT). FORMAT is the output format's code (`korvex-convert --info` lists them).
#
#SBATCH --job-name=korvex-convert
#SBATCH --array=1-8
#SBATCH --cpus-per-task=4
#SBATCH --output=korvex-convert-%A_%a.out
set -euo pipefail

archive=${ARCHIVE:?set ARCHIVE to the folder with sources/ and list.txt}
format=${FORMAT:-1}
mkdir -p "$archive/converted" "$archive/reports"
exec "${KORVEX_CONVERT:-korvex-convert}" --format "$format" \
  --list "$archive/list.txt" --base "$archive/sources" \
  --output-dir "$archive/converted" --output-name '{dir}/{name}.{ext}' --skip-done \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --progress json \
  --report "$archive/reports/task-${SLURM_ARRAY_TASK_ID:-all}.json"
