#!/usr/bin/env bash
# check_package.sh DEB EXPECTED VERSION: the .deb's name, control fields and contents.
set -euo pipefail
deb=$1 expected=$2 version=$3
arch=$(dpkg --print-architecture)

[[ "$(basename "$deb")" == "zr50-sim_${version}_${arch}.deb" ]] || { echo "package file is $(basename "$deb")" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
fail() { echo "check_package: $*" >&2; exit 1; }
[[ "$(field Package)" == zr50-sim ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)'"
[[ "$(field Architecture)" == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n "$(field Section)" ]] || fail "no Section"
depends=$(field Depends)
# Worked out by dpkg-shlibdeps from the binaries, so the Qt libraries come with versions.
[[ "$depends" =~ (^|, )libqt6widgets6\ \(\>=\ [0-9.]+\) ]] || fail "Depends lacks libqt6widgets6: '$depends'"
[[ "$depends" =~ (^|, )libc6\  ]] || fail "Depends lacks libc6: '$depends'"
# The zoom's use of Qt's private scaling holds for the one Qt it was built with.
[[ "$depends" =~ (^|, )qt6-base-abi\ \(=\ [0-9.]+\) ]] || fail "Depends lacks qt6-base-abi: '$depends'"
description=$(field Description)
[[ "$(head -n1 <<<"$description")" == *ZR-50* ]] || fail "Description's first line is '$(head -n1 <<<"$description")'"
(( $(wc -l <<<"$description") > 1 )) || fail "Description has no long text"
if awk 'length > 80' <<<"$description" | grep -q .; then
  fail "Description has lines over 80 characters"
fi

# Everything under /usr, exactly the files of an install, nothing that a maintainer script
# would have to clean up.
if ! diff -u <(sed 's|^|usr/|' "$expected") \
             <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort); then
  fail "the package's files differ from $expected (- expected, + packaged)"
fi
control=$(dpkg-deb -I "$deb")
for script in preinst postinst prerm postrm; do
  if grep -qw "$script" <<<"$control"; then
    fail "the package has a $script script"
  fi
done
