#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are
# missing, so a machine that has them all goes on within a second.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  xvfb xauth xdotool x11-utils openbox fonts-dejavu-core fonts-wine
  clang libclang-rt-14-dev
  hyperfine
  dpkg-dev file lintian man-db bash-completion
  # The attacks of other accounts: access lists a write must keep.
  acl
  # The Windows build: the MinGW-w64 cross compilers, GoogleTest's sources to cross-build it,
  # Wine to run the Windows tests, and the Russian locale that gives Wine code page 1251.
  g++-mingw-w64-x86-64-posix googletest wine64 locales python3
  # The Windows program's icon made from Linux's picture, and its resources read in a test.
  icoutils python3-pefile
  # The Windows installer.
  nsis
  # The Ansible module's test: a playbook run on many hosts of this machine.
  ansible-core
  # The Python package's tests.
  python3-pytest
  # The benchmarks' peer for a command that reads one value: GLib's key files.
  libglib2.0-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  sudo="sudo"
fi

if ((${#missing[@]} > 0)); then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -x 'ru_RU.utf8' >/dev/null; then
  echo "Generating the locale ru_RU.UTF-8"
  $sudo localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
