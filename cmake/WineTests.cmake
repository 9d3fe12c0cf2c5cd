# The Windows programs of a cross build run under Wine when CTest runs them: every test program
# and every test that names one goes through scripts/wine-run.sh, in a scratch prefix inside the
# build directory. scripts/wine-stop.sh ends that prefix's Wine server after the tests.
set(SAFEINI_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix CACHE PATH
    "The scratch Wine prefix the Windows tests run in")
# Scripts that run Windows programs themselves take this: the run script and the prefix.
set(SAFEINI_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${SAFEINI_WINEPREFIX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --test ${SAFEINI_WINEPREFIX})
