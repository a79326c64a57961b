#!/bin/bash
# Builds the Debian package (scripts/package.sh), installs it with apt, checks
# what it installed, runs the lab's end-to-end scan with the installed
# trovix-scan and trovix-devsim, the scanner as an ordinary user (uid 65534),
# removes the package and checks that nothing of it is left. Needs root: it
# installs packages and builds the lab's network namespaces. CI runs it so that
# the packaging cannot rot.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-package
readonly nobody=65534

die() {
    echo "test-package.sh: $*" >&2
    exit 1
}

[[ $(id -u) -eq 0 ]] || die "needs root: it installs the package and builds network namespaces"
dpkg-query -W -f='${Status}' trovix 2>/dev/null | grep -q "ok installed" &&
    die "trovix is installed already; remove it first (apt-get remove trovix)"

scripts/package.sh "$build"
deb=$(realpath "$(ls "$build"/trovix_*_amd64.deb)")

# Directories of the package that exist before it comes: the only ones that
# may stay behind it.
mapfile -t paths < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^\.\?$')
existed=()
for path in "${paths[@]}"; do
    [[ -e $path ]] && existed+=("$path")
done

installed=0
remove() {
    if ((installed)); then
        DEBIAN_FRONTEND=noninteractive scripts/apt-get-wait.sh remove -y -qq trovix >/dev/null
        installed=0
    fi
}
trap remove EXIT

DEBIAN_FRONTEND=noninteractive scripts/apt-get-wait.sh install -y -qq --no-install-recommends "$deb"
installed=1

echo "== installed: checking the files"
for program in trovix trovix-scan trovix-devsim; do
    [[ $(command -v "$program") == /usr/bin/$program ]] || die "$program is not in /usr/bin"
    man -w "$program" >/dev/null || die "no manual page for $program"
done
desktop-file-validate /usr/share/applications/trovix.desktop
appstreamcli validate --no-net /usr/share/metainfo/example.qel_technology.trovix.metainfo.xml
for size in 48 128 256; do
    file -b /usr/share/icons/hicolor/${size}x${size}/apps/trovix.png |
        grep -q "PNG image data, $size x $size" || die "no $size px icon"
done
[[ -f /usr/share/icons/hicolor/scalable/apps/trovix.svg ]] || die "no scalable icon"
trovix-scan --help >/dev/null
# In Polish: the manual pages where `man -L pl` finds them, the scanner's help,
# and Qt's own texts from the translations the package depends on.
for program in trovix trovix-scan; do
    [[ $(man -L pl -w "$program") == /usr/share/man/pl/man1/$program.1.gz ]] ||
        die "no Polish manual page for $program"
done
# Read whole before grep: grep -q leaves at the first match, and the writer's
# broken pipe would fail the pipeline.
page=$(man -L pl trovix 2>/dev/null)
grep -q "^OPIS" <<<"$page" || die "the Polish manual page of trovix is not Polish"
dpkg-query -W -f='${Status}' qt6-translations-l10n | grep -q "ok installed" ||
    die "qt6-translations-l10n did not come with the package"
[[ -f /usr/share/qt6/translations/qtbase_pl.qm ]] || die "no qtbase_pl.qm"
help=$(trovix-scan --help --lang pl)
grep -q "^Opcje:" <<<"$help" || die "trovix-scan --help --lang pl is not Polish"
# The dissector loads from Wireshark's global plugin folder, without -X.
scripts/install-deps.sh tshark
tshark -n -r tests/wireshark/capture.pcap -Y 'trovix.ctrl.type == "PIS3"' -T fields -e trovix.ctrl.firmware 2>/dev/null |
    grep -qx "1.123" || die "tshark does not decode the controller query with the installed dissector"

# The address helper where the polkit action names it, and the action as a
# polkit authority lists it (one of this script's own: the machine may run none).
[[ -x /usr/libexec/trovix/trovix-address ]] || die "no /usr/libexec/trovix/trovix-address"
scripts/install-deps.sh pkexec polkitd dbus-daemon
action=$(tests/lab/with-polkit.sh -- pkaction --verbose --action-id example.qel_technology.trovix.address)
grep -q "org.freedesktop.policykit.exec.path -> /usr/libexec/trovix/trovix-address" <<<"$action" ||
    die "pkaction does not list the action of the address helper: $action"
grep -q "implicit active: *auth_admin_keep" <<<"$action" ||
    die "the address helper's action does not keep the authorisation: $action"

echo "== installed: the lab's end-to-end scan, the scanner as uid $nobody"
cmake --build "$build" -j"$(nproc)" --target tst_lab
# The lab test reads the CSV and HTML reports with Python's parsers.
scripts/install-deps.sh python3
# A lab of this run's own, whoever else runs one.
prefix="tvpkg-$$"
TROVIX_LAB_PREFIX=$prefix TROVIX_DEVSIM=/usr/bin/trovix-devsim TROVIX_SCAN=/usr/bin/trovix-scan \
    TROVIX_SCAN_USER=$nobody QT_QPA_PLATFORM=offscreen "$build/tests/lab/tst_lab"

echo "== removing the package"
remove
status=$(dpkg-query -W -f='${db:Status-Status}' trovix 2>/dev/null || true)
[[ -z $status || $status == not-installed ]] || die "after removal dpkg still lists trovix: $status"
left=()
for path in "${paths[@]}"; do
    [[ -e $path ]] || continue
    keep=0
    for old in "${existed[@]}"; do
        [[ $old == "$path" ]] && keep=1 && break
    done
    ((keep)) || left+=("$path")
done
((${#left[@]} == 0)) || die "left behind after removal: ${left[*]}"
echo "test-package.sh: $(basename "$deb") installs, finds the lab's modules as uid $nobody, and removes cleanly"
