# What the install and package scripts share: refusing with a clear text, the version and the
# architecture of a build, and the installation folder's description file.

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# The machine's architecture as the updater names it (`uname -m`).
korvane_arch() {
  uname -m
}

# The version the build in BINARIES was made with (its programs report it). With EXPECTED,
# refuses a build of any other version: a package is labelled with its programs' version.
korvane_version() {
  local binaries=$1 expected=${2:-} label
  [ -f "$binaries/korvane-version" ] || fail "$binaries/korvane-version não existe; compile antes"
  label=$(<"$binaries/korvane-version")
  [[ $label =~ ^[0-9A-Za-z][0-9A-Za-z.+-]*$ ]] || fail "versão inválida em $binaries/korvane-version: '$label'"
  if [ -n "$expected" ] && [ "$expected" != "$label" ]; then
    fail "os programas em $binaries são da versão $label, não $expected; compile-os com essa versão (make package VERSION=$expected)"
  fi
  printf '%s\n' "$label"
}

# Checks that BINARIES holds the built programs.
korvane_check_binaries() {
  local binaries=$1 program
  for program in korvane korvane-core; do
    [ -x "$binaries/$program" ] || fail "$binaries/$program não existe ou não é executável; compile antes"
  done
}

# Writes korvane-install.json into FOLDER: the version label, the target, the architecture and
# when the program was built (its file's time).
korvane_write_description() {
  local folder=$1 version=$2 program=$3 built
  built=$(date -u -r "$program" +%Y-%m-%dT%H:%M:%SZ)
  printf '{\n  "version": "%s",\n  "target": "linux",\n  "arch": "%s",\n  "built": "%s"\n}\n' \
    "$version" "$(korvane_arch)" "$built" >"$folder/korvane-install.json.tmp"
  chmod 0644 "$folder/korvane-install.json.tmp"
  mv -f "$folder/korvane-install.json.tmp" "$folder/korvane-install.json"
}
