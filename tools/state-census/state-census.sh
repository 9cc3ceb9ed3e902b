#!/bin/bash
# Counts the program-wide state of TARNXFR (program/, tests and benchmarks
# left out) over the Windows tree's compile commands:
#   variables  mutable variables at namespace scope (defined in program/)
#   externs    `extern` declarations of mutable variables in program/ headers
#   run-reads  mentions of CurrentRun in program/ sources
#   readers    functions that read or write such a variable
#   non-entry  those of them that are not where Windows calls the program
#              (window, dialog, hook and timer procedures, exported entries,
#              WinMain); -v lists them, each by its file, line and first line
# Needs a configured build/win32 (./tarn build) and clang-query.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
db=build/win32
gcc=$(ls -d /usr/lib/gcc/i686-w64-mingw32/*-posix | sort -V | tail -1)
extra=(--extra-arg=--target=i686-w64-mingw32 --extra-arg=-Wno-everything)
for dir in include/c++ include/c++/i686-w64-mingw32 include/c++/backward include include-fixed; do
  extra+=(--extra-arg=-isystem"$gcc/$dir")
done
extra+=(--extra-arg=-isystem/usr/i686-w64-mingw32/include)
mapfile -t files < <(python3 - "$db" <<'PY'
import json, sys
for e in json.load(open(sys.argv[1] + "/compile_commands.json")):
    f = e["file"]
    if "/program/" in f and "/tests/" not in f and "/bench/" not in f:
        print(f)
PY
)
global='varDecl(hasGlobalStorage(), unless(isStaticLocal()), unless(hasType(isConstQualified())), isExpansionInFileMatching("/program/"))'
query=$(mktemp)
trap 'rm -f "$query"' EXIT
cat >"$query" <<Q
set output diag
set bind-root false
match varDecl(hasGlobalStorage(), unless(isStaticLocal()), unless(hasType(isConstQualified())), isDefinition(), isExpansionInFileMatching("/program/")).bind("variable")
match declRefExpr(to($global), hasAncestor(functionDecl(isDefinition()).bind("reader")))
Q
out=$(clang-query -p "$db" "${extra[@]}" -f "$query" "${files[@]}" 2>/dev/null || true)
# Each bound declaration as "file:line<TAB>its first source line", once.
bound() {
  grep -A1 -E ": note: \"$1\" binds here" <<<"$out" | grep -v '^--$' | paste - - |
    sed -E 's/:[0-9]+: note: [^\t]*//' | sort -u
}
readers=$(bound reader)
# Where Windows calls the program.
entry='CALLBACK|WINAPI|WinMain'
echo "variables  $(bound variable | grep -c . || true)"
echo "externs    $(grep -rhE '^\s*extern [^"(]*;' program --include=*.h --exclude-dir=tests | grep -vc 'extern const')"
echo "run-reads  $(grep -rhoE '\bCurrentRun\b' program --include=*.cpp --include=*.h --exclude-dir=tests --exclude-dir=bench | wc -l)"
echo "readers    $(grep -c . <<<"$readers" || true)"
echo "non-entry  $(grep -vcE "$entry" <<<"$readers" || true)"
if [ "${1:-}" = -v ]; then grep -vE "$entry" <<<"$readers" | sed "s|^$root/||"; fi
