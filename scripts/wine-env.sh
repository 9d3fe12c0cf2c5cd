# Sourced by the Wine scripts: the environment every Windows program of the tests runs in.
# The prefix is the first argument of the script that sources this file.

WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}

export WINEPREFIX
WINEPREFIX=$(realpath -m "$1")
export WINEDEBUG=-all
# No .NET or HTML engine: the prefix is made without asking to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the ANSI code page from the locale: Russian gives 1251, the code page of the
# program's texts.
export LC_ALL=ru_RU.UTF-8
