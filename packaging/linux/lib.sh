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

# The version PROGRAM was built as: the text its `.korvane_version` section holds (empty when
# it has none). The program is read, never run.
korvane_program_version() {
  readelf --string-dump=.korvane_version "$1" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p'
}

# The version the build in BINARIES was made with, as its programs themselves carry it. Refuses
# programs of two versions, and programs of another version than the one the build was configured
# for (korvane-version): such a build stopped before it was linked. With EXPECTED, refuses a
# build of any other version: a package is labelled with its programs' version.
korvane_version() {
  local binaries=$1 expected=${2:-} configured program core
  [ -f "$binaries/korvane-version" ] || fail "$binaries/korvane-version não existe; compile antes"
  command -v readelf >/dev/null || fail "readelf não está instalado (scripts/bootstrap)"
  configured=$(<"$binaries/korvane-version")
  program=$(korvane_program_version "$binaries/korvane")
  core=$(korvane_program_version "$binaries/korvane-core")
  [ -n "$program" ] || fail "$binaries/korvane não diz com que versão foi compilado; compile de novo"
  [[ $program =~ ^[0-9A-Za-z][0-9A-Za-z.+-]*$ ]] || fail "versão inválida em $binaries/korvane: '$program'"
  if [ "$core" != "$program" ]; then
    fail "$binaries/korvane é da versão $program, mas $binaries/korvane-core é da versão ${core:-desconhecida}; a compilação não terminou, compile de novo"
  fi
  if [ "$configured" != "$program" ]; then
    fail "a compilação em $binaries foi configurada para a versão $configured, mas os programas são da versão $program; ela não terminou, compile de novo (make release VERSION=$configured)"
  fi
  if [ -n "$expected" ] && [ "$expected" != "$program" ]; then
    fail "os programas em $binaries são da versão $program, não $expected; compile-os com essa versão (make package VERSION=$expected)"
  fi
  printf '%s\n' "$program"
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
