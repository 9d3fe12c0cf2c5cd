#!/usr/bin/env bash
# The bash completion of safeini, from the source tree, against the tool of this build: names
# that mean something to the shell offered quoted, sections with ':' or '=' completing their
# keys, partly typed quoted or escaped words, options after the command.
# Usage: bash-completion.sh COMPLETION-FILE SAFEINI
set -euo pipefail

completion=$(realpath "$1")
tool=$(realpath "$2")
bash_completion=/usr/share/bash-completion/bash_completion
if [[ ! -r $bash_completion ]]; then
  echo "SKIP: the bash-completion package is not installed"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
ln -s "$tool" "$scratch/bin/safeini"
ini=$scratch/names.ini
printf '%s\r\n' '[My Section]' 'key two=2' '[a:b]' 'k1=1' 'key two=2' '[x=y]' 'k=1' \
  '[Bang!]' 'k=1' '[{brace}]' 'k=1' '[c,d]' 'k=1' '[#hash]' 'k=1' '[~tilde]' 'k=1' >"$ini"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Completes the command line given as one text, the cursor at its end, as bash would: the
# words split at blanks outside quotes and at ':' and '='. Prints the offers, one a line.
complete_line() {
  PATH=$scratch/bin:$PATH bash -c '
    source "$1"
    source "$2"
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    COMP_WORDS=()
    word="" quote=""
    printf -v single "\x27"
    for ((i = 0; i < ${#COMP_LINE}; i++)); do
      c=${COMP_LINE:i:1}
      if [[ -n $quote ]]; then
        word+=$c
        [[ $c == "$quote" ]] && quote=""
      elif [[ $c == \" || $c == "$single" ]]; then
        word+=$c quote=$c
      elif [[ $c == "\\" ]]; then
        word+=$c${COMP_LINE:i+1:1}
        ((i += 1))
      elif [[ $c == " " ]]; then
        [[ -n $word ]] && COMP_WORDS+=("$word")
        word=""
      elif [[ $c == [:=] ]]; then
        [[ -n $word ]] && COMP_WORDS+=("$word")
        COMP_WORDS+=("$c")
        word=""
      else
        word+=$c
      fi
    done
    COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _safeini safeini
    printf "%s\n" "${COMPREPLY[@]}"
  ' complete_line "$bash_completion" "$completion" "$1"
}

expect() {
  local line=$1 want=$2 got
  got=$(complete_line "$line")
  [[ $got == "$want" ]] || fail "$line: offered [$got], wanted [$want]"
}

# Each name quoted as the shell needs it.
expect "safeini get $ini " "$(printf '%s\n' 'My\ Section' 'a:b' 'x=y' 'Bang\!' '\{brace\}' \
  'c\,d' '\#hash' '\~tilde')"
# The keys of a section whose name holds ':' or '='; an offer replaces the text after the last
# ':' or '=' only.
expect "safeini get $ini a:b k" "$(printf '%s\n' 'k1' 'key\ two')"
expect "safeini get $ini x=y " "k"
expect "safeini get $ini a:" "b"
# A word typed with an open quote or a backslash.
expect "safeini get $ini 'My S" "My Section"
expect "safeini get $ini \"My S" "My Section"
expect "safeini get $ini My\\ S" 'My\ Section'
expect "safeini get $ini 'My Section' 'key t" "key two"
# Options after the command.
expect "safeini get --plain $ini B" 'Bang\!'
expect "safeini merge $ini --ex" "--existing"
expect "safeini --plain me" "merge"

if ((failures)); then
  exit 1
fi
echo "bash completion: all offers as expected"
