#!/usr/bin/env bash
# The Debian packages as an administrator and a developer meet them: lintian's verdict, dpkg -i,
# both programs run from the PATH, the Ansible module, the manual page, bash completion of a
# file's section and key names, the examples built against the installed -dev package, the
# Python package with the system's python3, and
# dpkg --purge leaving nothing behind. dpkg needs root; elsewhere the test is skipped.
# Usage: debian-package.sh PACKAGE.deb...
set -euo pipefail

debs=()
for deb in "$@"; do debs+=("$(realpath "$deb")"); done
here=$(dirname "$0")
# shellcheck source=../app/xvfb-session.sh
source "$here/../app/xvfb-session.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [[ $(id -u) != 0 ]]; then
  echo "SKIP: installing a package needs root"
  exit 0
fi
names=()
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  names+=("$name")
  state=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || echo not-installed)
  [[ $state == not-installed ]] || fail "$name is on this machine already ($state); remove it first"
done
version=$(dpkg-deb -f "${debs[0]}" Version)

echo "--- lintian"
lintian --fail-on error,warning "${debs[@]}" || fail "lintian finds errors or warnings"

# What the packages bring that the machine does not have yet must all be gone at the end.
new=()
for deb in "${debs[@]}"; do
  mapfile -t brought < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' |
    grep -v '^/\?$')
  for path in "${brought[@]}"; do
    [[ -e $path ]] || new+=("$path")
  done
done

work=$(mktemp -d)
trap 'end_session; dpkg --purge "${names[@]}" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

echo "--- run paths"
mkdir -p "$work/contents"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/contents"; done
python3 "$here/../security/run_paths.py" package "$work/contents" || fail "a packaged file has a run path"

echo "--- the library's symbols file"
# Lists exactly what the shared library exports, so that a changed interface is noticed.
for deb in "${debs[@]}"; do
  [[ $(dpkg-deb -f "$deb" Package) == libsafeini1 ]] || continue
  mkdir -p "$work/symbols"
  dpkg-deb -x "$deb" "$work/symbols/pkg" && dpkg-deb -e "$deb" "$work/symbols/pkg/DEBIAN"
  (cd "$work/symbols" && dpkg-gensymbols -plibsafeini1 -v"$version" -Ppkg -O/dev/null -c4 \
    -Ipkg/DEBIAN/symbols -e"$(echo "$PWD"/pkg/usr/lib/*/libsafeini.so.1.*)") ||
    fail "the symbols file is out of date"
done

echo "--- dpkg -i"
# Whatever parts of /usr/share this machine trims from packages, these are checked whole.
dpkg --path-include='*' -i "${debs[@]}" >/dev/null || fail "dpkg -i failed"

echo "--- safeini from the PATH"
[[ $(command -v safeini) == /usr/bin/safeini ]] || fail "safeini is $(command -v safeini)"
[[ $(safeini --version) == "safeini $version" ]] || fail "version: $(safeini --version)"
ini=$work/settings.ini
safeini set "$ini" Alpha First 1 && safeini set "$ini" Alpha Second 2 &&
  safeini set-int "$ini" Beta Count 3 || fail "safeini set"
[[ $(safeini get "$ini" Alpha Second) == 2 ]] || fail "safeini get"

echo "--- the Ansible module, found by Ansible without configuration"
if command -v ansible-doc >/dev/null; then
  module=/usr/share/ansible/plugins/modules/safeini.py
  (unset ANSIBLE_LIBRARY && ansible-doc safeini) >"$work/ansible-doc" 2>&1 ||
    fail "ansible-doc safeini: $(cat "$work/ansible-doc")"
  grep -q "$module" "$work/ansible-doc" ||
    fail "ansible-doc shows another safeini: $(head -1 "$work/ansible-doc")"
  switch=$work/ansible.ini
  (unset ANSIBLE_LIBRARY && ANSIBLE_HOME=$work/ansible ansible localhost -c local -m safeini \
    -a "path=$switch section=ABD key=Recompute value=0 type=int") >"$work/ansible.log" 2>&1 ||
    fail "the module failed: $(cat "$work/ansible.log")"
  [[ $(safeini get "$switch" ABD Recompute) == 0 ]] || fail "the module wrote nothing"
else
  echo "SKIP: ansible-core is not installed"
fi

echo "--- statswitch from the PATH, on a private X server"
[[ $(command -v statswitch) == /usr/bin/statswitch ]] || fail "statswitch is $(command -v statswitch)"
start_xvfb
export WINDIR=$work
start_program statswitch
window=$(wait_for_window 'ЗЕЛВАРС') || fail "statswitch shows no window"
press "$window" space
for _ in $(seq 200); do
  [[ $(safeini get-int "$WINDIR/cnf.ini" ABD Recompute 1) == 0 ]] && break
  sleep 0.05
done
[[ $(safeini get-int "$WINDIR/cnf.ini" ABD Recompute 1) == 0 ]] || fail "the switch wrote nothing"
end_session

echo "--- the manual page"
page=/usr/share/man/man1/safeini.1.gz
[[ $(man -w safeini) == "$page" ]] || fail "man finds $(man -w safeini 2>&1)"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/page" 2>"$work/warnings" ||
  fail "man -l failed"
[[ ! -s $work/warnings ]] || fail "the page has faults: $(cat "$work/warnings")"
for heading in NAME SYNOPSIS COMMANDS 'EXIT STATUS' 'STORED FORM' EXAMPLES; do
  grep -q "^$heading" "$work/page" || fail "the page has no $heading"
done

echo "--- bash completion"
# Completes the words given, the last being the one under the cursor; prints the offers.
complete_words() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion safeini || exit 1
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    $(complete -p safeini | sed -n "s/.*-F \([^ ]*\) .*/\1/p") safeini
    printf "%s\n" "${COMPREPLY[@]}"
  ' complete_words "$@"
}
[[ $(complete_words safeini set-i) == set-int ]] || fail "commands: $(complete_words safeini set-i)"
[[ $(complete_words safeini get "$ini" "") == $'Alpha\nBeta' ]] ||
  fail "sections: $(complete_words safeini get "$ini" "")"
[[ $(complete_words safeini get "$ini" Alpha S) == Second ]] ||
  fail "keys: $(complete_words safeini get "$ini" Alpha S)"

echo "--- the examples, built against the installed library"
examples=$(realpath "$here/../../examples")
if [[ " ${names[*]} " == *" libsafeini-dev "* ]]; then
  cmake -S "$examples/cpp" -B "$work/cpp" -G Ninja >/dev/null && cmake --build "$work/cpp" >/dev/null ||
    fail "the C++ example does not build with find_package(safeini)"
  make -s -f "$examples/c/Makefile" -C "$work" VPATH="$examples/c" >/dev/null ||
    fail "the C example does not build with pkg-config"
  "$work/example-c" write "$work/c.ini" >/dev/null || fail "the C example failed"
  "$work/cpp/example-cpp" "$work/cpp.ini" >/dev/null || fail "the C++ example failed"
  [[ $(safeini get-int "$work/c.ini" "C example" Count 0) == 42 ]] || fail "safeini reads no Count"
fi

echo "--- the Python package, with the system's python3"
if [[ " ${names[*]} " == *" python3-safeini "* ]]; then
  [[ $(dpkg-deb -f "$(printf "%s\n" "${debs[@]}" | grep /python3-safeini_)" Architecture) == all ]] ||
    fail "python3-safeini is not for every architecture"
  /usr/bin/python3 "$examples/python/safeini_example.py" "$work/py.ini" >/dev/null ||
    fail "the Python example failed"
  [[ $(safeini get-int "$work/py.ini" "Python example" Count 0) == 4 ]] ||
    fail "safeini reads no Count of the Python example"
  # The module reads what safeini wrote.
  read_back=$(/usr/bin/python3 -c 'import safeini, sys
with safeini.open(sys.argv[1]) as f: print(f.get("Alpha", "Second"), f.keys("Alpha"))' "$ini")
  [[ $read_back == "2 ['First', 'Second']" ]] ||
    fail "the Python package does not read what safeini wrote: $read_back"
fi

echo "--- dpkg --purge"
dpkg --purge "${names[@]}" >/dev/null || fail "dpkg --purge failed"
for name in "${names[@]}"; do
  state=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || echo not-installed)
  [[ $state == not-installed ]] || fail "dpkg still knows $name ($state)"
done
for path in "${new[@]}"; do
  [[ ! -e $path ]] || fail "$path is left behind"
done
echo "PASS: ${names[*]}"
