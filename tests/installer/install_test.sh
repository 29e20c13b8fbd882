#!/bin/bash
# The Windows package as an administrator uses it, under Wine in a fresh prefix: a silent install,
# Pellacor started from the Run entry prints a job, a silent uninstall closes it and removes what
# was installed but not the user's settings; an interactive install into another folder starts
# Pellacor; a repair, an upgrade, a refused downgrade, and an uninstall with Pellacor not running.
# Needs the release that scripts/package.sh makes (build/release, build/release-stage,
# build/release-tree).
# Usage: install_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
release=$root/build/release
tree=$root/build/release-tree
. "$root/scripts/wine-prefix.sh"

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "  ok: $1"; }
fail() { failed=$((failed + 1)); echo "  FAILED: $1"; }
check() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
same() { [ "$1" = "$2" ] || { echo "    got [$1], expected [$2]"; return 1; }; }
not() { ! "$@"; }

msi=$(ls "$release"/Pellacor-*.msi 2>/dev/null | head -n 1)
if [ -z "$msi" ]; then
  echo "install_test: no package in $release: run scripts/package.sh first" >&2
  exit 1
fi
name=$(basename "$msi" .msi)
version=${name#Pellacor-}
stage=$root/build/release-stage/$name

echo "checksums:"
check "sha256sum -c SHA256SUMS" bash -c "cd '$release' && sha256sum --quiet -c SHA256SUMS"

# The driver client plays the printer driver; the launcher stands in for the shell that starts the
# Run entry at logon (Pellacor ends when the process that started it has gone).
cmake --build "$tree" --target pellacor-launch driverclient > /dev/null || exit 1
bin=$tree/bin
prefix=$(new_wine_prefix)
work=$(mktemp -d)
export WINEPREFIX=$prefix
cleanup() {
  drop_wine_prefix "$prefix"
  rm -rf "$work"
}
trap cleanup EXIT
$WINESERVER -p

machine='HKLM\SOFTWARE\Vantrel\Orlenta\Settings'
user='HKCU\SOFTWARE\Vantrel\Orlenta\Settings'
run_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
reg_value() {  # KEY VALUE -> the value's data, empty when absent
  $WINE reg query "$1" /v "$2" 2> /dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
has_key() { $WINE reg query "$1" > /dev/null 2>&1; }
unix_path() { local p=${1#C:}; echo "$prefix/drive_c${p//\\//}"; }
msiexec() {  # ARGS... -> msiexec's status; the log goes to $work/msi.log
  $WINE msiexec "$@" /l*v "$(winpath "$work/msi.log")"
}
log_says() { iconv -f UTF-16LE -t UTF-8 "$work/msi.log" 2> /dev/null | tr -d '\r' | grep -q "$1" ||
  grep -aq "$1" "$work/msi.log"; }
# An unknown command still gets its reply: Pellacor is there and serving its pipe.
answering() { $WINE "$bin/driverclient.exe" raw --command 4711 --wait 300 > /dev/null 2>&1; }
pdf=$work/silent.pdf
print_job() {  # a two-page job through the running Pellacor, into the silent mode's PDF
  rm -f "$pdf"
  # Pellacor deletes the driver's page files once it has them.
  python3 "$root/scripts/sample_pages.py" "$work" 2 > /dev/null
  timeout 60 $WINE "$bin/driverclient.exe" job --wait 20000 --name "Installed" --form Letter \
    --pdf "$(winpath "$pdf")" "$(winpath "$work/page1.bmp")" "$(winpath "$work/page2.bmp")" \
    > /dev/null && [ -s "$pdf" ] && qpdf --check "$pdf" > /dev/null &&
    [ "$(qpdf --show-npages "$pdf")" = 2 ]
}
installed_files() { [ -d "$1" ] && (cd "$1" && find . -type f | LC_ALL=C sort); }
zip_files() { unzip -Z1 "$release/$name.zip" | grep -v '/$' | sed "s|^$name/|./|" | LC_ALL=C sort; }
timed() {  # VARIABLE COMMAND... -> runs it, stores its seconds, returns its status
  local var=$1 start status
  shift
  start=$EPOCHREALTIME
  "$@"
  status=$?
  printf -v "$var" '%s' "$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')"
  return $status
}
registered() {  # the DisplayVersion of every registered product named Pellacor, one a line
  $WINE reg query "$uninstall_key" /s 2> /dev/null | tr -d '\r' | awk '
    /^HKEY/ { if (name == "Pellacor") print version; name = ""; version = "" }
    $1 == "DisplayName" { name = $3 }
    $1 == "DisplayVersion" { version = $3 }
    END { if (name == "Pellacor") print version }'
}
# The per-user settings a user had before: silent mode into our folder, and a choice of theirs.
$WINE reg add "$user" /v SilentMode /d Yes /f > /dev/null
$WINE reg add "$user" /v SilentFilePathName /d "$(winpath "$pdf")" /f > /dev/null
$WINE reg add "$user" /v LastOutputRes /t REG_DWORD /d 1033 /f > /dev/null
user_before=$($WINE reg query "$user" | tr -d '\r' | grep REG_ | sort)

echo "silent install of $name:"
timed install_s msiexec /i "$(winpath "$msi")" /qn
check "msiexec /i /qn returns 0" same "$?" 0
folder=$(unix_path 'C:\Program Files\Pellacor')
check "the files of the zip are in Program Files\\Pellacor" \
  same "$(installed_files "$folder")" "$(zip_files)"
for f in Pellacor.exe Vaultine.dll Uncoil.dll vaultine-tool.exe; do
  check "$f is the release's own" cmp -s "$folder/$f" "$stage/$f"
done
check "\"Location\" names the folder" same "$(reg_value "$machine" Location)" 'C:\Program Files\Pellacor'
check "the Run entry starts the installed Pellacor" \
  same "$(reg_value "$run_key" Pellacor)" '"C:\Program Files\Pellacor\Pellacor.exe"'
check "no per-user setting written" same "$($WINE reg query "$user" | tr -d '\r' | grep REG_ | sort)" \
  "$user_before"
check "a silent install starts nothing" not answering

echo "Pellacor from the Run entry:"
command=$(reg_value "$run_key" Pellacor)
program=${command//\"/}
$WINE "$bin/pellacor-launch.exe" "$program" &
launcher=$!
for _ in $(seq 50); do answering && break; sleep 0.2; done
check "Pellacor answers on its pipe" answering
check "it prints a job to a PDF (qpdf --check, 2 pages)" print_job
# The job stored its last choices: what the user has now must outlive the uninstall.
user_before=$($WINE reg query "$user" | tr -d '\r' | grep REG_ | sort)

echo "silent uninstall with Pellacor running:"
timed uninstall_s msiexec /x "$(winpath "$msi")" /qn
check "msiexec /x /qn returns 0" same "$?" 0
check "Uncoil's UninstInitialize was called" log_says "UninstInitialize returned"
check "the running Pellacor ended before the files went" log_says "the running Pellacor ended"
ended=no
for _ in $(seq 50); do kill -0 "$launcher" 2> /dev/null || { ended=yes; break; }; sleep 0.2; done
check "Pellacor's process is gone" same "$ended" yes
wait "$launcher" 2> /dev/null
check "the installed folder is gone" bash -c "[ ! -e '$folder' ]"
check "\"Location\" and the machine's keys are gone" not has_key 'HKLM\SOFTWARE\Vantrel'
check "the Run entry is gone" same "$(reg_value "$run_key" Pellacor)" ""
check "the product is no longer registered" same "$(registered)" ""
check "the per-user settings stay" \
  same "$($WINE reg query "$user" | tr -d '\r' | grep REG_ | sort)" "$user_before"

echo "interactive install into another folder:"
msiexec /i "$(winpath "$msi")" INSTALLDIR='C:\Tools\Pellacor'
check "msiexec /i returns 0" same "$?" 0
check "\"Location\" names the chosen folder" same "$(reg_value "$machine" Location)" 'C:\Tools\Pellacor'
check "the Run entry follows it" same "$(reg_value "$run_key" Pellacor)" '"C:\Tools\Pellacor\Pellacor.exe"'
for _ in $(seq 50); do answering && break; sleep 0.2; done
# Started as the desktop's child, it outlives the installer: the parent watchdog would end it
# within half a second of its parent.
sleep 2
check "Pellacor was started at the end and is still running" answering
check "it prints a job" print_job

echo "over an existing install:"
folder=$(unix_path 'C:\Tools\Pellacor')
msiexec /i "$(winpath "$msi")" /qn
check "the same package again returns 0" same "$?" 0
rm -f "$folder/Vaultine.dll"
# Wine's msiexec cannot repair with /f; the same repair by properties works on both.
msiexec /i "$(winpath "$msi")" /qn REINSTALL=ALL REINSTALLMODE=omus
check "a repair returns 0" same "$?" 0
check "the repair puts a lost file back" cmp -s "$folder/Vaultine.dll" "$stage/Vaultine.dll"
check "one Pellacor is registered, version $version" same "$(registered)" "$version"
next=${version%.*}.$((${version##*.} + 1))
bash "$root/installer/make-msi.sh" "$stage" "$next" "$bin/PellacorSetup.dll" "$work/Pellacor-$next.msi"
msiexec /i "$(winpath "$work/Pellacor-$next.msi")" /qn
check "an upgrade to $next returns 0" same "$?" 0
check "one Pellacor is registered, version $next" same "$(registered)" "$next"
check "the upgrade kept the chosen folder and its files" \
  same "$(installed_files "$folder")" "$(zip_files)"
check "\"Location\" still names it" same "$(reg_value "$machine" Location)" 'C:\Tools\Pellacor'
check "the upgrade closed the running Pellacor" not answering
msiexec /i "$(winpath "$msi")" /qn
status=$?
check "the older package refuses to install over the newer one (status $status)" \
  bash -c "[ $status -ne 0 ]"
check "and leaves it in place" same "$(reg_value "$machine" Location)" 'C:\Tools\Pellacor'

echo "silent uninstall with Pellacor not running:"
msiexec /x "$(winpath "$work/Pellacor-$next.msi")" /qn
check "msiexec /x /qn returns 0" same "$?" 0
check "the folder is gone" bash -c "[ ! -e '$folder' ]"
check "the machine's keys are gone" not has_key 'HKLM\SOFTWARE\Vantrel'
check "the Run entry is gone" same "$(reg_value "$run_key" Pellacor)" ""
check "the per-user settings stay" same "$(reg_value "$user" SilentMode)" Yes

echo "silent install ${install_s} s, silent uninstall (closing Pellacor) ${uninstall_s} s under Wine"
echo "installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
