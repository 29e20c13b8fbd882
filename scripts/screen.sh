# Sourced by the screenshot scripts: start_screen NUMBER starts Xvfb on display :NUMBER and makes
# a Wine prefix that draws on it (the test prefixes use the null driver and draw nowhere). It sets
# `display` and `prefix`; both go when the script exits, with the screen's scratch file.
# set_scale PERCENT sets the display scale for the programs started after it; shoot PNG PROGRAM
# [ARGS...] runs a program on Wine's virtual desktop and photographs the screen into PNG.
_screen_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$_screen_scripts/wine-prefix.sh"

start_screen() {
  display=:$1
  screen_size=${SCREEN_SIZE:-1280x1024}
  Xvfb "$display" -screen 0 "${screen_size}x24" -nolisten tcp >/dev/null 2>&1 &
  _screen_xvfb=$!
  prefix=$(new_wine_prefix)
  screen_scratch=$(mktemp --suffix=.xwd)
  trap _stop_screen EXIT
  WINEPREFIX=$prefix $WINE reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1
  sleep 1
}

_stop_screen() {
  if [ -n "${screen_scratch:-}" ]; then rm -f "$screen_scratch"; fi
  drop_wine_prefix "$prefix"
  kill "$_screen_xvfb" 2>/dev/null || true
}

set_scale() {
  # The system's scale is read when a program starts: each one started after this sees it.
  set_wine_dpi "$prefix" $(($1 * 96 / 100))
  WINEPREFIX=$prefix $WINESERVER -w
}

shoot() {
  local png=$1 pid
  shift
  DISPLAY=$display WINEPREFIX=$prefix $WINE explorer /desktop=shot,"$screen_size" "$@" &
  pid=$!
  sleep "${SCREENSHOT_DELAY:-7}"
  xwd -root -silent -display "$display" > "$screen_scratch"
  python3 "$_screen_scripts/xwd_to_png.py" "$screen_scratch" "$png"
  wait "$pid" || true
  WINEPREFIX=$prefix $WINESERVER -w
  echo "$png"
}
