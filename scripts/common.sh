# Shared by scripts/play and scripts/test: install what is missing, build, and
# make sure there is an X display for the game and its tests.

TRELVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TRELVANE_BUILD=${TRELVANE_BUILD:-$TRELVANE_ROOT/build}
# clang and libclang-rt-14-dev: the libFuzzer targets (scripts/fuzz) and their
# sanitizer runtimes; clang-format: the format check (scripts/check_format);
# strace: the crash-safety and file-access tests stop and watch the real game
# at its system calls; evilwm: a small window manager for the full-screen
# test (without one the X server never grants a full-screen request);
# libxdamage-dev: the end-to-end tests count the game's frames by the
# damage each one does to its window.
TRELVANE_PACKAGES="cmake g++ pkg-config libode-dev libpng-dev zlib1g-dev libsdl2-dev libgl-dev \
libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool libgl1-mesa-dri \
clang clang-format libclang-rt-14-dev strace evilwm libxdamage-dev"
TRELVANE_JOBS=${TRELVANE_JOBS:-$(nproc)}

trelvane_install_deps() {
  local missing="" p
  for p in $TRELVANE_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Trelvane needs these Debian packages:$missing" >&2
    echo "Install them with: sudo apt-get install$missing" >&2
    return 1
  fi
  echo "Installing:$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq $missing >/dev/null
}

# trelvane_build [-DSETTING=VALUE...] [TARGET...]: configures with the
# settings and builds the given targets, or everything (the game, its data,
# the tools, every test and benchmark).
trelvane_build() {
  local configure=() targets=() a
  for a in "$@"; do
    case "$a" in
      -D*) configure+=("$a") ;;
      *) targets+=(--target "$a") ;;
    esac
  done
  cmake -S "$TRELVANE_ROOT" -B "$TRELVANE_BUILD" "${configure[@]}" >/dev/null || return 1
  cmake --build "$TRELVANE_BUILD" -j "$TRELVANE_JOBS" "${targets[@]}"
}

# Starts Xvfb on a free display number when no display is set; the server is
# ended when the calling script exits. -noreset: tests connect and leave side
# by side, and a server starting over after its last client left would refuse
# the ones that come meanwhile.
trelvane_need_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n=99
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  TRELVANE_XVFB_PID=$!
  trap 'kill $TRELVANE_XVFB_PID 2>/dev/null' EXIT
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && return 0
    sleep 0.05
  done
  echo "Xvfb did not start on :$n" >&2
  return 1
}
