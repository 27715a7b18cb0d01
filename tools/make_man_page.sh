#!/usr/bin/env bash
# Makes the man page tarnevo.1 from the program's own help texts with
# help2man: the options are those of `tarnevo run --help`, the commands and
# the other commands' options come from `tarnevo --help`, `tarnevo report
# --help` and `tarnevo summarize --help`, so the page says what the binary
# says.
#   make_man_page.sh TARNEVO OUTPUT
set -euo pipefail
binary=$1
output=$2
include=$(mktemp)
trap 'rm -f "$include"' EXIT

# A help text as roff lines shown as they are: backslashes doubled, a line
# that begins with a dot or an apostrophe protected.
verbatim() {
    printf '.nf\n'
    sed -e 's/\\/\\\\/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
    printf '.fi\n'
}

{
    printf '[NAME]\ntarnevo \\- find genomic islands in bacterial genomes by k-mer composition\n\n'
    printf '[DESCRIPTION]\n'
    "$binary" --help | verbatim
    printf '.PP\nThe options below are those of \\fBtarnevo run\\fR.\n\n'
    printf '[OTHER COMMANDS]\n'
    for command in report summarize; do
        printf '.SS "tarnevo %s"\n' "$command"
        "$binary" "$command" --help | verbatim
    done
    printf '\n[FILES]\n'
    printf 'Each genome gets a folder in the output folder: islands.bed (the final calls), islands-first.bed (the\n'
    printf 'first-phase islands of a refined run), islands.gff3, windows.tsv, windows.bedgraph, plot.svg,\n'
    printf 'report.html, summary.tsv and a folder per record; the output folder keeps summary.tsv and index.html\n'
    printf 'over its genomes.\n\n'
    printf '[SEE ALSO]\nThe README and the reference in docs/, installed under share/doc/tarnevo.\n'
} > "$include"

help2man --no-info --no-discard-stderr --help-option="run --help" --version-option=--version \
    --name="find genomic islands in bacterial genomes by k-mer composition" --include="$include" \
    --output="$output" "$binary"
