#!/usr/bin/env bash
# End to end: no library planted beside the setup runs in it. The setup
# runs elevated from the folder it was saved to, where anything a web page
# saved lies beside it; Windows looks there first for a library that is not
# one of its protected ones (KnownDLLs). Under Wine, WINEDLLOVERRIDES
# "NAME=n,b" makes Wine take NAME.dll from there first in the same way.
#   imports    OrvaneSetup.exe and 7-zip32.dll import protected libraries only
#   stand-in   a program that loads the same system libraries the safe way,
#              with a marking copy of every other name planted: the marks
#              it gets are Wine's own doing (its libraries load what they
#              import with the default search), and are named
#   setup      the setup (yf123,1.0) with every other name it loads up to
#              the welcome page planted: it gets there, and nothing marks
# Run after scripts/demo.sh (its site and build).
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh"
demo="$build/demo"
[ -f "$demo/site/cu.txt" ] || { echo "run scripts/demo.sh first"; exit 1; }
work="$build/e2e-planting"
rm -rf "$work"
mkdir -p "$work"
mark="$build/planting/planted-mark.dll"
stand_in="$build/planting/stand-in.exe"
[ -f "$mark" ] && [ -f "$stand_in" ] ||
  cmake --build "$build" --target planted_mark planting_stand_in >/dev/null

# What Windows maps for every program from its KnownDLLs (and the
# libraries those import, which it maps the same way), and comctl32, which
# the manifest's side-by-side version 6 names: never looked for beside a
# program. Under Wine a planted copy of one of them replaces it in every
# program (Wine stops before main), so for these the import tables are the
# test.
protected="advapi32 comctl32 gdi32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32 ws2_32
  ntdll kernelbase ucrtbase win32u sechost rpcrt4 combase shcore imm32"
is_protected() { [[ " $(echo $protected) " == *" $1 "* ]]; }
# Libraries the stand-in loads itself: a mark of one of these would mean
# even the safe way keeps nothing out.
own_loads="msftedit gdiplus wininet winmm bcrypt"

objdump=i686-w64-mingw32-objdump
[ "$preset" = windows ] || objdump=x86_64-w64-mingw32-objdump
imports() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sed 's/\.dll$//'; }

e2e_begin
start_server "$demo/site" "$work/server.log" "$work/server.out" ||
  { echo "server did not start"; exit 1; }

# --- the import tables --------------------------------------------------
unprotected=""
for file in "$build/OrvaneSetup.exe" "$build/7-zip32.dll"; do
  for name in $(imports "$file"); do
    is_protected "$name" || unprotected="$unprotected $(basename "$file"):$name"
  done
done
[ -z "$unprotected" ]
verdict $? "imports: only libraries Windows protects${unprotected:+ (not:$unprotected)}"

# plant DIR NAME...: a marking copy of each NAME beside the program in DIR.
plant() {
  local dir=$1 name
  shift
  for name in "$@"; do cp "$mark" "$dir/$name.dll"; done
}
marks() { (cd "$1" && ls -- *.dll.mark 2>/dev/null | sed 's/\.dll\.mark$//' | tr 'A-Z' 'a-z'); }
# The override that makes Wine take each NAME from the program's folder;
# a program that a planted copy breaks ends without Wine's debugger.
prefer_planted() {
  local IFS=,
  echo "$WINEDLLOVERRIDES;winedbg.exe=d;$*=n,b"
}

# run_setup DIR [NAME...]: the setup in DIR (yf123,1.0) with the NAMEs
# planted, until its welcome page (or a minute); 0 when it got there.
run_setup() {
  local dir=$1 reached=1
  shift
  mkdir -p "$dir"
  cp "$build/OrvaneSetup.exe" "$dir/"
  plant "$dir" "$@"
  WINEDLLOVERRIDES=$(prefer_planted "$@") orvane_wine "$dir/OrvaneSetup.exe" yf123,1.0 \
    >"$dir/run.txt" 2>&1 &
  pid=$!
  driver --timeout 60000 wait ready 1009 >/dev/null 2>&1 && reached=0
  wineserver -k 2>/dev/null
  wait "$pid" 2>/dev/null
  return $reached
}

# --- what the setup loads up to the welcome page (Wine's loader trace) ---
mkdir -p "$work/trace"
cp "$build/OrvaneSetup.exe" "$work/trace/"
WINEDEBUG=+loaddll orvane_wine "$work/trace/OrvaneSetup.exe" yf123,1.0 >"$work/trace.txt" 2>&1 &
pid=$!
driver --timeout 60000 wait ready 1009 >/dev/null 2>&1
wineserver -k 2>/dev/null
wait "$pid" 2>/dev/null
candidates=$(sed -n 's/.*Loaded L"\([^"]*\)".*/\1/p' "$work/trace.txt" | sed 's/.*\\//' |
  tr 'A-Z' 'a-z' | sed -n 's/\.dll$//p' | sort -u | while read -r name; do
    is_protected "$name" || echo "$name"
  done)
# The names the wizard itself loads at run time are planted whether the
# trace saw them or not.
candidates=$(printf '%s\n' $candidates $own_loads psapi riched20 riched32 | sort -u)
[ -n "$candidates" ]
verdict $? "trace: unprotected names the setup loads up to the welcome page, or at run time: $(echo $candidates)"

# --- the stand-in: what Wine loads whatever a program does ---------------
plants=$candidates
anyway=""
stand_in_done=1
for round in $(seq 1 12); do
  dir="$work/stand-in-$round"
  mkdir -p "$dir"
  cp "$stand_in" "$dir/"
  plant "$dir" $plants
  WINEDLLOVERRIDES=$(prefer_planted $plants) orvane_wine "$dir/stand-in.exe" >"$dir/run.txt" 2>&1 &
  wait_exit $!
  found=$(marks "$dir")
  anyway="$anyway $found"
  grep -q '^done' "$dir/run.txt" && { stand_in_done=0; break; }
  # A planted copy stopped it: set what marked aside and run again.
  [ -n "$found" ] || break
  plants=$(printf '%s\n' $plants | grep -vxF -f <(printf '%s\n' $found))
done
anyway=$(printf '%s\n' $anyway | sort -u | tr '\n' ' ')
own_marked=$(printf '%s\n' $anyway | grep -xF -f <(printf '%s\n' $own_loads) | tr '\n' ' ')
[ "$stand_in_done" = 0 ] && [ -z "$own_marked" ]
verdict $? "stand-in: Wine's own libraries load these beside it anyway: ${anyway:-none}${own_marked:+ (its own loads marked: $own_marked)}"

# --- the setup, with everything else planted ----------------------------
plants=$(printf '%s\n' $candidates | grep -vxF -f <(printf '%s\n' $anyway x))
run_setup "$work/setup" $plants
reached=$?
marked=$(marks "$work/setup" | tr '\n' ' ')
[ "$reached" = 0 ] && [ -z "$marked" ]
verdict $? "setup: $(echo $plants | wc -w) names planted, welcome page reached, no mark${marked:+ (marked: $marked)}"

summary "planted libraries"
