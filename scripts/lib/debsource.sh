# Shell shared by the scripts that build the show for another system (scripts/web,
# scripts/windows): fetching Debian's source packages of the libraries they build once
# into their deps/ folder. Sourced, with
#   me    the calling script's name, for its messages
#   deps  the folder the sources and the logs go into

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=no
apt_update() {
  if [ "$updated" = no ]; then $sudo apt-get update -q; updated=yes; fi
}

source_versions() {   # package: the versions the apt sources list, newest first
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# apt-get source needs deb-src entries; for the Debian archive we add them beside the
# deb entries, once, in a file of our own. The Debian archive's entries are those that
# name a debian folder and trust Debian's own keys (no other repository's).
add_source_entries() {
  local list=/etc/apt/sources.list.d/xmasdemo-deb-src.sources
  [ -e "$list" ] && return 0
  local entries
  entries=$(
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*deb([ \t]|$|\n)/ && /(^|\n)URIs:[^\n]*debian/ &&
           !/(^|\n)Enabled:[ \t]*no/ &&
           (!/(^|\n)Signed-By:/ || /(^|\n)Signed-By:[^\n]*debian-archive-keyring/) {
             sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -e "$f" ] || continue
      awk '$1 == "deb" && /debian/ && (!/signed-by=/ || /signed-by=[^] ]*debian-archive-keyring/) {
             sub(/^deb/, "");
             n = split($0, w, " "); i = 1
             if (w[1] ~ /^\[/) { while (w[i] !~ /\]$/) i++; i++ }
             printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", w[i], w[i + 1]
             for (j = i + 2; j <= n; j++) printf " %s", w[j]
             printf "\n\n" }' "$f"
    done)
  if [ -z "$entries" ]; then
    echo "$me: no Debian entry in the apt sources to add deb-src entries for" >&2
    exit 1
  fi
  echo "Adding deb-src entries for the Debian archive to the apt sources, in $list:"
  printf '%s\n' "$entries" | sed 's/^/  /'
  printf '%s\n' "$entries" | $sudo tee "$list" >/dev/null
  updated=no
  apt_update
}

# Unpacks the source of package into folder: the version the native build links, or
# else the newest listed one of the same upstream release (a security update's source
# is not always served where its binary is).
fetch_source() {   # package version folder
  local package=$1 version=$2 folder=$3
  [ -d "$folder" ] && return 0
  apt_update
  [ -n "$(source_versions "$package")" ] || add_source_entries
  local upstream=${version#*:}
  upstream=${upstream%-*}
  local candidates=("$version")
  local v
  for v in $(source_versions "$package"); do
    local u=${v#*:}
    [ "$v" != "$version" ] && [ "${u%-*}" = "$upstream" ] && candidates+=("$v")
  done
  rm -rf "$folder.tmp"
  for v in "${candidates[@]}"; do
    mkdir -p "$folder.tmp"
    if (cd "$folder.tmp" && apt-get source -q --only-source "$package=$v") >>"$deps/sources.log" 2>&1; then
      local unpacked
      unpacked=$(find "$folder.tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      if [ -n "$unpacked" ]; then
        echo "Using the source of $package $v"
        mv "$unpacked" "$folder"
        rm -rf "$folder.tmp"
        return 0
      fi
    fi
    rm -rf "$folder.tmp"
  done
  echo "$me: no source of $package $upstream could be fetched (tried ${candidates[*]})" >&2
  exit 1
}

# A built library's stamp: its version and the caller's recipe number (raised when
# the recipe changes), in the prefix it was installed into.
stamp_of() { echo "$prefix/.$1-$2-recipe$recipe"; }
