#!/usr/bin/env bash
# Installs every Debian package the viewer, its tests, its demo and its
# Debian package (scripts/package.sh) need.
# Safe to run again: packages already present are left alone.
# Package names given as arguments are installed as well.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-svg-dev
    libqt6opengl6-dev
    libqt6sql6-sqlite libqt6sql6-psql libgl-dev
    libssl-dev openssl
    postgresql
    libmosquitto-dev mosquitto mosquitto-clients
    libcurl4-openssl-dev python3-aiosmtpd
    ser2net
    socat xvfb xauth python3
    fonts-dejavu-core
    dpkg-dev file desktop-file-utils appstream
    ccache dbus-daemon
    at-spi2-core gir1.2-atspi-2.0 python3-gi xdotool
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
