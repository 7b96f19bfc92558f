#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# tools/readme-examples.sh [BUILD_DIR [DOCUMENT.md...]]
# Runs the shell examples of the documents (default: README.md and the user's guide, the
# markdown files of doc/) as they are written, so that they cannot drift from the programs.
# Each document's examples run in order, in a temporary folder of the document's own that
# holds `build` (BUILD_DIR, default build/), `examples`, HOME (/home/observer in the
# examples) and an install of the build (cmake --install) as `usr`; the placeholder paths
# of the examples are swapped for folders inside it (see Swap below).
#
# What is run is decided by the fence's language and by a mark, an HTML comment on the
# last non-blank line before the fence (a reader of the rendered document sees neither):
#   ```console    a transcript: each "$ " line is a command (a line ending in "\" goes on),
#                 the lines after it are its output, standard error included; a line "..."
#                 stands for any number of lines. A command must end with status 0 unless
#                 the next command reads $?.
#   ```sh, ```shell, ```bash
#                 run as a script with sh -e.
#   any other fence (none, ini, text, ...) is not run.
#   <!-- example: skip REASON -->   not run (installs on the system, opens a window, ...)
#   <!-- example: file PATH -->     saved as PATH and made executable, not run
#   <!-- example: cron -->          each crontab line's command is run with cron's
#                                   environment (PATH=/usr/bin:/bin) and must succeed
#   <!-- example: unit -->          a systemd unit: its ExecStart (%% read as %) is run by
#                                   hand with cron's environment, ending with yesterday
#                                   (--days, UT), and must succeed
# A block whose every command begins with sudo is the administrator's: it runs as the user
# running this script (sudo left out). Everything else is the observer's, who owns the folder.
# Run as root, this script runs the observer's part as another user, nobody (nogroup), with
# HOME in the workspace: the examples of the service and the daily job say that one user
# owns the data and log folders and runs both, and only an observer who is not root shows
# a folder that an example makes with the wrong owner (root may write anywhere). nobody is
# there on every Debian machine, so no account is made on the machine for the run.
# and on lines of its own, not before a fence, a hidden preparation run at that point:
#   <!-- example: setup
#   commands
#   -->
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift $(($# > 0 ? 1 : 0))
documents=("$@")
if [ ${#documents[@]} -eq 0 ]; then
  documents=("$root/README.md")
  for guide in "$root"/doc/*.md; do
    [ -e "$guide" ] && documents+=("$guide")
  done
fi
workspace=$(mktemp -d)
trap 'rm -rf "$workspace"' EXIT
observer=$(id -un)
observer_group=$(id -gn)
as_observer=()
if [ "$(id -u)" -eq 0 ]; then
  observer=nobody
  observer_group=$(id -gn nobody)
  as_observer=(setpriv --reuid="$observer" --regid="$observer_group" --clear-groups --)
  chmod 755 "$workspace"
fi
unset XDG_CONFIG_HOME
export LC_ALL=C.UTF-8
path=$PATH

# A fresh folder for a document's examples: sets work, HOME and PATH.
PrepareWork() { # name
  work=$workspace/$1
  mkdir -p "$work/home"
  ln -s "$build" "$work/build"
  ln -s "$root/examples" "$work/examples"
  # The programs as the package installs them (under /usr in the examples).
  if ! cmake --install "$build" --prefix "$work/usr" >"$work/.install.log" 2>&1; then
    cat "$work/.install.log" >&2
    echo "readme-examples: cmake --install $build failed" >&2
    exit 1
  fi
  mkdir -p "$work/usr/local/bin"
  # The observer's own: the folder the examples run in and HOME (the install stays root's, as /usr is).
  chown "$observer:$observer_group" "$work" "$work/home"
  # Installed programs are on the PATH, as after apt install; cron's own PATH is set for its lines.
  export PATH=$work/usr/bin:$path
  export HOME=$work/home
}

# Placeholder paths of the examples, and where they point here; sudo is left out, and the
# observer who owns the folders is the user who runs the observer's examples.
Swap() {
  sed -e "s|/usr/|$work/usr/|g" \
      -e "s|/home/observer\b|$HOME|g" \
      -e "s|/var/log/imf\b|$work/log|g" \
      -e "s|/data/|$work/data/|g" \
      -e "s|-o observer -g observer\b|-o $observer -g $observer_group|g" \
      -e "s|^sudo ||; s|\([;\&\|] *\)sudo |\1|g"
}

failed=0
ran=0
doc=""
Fail() {
  echo "readme-examples: FAIL: $doc line $1: $2" >&2
  failed=1
}

# Compares output (file $1) with the expected lines (file $2), "..." matching any lines.
Matches() {
  awk -v expected="$2" '
    BEGIN { n = 0; while ((getline line < expected) > 0) want[++n] = line }
    { got[++m] = $0 }
    function match_from(i, j,    k) {
      if (i > n) return j > m
      if (want[i] == "...") {
        for (k = j; k <= m + 1; k++) if (match_from(i + 1, k)) return 1
        return 0
      }
      return j <= m && want[i] == got[j] && match_from(i + 1, j + 1)
    }
    END { exit match_from(1, 1) ? 0 : 1 }' "$1"
}

# True when every command of the block (file $1, fence language $2) begins with sudo.
AllSudo() {
  local commands
  if [ "$2" = console ]; then
    commands=$(sed -n 's/^\$ //p' "$1")
  else
    commands=$(grep -v -e '^[[:space:]]*$' -e '^[[:space:]]*#' "$1")
  fi
  [ -n "$commands" ] && ! printf '%s\n' "$commands" | grep -qv '^sudo '
}

# Runs a command as the user of the block being run: the observer, or (run_as_admin) this script's.
AsUser() {
  if [ "$run_as_admin" -eq 1 ]; then "$@"; else "${as_observer[@]}" "$@"; fi
}
run_as_admin=0

RunConsole() { # line, block file
  local line=$1 block=$2 n=0 script=$work/.transcript.sh
  rm -f "$work"/.out.* "$work"/.status.*
  : >"$script"
  local -a commands=() expected=()
  local command="" continued=0
  while IFS= read -r text || [ -n "$text" ]; do
    if [ $continued -eq 1 ]; then
      command+=$'\n'"$text"
      [[ $text == *\\ ]] || continued=0
      [ $continued -eq 1 ] || commands[n]=$command
      continue
    fi
    if [[ $text == '$ '* ]]; then
      n=$((n + 1))
      command=${text#\$ }
      expected[n]=""
      if [[ $command == *\\ ]]; then continued=1; else commands[n]=$command; fi
    elif [ $n -gt 0 ]; then
      expected[n]+="$text"$'\n'
    fi
  done <"$block"
  local i
  for ((i = 1; i <= n; i++)); do
    printf '{ %s\n} >%q 2>&1\n__status=$?; echo $__status >%q; (exit $__status)\n' \
      "${commands[i]}" "$work/.out.$i" "$work/.status.$i" >>"$script"
  done
  (cd "$work" && AsUser bash "$script" </dev/null >/dev/null 2>&1)
  for ((i = 1; i <= n; i++)); do
    printf '%s' "${expected[i]}" >"$work/.expected"
    local status
    status=$(cat "$work/.status.$i" 2>/dev/null || echo missing)
    if [ "$status" != 0 ] && ! { [ $i -lt $n ] && [[ ${commands[i + 1]} == *'$?'* ]]; }; then
      Fail "$line" "\$ ${commands[i]}: status $status"
      sed 's/^/    /' "$work/.out.$i" >&2
    fi
    if ! Matches "$work/.out.$i" "$work/.expected"; then
      Fail "$line" "\$ ${commands[i]}: its output differs from the document's"
      echo "  $doc:" >&2
      sed 's/^/    /' "$work/.expected" >&2
      echo "  output:" >&2
      sed 's/^/    /' "$work/.out.$i" >&2
    fi
  done
  ran=$((ran + 1))
}

RunScript() { # line, block file
  if ! (cd "$work" && AsUser sh -e "$2" </dev/null >"$work/.out" 2>&1); then
    Fail "$1" "the script failed:"
    sed 's/^/    /' "$work/.out" >&2
  fi
  ran=$((ran + 1))
}

RunCron() { # line, block file
  local entry command
  while IFS= read -r entry; do
    case $entry in '' | '#'*) continue ;; esac
    # Five time fields, then the command.
    command=$(printf '%s\n' "$entry" | sed -E 's/^([^ ]+ +){5}//')
    if ! (cd "$work/home" && AsUser env -i SHELL=/bin/sh PATH=/usr/bin:/bin HOME="$HOME" LOGNAME="$observer" \
      /bin/sh -c "$command" </dev/null >"$work/.out" 2>&1); then
      Fail "$1" "the cron command failed under cron's environment: $command"
      sed 's/^/    /' "$work/.out" >&2
    fi
  done <"$2"
  ran=$((ran + 1))
}

RunUnit() { # line, block file
  local command
  command=$(sed -n 's/^ExecStart=//p' "$2" | sed 's/%%/%/g')
  if [ -z "$command" ]; then
    Fail "$1" "the unit has no ExecStart"
    return
  fi
  # A follow runs until it is stopped; ending with a day makes it a run that ends by itself.
  command="$command --days $(date -u -d yesterday +%F)"
  if ! (cd "$work/home" && AsUser env -i SHELL=/bin/sh PATH=/usr/bin:/bin HOME="$HOME" LOGNAME="$observer" \
    /bin/sh -c "$command" </dev/null >"$work/.out" 2>&1); then
    Fail "$1" "the unit's ExecStart failed: $command"
    sed 's/^/    /' "$work/.out" >&2
  fi
  ran=$((ran + 1))
}

# Runs the examples of one document: splits it into blocks (each fence with its line,
# language and mark, and the setups) and runs them in order.
RunDocument() { # path
  doc=${1#"$root"/}
  local before=$ran
  PrepareWork "$(printf '%s' "$doc" | tr '/' '_')"
  blocks=$work/.blocks
  mkdir -p "$blocks"
  : >"$blocks/index"
  # Index fields are separated by the unit separator: a tab is blank to read, and fields may be empty.
  awk -v dir="$blocks" -v OFS='\037' '
    in_setup {
      if ($0 ~ /^-->/) { in_setup = 0; print "setup", setup_line, "", file, "" > (dir "/index"); close(file); next }
      print > file; next
    }
    in_fence {
      if ($0 ~ /^```[ \t]*$/) { in_fence = 0; close(file); next }
      print > file; next
    }
    /^<!-- example: setup[ \t]*$/ { in_setup = 1; setup_line = NR; file = dir "/" NR; printf "" > file; mark = ""; next }
    /^```/ {
      lang = substr($0, 4); sub(/[ \t].*/, "", lang)
      in_fence = 1; file = dir "/" NR; printf "" > file
      print "fence", NR, lang, file, mark > (dir "/index")
      mark = ""; next
    }
    /^<!-- example: .*-->[ \t]*$/ { mark = $0; sub(/^<!-- example: */, "", mark); sub(/ *-->[ \t]*$/, "", mark); next }
    /^[ \t]*$/ { next }
    { mark = "" }
  ' "$1"

  while IFS=$'\037' read -r kind line lang file mark; do
    run_as_admin=0
    if [ "$kind" = setup ]; then
      Swap <"$file" >"$work/.setup.sh"
      if ! (cd "$work" && AsUser sh -e "$work/.setup.sh" </dev/null >"$work/.out" 2>&1); then
        Fail "$line" "the setup failed:"
        sed 's/^/    /' "$work/.out" >&2
      fi
      continue
    fi
    Swap <"$file" >"$file.swapped"
    AllSudo "$file" "$lang" && run_as_admin=1
    case $mark in
      skip*) continue ;;
      file\ *)
        target=$(printf '%s\n' "${mark#file }" | Swap)
        case $target in /*) ;; *) target=$work/$target ;; esac
        mkdir -p "$(dirname "$target")"
        cp "$file.swapped" "$target"
        chmod +x "$target"
        continue
        ;;
      cron) RunCron "$line" "$file.swapped"; continue ;;
      unit) RunUnit "$line" "$file.swapped"; continue ;;
      "") ;;
      *) Fail "$line" "unknown mark \"$mark\""; continue ;;
    esac
    case $lang in
      console) RunConsole "$line" "$file.swapped" ;;
      sh | shell | bash) RunScript "$line" "$file.swapped" ;;
    esac
  done <"$blocks/index"
  echo "readme-examples: $((ran - before)) examples of $doc ran"
}

for document in "${documents[@]}"; do
  RunDocument "$(cd "$(dirname "$document")" && pwd)/$(basename "$document")"
done

if [ $failed -ne 0 ]; then
  echo "readme-examples: the examples do not hold" >&2
  exit 1
fi
echo "readme-examples: $ran examples of ${#documents[@]} document(s) hold"
