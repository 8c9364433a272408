#!/bin/sh
# setuphost install where nobody can see its windows: without a display it says so on stderr and
# ends with status 3 instead of waiting; with --defaults it installs with the page's choices.
set -u
prog=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/tavik-setuphost-XXXXXX")
trap 'rm -rf "$root"' EXIT
export TAVIK_ROOT="$root"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

err=$(timeout 60 "$prog" install 2>&1 >/dev/null)
rc=$?
if [ "$rc" -ne 3 ]; then echo "install without a display ended with $rc, not 3: $err"; exit 1; fi
case "$err" in
  *"no display"*) ;;
  *) echo "install without a display said: $err"; exit 1 ;;
esac

out=$(timeout 60 "$prog" install --defaults 2>&1)
rc=$?
if [ "$rc" -ne 0 ]; then echo "install --defaults ended with $rc: $out"; exit 1; fi
case "$out" in
  *"pages: 1007"*) ;;
  *) echo "install --defaults did not go on with Next: $out"; exit 1 ;;
esac
if ! ls "$root"/drive_c/[Ww]indows/ | grep -qi '^sarvico.ini$'; then
  echo "install --defaults saved no settings: $(ls "$root"/drive_c/[Ww]indows/)"; exit 1
fi
echo ok
