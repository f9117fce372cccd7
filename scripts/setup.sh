# Shared set-up for run.sh and test.sh: installs the Debian packages the build
# and the tests need when they are missing. Sourced, not run.

OSTREL_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qtbase5-dev qtdeclarative5-dev libqt5webkit5-dev libqt5svg5-dev
  qml-module-qtquick-controls qml-module-qtquick-layouts qml-module-qtquick-dialogs
  qml-module-qtquick-xmllistmodel qml-module-qtgraphicaleffects
  qml-module-qtquick-window2 qml-module-qtqml-models2 libqt5x11extras5-dev
  libraw-dev libtiff-dev liblcms2-dev qttools5-dev-tools qtkeychain-qt5-dev libsecret-1-dev argyll-ref
  fonts-roboto-unhinted qttranslations5-l10n
  poppler-utils
  # The C library's own messages (why a file cannot be written) in German.
  libc-l10n
)
OSTREL_TEST_PACKAGES=(
  argyll argyll-ref liblcms2-utils libimage-exiftool-perl colord-data
  libraw-bin libtiff-tools imagemagick icc-profiles-free rawtherapee-data locales xvfb xauth xdotool
  libxml2-utils qtdeclarative5-dev-tools clang libclang-rt-14-dev dbus-daemon qml-module-qttest
)

ostrel_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Generates a locale (e.g. de_DE.UTF-8) when it is missing; the tests run under it.
ostrel_ensure_locale() {
  local name="$1" norm
  norm="$(echo "${name}" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')"
  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "${norm}" && return 0
  echo "Generating the locale ${name}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  # In /etc/locale.gen, so that a later locale-gen keeps it.
  if ! grep -qE "^${name}( |$)" /etc/locale.gen 2>/dev/null; then
    echo "${name} ${name#*.}" | $sudo tee -a /etc/locale.gen >/dev/null || return 1
  fi
  $sudo locale-gen >/dev/null || return 1
}

ostrel_jobs() {
  nproc 2>/dev/null || echo 2
}
