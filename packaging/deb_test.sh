#!/usr/bin/env bash
# cpack builds a Debian package that holds the program, its iCalendar module and its manual
# page, and whose Depends names exactly the packages of the shared libraries they link.
# Usage: deb_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build_deb "$build"

contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
for path in ./usr/bin/kalendro ./usr/lib/kalendro/modules/kalendro-ical.so \
            ./usr/lib/kalendro/modules/kalendro-bus.so ./usr/share/man/man1/kalendro.1.gz \
            ./usr/share/bash-completion/completions/kalendro \
            ./usr/lib/systemd/user/kalendro-notify.service \
            ./usr/lib/systemd/user/kalendro-notify.timer \
            ./usr/lib/systemd/user/kalendro-sync.service \
            ./usr/lib/systemd/user/kalendro-sync.timer; do
  grep -qx -- "$path" <<<"$contents" || fail "$path not in the package:"$'\n'"$contents"
done

[[ $(dpkg-deb -f "$deb" Package) == kalendro ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version"

# The packages that own the libraries the packaged binary and module need, found
# independently of dpkg-shlibdeps: ldd resolves each library they name, dpkg -S names its
# package.
dpkg-deb -x "$deb" "$scratch/root"
binary="$scratch/root/usr/bin/kalendro"
[[ $("$binary" --version) == "kalendro $version" ]] || fail "packaged binary --version"
owner_of() {
  local path=$1 alt
  case $path in
    /usr/*) alt=${path#/usr} ;;
    *) alt=/usr$path ;;
  esac
  { dpkg -S "$path" 2>/dev/null || dpkg -S "$alt" 2>/dev/null; } | head -n1 | cut -d: -f1
}
# Only the libraries the program and the module themselves name (NEEDED), as dpkg-shlibdeps
# reads them; ldd also lists what those libraries pull in.
needed=""
for elf in "$binary" "$scratch/root/usr/lib/kalendro/modules/kalendro-ical.so" \
           "$scratch/root/usr/lib/kalendro/modules/kalendro-bus.so"; do
  declare -A resolved=()
  while read -r soname arrow path _; do
    if [[ $arrow == "=>" && $path == /* ]]; then
      resolved[$soname]=$path
    elif [[ $soname == /* ]]; then
      resolved[${soname##*/}]=$soname  # the dynamic loader, listed by its path
    fi
  done < <(ldd "$elf")
  for soname in $(objdump -p "$elf" | awk '$1 == "NEEDED" { print $2 }'); do
    lib=${resolved[$soname]:-}
    [[ -n "$lib" ]] || fail "ldd does not resolve $soname of $elf"
    owner=$(owner_of "$(realpath -s "$lib")")
    [[ -n "$owner" ]] || fail "no package owns $lib"
    needed+="$owner"$'\n'
  done
  unset resolved
done
grep -qx 'libical3' <<<"$needed" || fail "the module does not link libical: $needed"
grep -qxE 'libicu[0-9]+' <<<"$needed" || fail "the module does not link ICU: $needed"
needed=$(LC_ALL=C sort -u <<<"${needed%$'\n'}")

depends=$(dpkg-deb -f "$deb" Depends)
[[ -n "$depends" ]] || fail "the package has no Depends"
declared=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' |
           LC_ALL=C sort -u)
[[ "$declared" == "$needed" ]] ||
  fail "Depends ($depends) does not match the linked libraries' packages:"$'\n'"$needed"
echo "package OK: $(basename "$deb"), Depends: $depends"
