#!/usr/bin/env bash
# The Debian package of the built tree: cpack makes it in a folder of its own, it holds
# every file an installed system needs, lintian finds no error in it, it installs into a
# throw-away root and purges cleanly, the programs there print their version (the desktop
# one without a display), and systemd accepts its service unit.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"

fail() { echo "FAIL: $*" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/skirmora-package-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The package.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/cpack/skirmora-stats_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/cpack")"

contents="$(dpkg-deb --contents "$deb" | awk '{print $NF}')"
for file in \
    usr/bin/skirmora-stats \
    usr/bin/skirmora-stats-cli \
    usr/share/applications/skirmora-stats.desktop \
    usr/share/icons/hicolor/128x128/apps/skirmora-stats.png \
    usr/share/skirmora-stats/SK-Stats.jpg \
    usr/share/man/man1/skirmora-stats.1.gz \
    usr/share/man/man1/skirmora-stats-cli.1.gz \
    usr/lib/systemd/system/skirmora-stats-record@.service \
    usr/share/doc/skirmora-stats/copyright \
    usr/share/doc/skirmora-stats/changelog.gz; do
    grep -qx "\./$file" <<<"$contents" || fail "the package lacks /$file"
done

# Dependencies come from the libraries the programs link, not from a list kept by hand.
depends="$(dpkg-deb --field "$deb" Depends)"
for library in libqt6widgets6 libjpeg62-turbo libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian found errors"; }

# A throw-away root whose package database holds only what the package depends on, taken
# from this machine's, so that dpkg checks the dependencies against real versions.
root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
mapfile -t needed < <(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g' | grep -v '^$' | sort -u)
dpkg-query --status "${needed[@]}" >"$admin/status"
dpkg-query --show --showformat='${binary:Package}\n' "${needed[@]}" | while read -r p; do : >"$admin/info/$p.list"; done
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
"${as_root[@]}" dpkg --root="$root" --install "$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg --install failed"; }
! grep -i "warning" "$work/dpkg.log" || fail "dpkg warned while installing"

[ "$("$root/usr/bin/skirmora-stats-cli" --version)" = "skirmora-stats-cli $version" ] ||
    fail "skirmora-stats-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/skirmora-stats" --version)" = \
    "skirmora-stats $version" ] || fail "skirmora-stats --version"

# The unit as installed; systemd checks a copy that runs the program from the throw-away
# root, and finds its manual page there.
unit="$root/usr/lib/systemd/system/skirmora-stats-record@.service"
grep -qx 'ExecStart=/usr/bin/skirmora-stats-cli -C %f record' "$unit" || fail "the unit's ExecStart: $(grep ExecStart "$unit")"
mkdir "$work/verify"
sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/verify/skirmora-stats-record@.service"
complaints="$(MANPATH="$root/usr/share/man" systemd-analyze verify --man=yes \
    "$work/verify/skirmora-stats-record@.service" 2>&1)" || fail "systemd-analyze verify: $complaints"
[ -z "$complaints" ] || fail "systemd-analyze verify complains:"$'\n'"$complaints"

"${as_root[@]}" dpkg --root="$root" --purge skirmora-stats >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg --purge failed"; }
left="$(find "$root" -path "$admin" -prune -o -type f -print)"
[ -z "$left" ] || fail "purge left files behind:"$'\n'"$left"
echo "ok: $(basename "$deb")"
