# Sourced: makes fresh Wine prefixes with the null display driver, quickly.
#   new_wine_prefix   -> prints the path of a new prefix (remove it with drop_wine_prefix)
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="

# One prepared prefix per machine; every run copies it.
_wine_template() {
  local template=${PELLACOR_WINE_TEMPLATE:-/tmp/pellacor-wine-template}
  (
    flock 9
    if [ ! -f "$template/.ready" ]; then
      rm -rf "$template"
      WINEPREFIX=$template $WINE wineboot -i >/dev/null 2>&1
      WINEPREFIX=$template $WINE reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      WINEPREFIX=$template $WINESERVER -w
      touch "$template/.ready"
    fi
  ) 9>"$template.lock"
  echo "$template"
}

new_wine_prefix() {
  local template prefix d
  template=$(_wine_template)
  prefix=$(mktemp -d /tmp/pellacor-wine.XXXXXX)
  # The system folder is large and only read: link it; everything else is copied.
  mkdir -p "$prefix/drive_c"
  for d in "$template"/drive_c/*; do
    if [ "$(basename "$d")" = windows ]; then cp -al "$d" "$prefix/drive_c/"; else cp -a "$d" "$prefix/drive_c/"; fi
  done
  cp -a "$template"/*.reg "$template/.update-timestamp" "$template/dosdevices" "$prefix/"
  echo "$prefix"
}

drop_wine_prefix() {
  WINEPREFIX=$1 $WINESERVER -k >/dev/null 2>&1
  rm -rf "$1"
}

# Windows form of a Unix path (Z: is the root in every prefix).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# PREFIX DPI: the prefix's system display scale, in dots per inch (96 is 100%), for the programs
# started after it.
set_wine_dpi() {
  WINEPREFIX=$1 $WINE reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f \
    >/dev/null 2>&1
}
