#!/usr/bin/env bash
# make install's layout, through cmake --install of a build into a fresh
# prefix: the binary that runs, the man page made from its help (naming the
# run options), the README and docs, and the workflow.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
chmod 755 "$prefix"
trap 'rm -rf "$prefix"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
    local description=$1
    shift
    if "$@" > /dev/null 2>&1; then echo "ok: $description"; else echo "FAILED: $description" >&2; failures=$((failures + 1)); fi
}
if [[ ! -f $build/tarnevo.1 ]]; then
    if [[ ${TARNEVO_ALLOW_MISSING_TOOLS:-} == 1 ]]; then
        echo "skipped: no man page was made (help2man, Debian package help2man, is missing)"
        exit 77
    fi
    echo "FAILED: $build/tarnevo.1 is missing; install help2man (Debian package help2man), or set TARNEVO_ALLOW_MISSING_TOOLS=1 to skip" >&2
    exit 1
fi
cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log" >&2; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
check "the binary runs from the prefix" bash -c "'$prefix/bin/tarnevo' --version | grep -qx 'tarnevo [0-9.]*'"
page=$prefix/share/man/man1/tarnevo.1
check "the man page is installed" test -s "$page"
check "the man page names the program" grep -q '^\.SH NAME' "$page"
for option in fdr seed verbose known islands outdir; do
    check "the man page lists --$option" grep -q -- "-\\\\-$option" "$page"
done
check "the man page holds the other commands" grep -q 'tarnevo summarize' "$page"
check "the README is installed" cmp "$source/README.md" "$prefix/share/doc/tarnevo/README.md"
for doc in "$source"/docs/*.md; do
    check "docs/$(basename "$doc") is installed" cmp "$doc" "$prefix/share/doc/tarnevo/docs/$(basename "$doc")"
done
check "the workflow is installed" cmp "$source/workflow/Snakefile" "$prefix/share/tarnevo/workflow/Snakefile"
check "the workflow's config is installed" test -f "$prefix/share/tarnevo/workflow/config.yaml"
[[ $failures -eq 0 ]]
