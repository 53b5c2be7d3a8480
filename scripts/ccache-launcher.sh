#!/bin/sh
# The build's compiler launcher when ccache is installed (CMakeLists.txt):
#   ccache-launcher.sh <ccache> <compiler> <arguments...>
# Every file is compiled with a precompiled header given by -include, and ccache reuses such
# compilations only when it may ignore the header's macro definitions and time macros and the file
# times of headers made by the build. The caller's own CCACHE_SLOPPINESS settings are kept.
CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_SLOPPINESS
exec "$@"
