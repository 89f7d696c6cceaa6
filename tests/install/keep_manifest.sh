# Sourced by the scripts that install from the build folder. cmake --install and cpack rewrite
# BUILD/install_manifest.txt, the list a user removes a real install with; put theirs back.
keep_install_manifest() {
  manifest="$1/install_manifest.txt"
  saved_manifest=$(mktemp)
  had_manifest=0
  if [[ -f "$manifest" ]]; then
    cp -p "$manifest" "$saved_manifest"
    had_manifest=1
  fi
  trap restore_install_manifest EXIT
}

restore_install_manifest() {
  if (( had_manifest )); then
    cp -p "$saved_manifest" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -f "$saved_manifest"
}
