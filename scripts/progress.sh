# Sourced by the setup scripts (bootstrap.sh, fresh_machine.sh, packaging/runtime/test.sh): long
# steps that say how far they are, failed steps that show the tool's own last words, the Debian
# package installation and the mirror of the machine's apt configuration. The caller defines
# say MESSAGE and die MESSAGE.

# show_progress KIND LOG: reads a tool's output, keeps it whole in LOG and says how far the tool is
# every twentieth of the way, and at least every 15 seconds while it goes on: apt's status lines
# ("pmstatus:PACKAGE:PERCENT:WHAT", "dlstatus:...") and ninja's "[N/TOTAL]" counters; from a tool
# that counts nothing, its latest line every 15 seconds.
show_progress() {
  local kind=$1 log=$2 line percent step shown=-1 what said=$SECONDS
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    percent=""
    case $line in
      dlstatus:* | pmstatus:*)
        IFS=: read -r _ _ percent what <<<"$line"
        percent=${percent%%.*}
        [[ $line == dlstatus:* ]] && what="downloading: $what"
        ;;
      \[*/*\]*)
        step=${line#\[}
        step=${step%%]*}
        percent=$((${step%/*} * 100 / ${step#*/}))
        what="step $step"
        ;;
    esac
    if [ -z "$percent" ]; then
      if [ $((SECONDS - said)) -ge 15 ] && [ -n "$line" ]; then
        said=$SECONDS
        say "$kind: $line"
      fi
      continue
    fi
    if [ $((percent / 5)) -ne "$shown" ] || [ $((SECONDS - said)) -ge 15 ]; then
      shown=$((percent / 5)) said=$SECONDS
      say "$kind: $percent% ($what)"
    fi
  done
}

# failed_step LOG MESSAGE: the tool's own last lines, then the message; ends the script.
failed_step() {
  grep -v -e '^[dp][lm]status:' -e '^\[[0-9]*/[0-9]*\]' "$1" | tail -n 15 | sed 's/^/    /' >&2
  die "$2 (the whole output: $1)"
}

# install_debian_packages LOG PACKAGE...: installs those of the packages that are missing, through
# sudo when not root. A package counts as there when it is installed or an installed package
# provides it (a Node.js from elsewhere that brings its own npm, say).
install_debian_packages() {
  local log=$1 p present sudo=""
  local - # pipefail for this function alone: apt's status, not that of the progress reader, counts
  set -o pipefail
  shift
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  present=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' 2>/dev/null |
    awk '$1 == "ii" { $1 = ""; gsub(/\([^)]*\)|,/, ""); print }' | tr -s ' \n' '  ') "
  local missing=()
  for p in "$@"; do [[ $present == *" $p "* ]] || missing+=("$p"); done
  [ ${#missing[@]} -gt 0 ] || return 0
  mkdir -p "$(dirname "$log")"
  : >"$log"
  say "installing ${#missing[@]} Debian packages and what they need: ${missing[*]}"
  say "reading the package lists (apt-get update)"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >>"$log" 2>&1 || failed_step "$log" "apt-get update failed"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o APT::Status-Fd=1 \
    "${missing[@]}" 2>&1 | show_progress "installing Debian packages" "$log" ||
    failed_step "$log" "apt-get could not install ${missing[*]}"
  say "Debian packages installed"
}

# debian_mirror: the Debian mirror of the machine's own apt configuration (deb822 or one-line form).
debian_mirror() {
  local uri
  uri=$(awk '/^URIs:/ {u=$2} /^Suites:/ && / (bookworm|trixie|stable|testing|sid)( |$)/ && u {print u; exit}' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ -z "$uri" ]; then
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk '$1=="deb" { for (i=2;i<=NF;i++) if ($i !~ /^\[/ && $i !~ /\]$/) { if ($(i+1) !~ /security/) {print $i; exit} else break } }')
  fi
  printf '%s' "$uri"
}
