# Sourced by the checks of the .deb's contents: unpack_deb DEB WORKDIR unpacks the package afresh
# into WORKDIR/root and sets `doc` to its /usr/share/doc/zr50-sim.
unpack_deb() {
  rm -rf "$2"
  mkdir -p "$2"
  dpkg -x "$1" "$2/root"
  doc="$2/root/usr/share/doc/zr50-sim"
}
