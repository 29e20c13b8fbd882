# Sourced by the screenshot scripts: start_screen NUMBER starts Xvfb on display :NUMBER and makes
# a Wine prefix that draws on it (the test prefixes use the null driver and draw nowhere). It sets
# `display` and `prefix`; both go when the script exits, with the file named in `screen_scratch`.
. "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"

start_screen() {
  display=:$1
  screen_size=${SCREEN_SIZE:-1280x1024}
  Xvfb "$display" -screen 0 "${screen_size}x24" -nolisten tcp >/dev/null 2>&1 &
  _screen_xvfb=$!
  prefix=$(new_wine_prefix)
  trap _stop_screen EXIT
  WINEPREFIX=$prefix $WINE reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1
  sleep 1
}

_stop_screen() {
  if [ -n "${screen_scratch:-}" ]; then rm -f "$screen_scratch"; fi
  drop_wine_prefix "$prefix"
  kill "$_screen_xvfb" 2>/dev/null || true
}
