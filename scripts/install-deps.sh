#!/bin/sh
# Installs the Debian 12 packages the build and the tests need, when missing.
# Packages named as arguments are added to the list (the fuzz and sanitizer
# scripts name the compilers and runtimes they need).
set -eu

packages="build-essential cmake qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev libudev-dev pkg-config iproute2 util-linux $*"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
apt="$(dirname "$0")/apt-get-wait.sh"
$sudo "$apt" update -qq
DEBIAN_FRONTEND=noninteractive $sudo "$apt" install -y -qq --no-install-recommends $missing
