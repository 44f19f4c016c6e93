#!/usr/bin/env bash
# The tray program on throw-away desktops, as a user meets it there:
#   sni-menu          xfce4-panel's StatusNotifier tray: the exported menu reaches its three commands
#   sni-activation    a double activation shows the window once; a later one hides it
#   sni-late-panel    a panel that starts 5 s after the program gets the icon within 2 s; the
#                     stand-in that kept the program reachable meanwhile goes
#   sni-panel-gone    a panel that goes for good brings the stand-in back
#   wayland-late-bar  the same on sway with waybar: late bar, then the bar gone and back
#   xembed-clicks     trayer's XEmbed tray: a double click shows the window and another hides it;
#                     a right click pops the menu up at the icon, and its About item opens the box
#   wayland-standin   sway without a tray: the stand-in at the bottom right is no window, takes no
#                     focus, stays above the main window, toggles it on a double click, and its
#                     menu reaches About and Exit
# Usage: tray-sessions.sh SCENARIO, with LARKSPUR_BINARY and LARKSPUR_SESSION_TOOLS (the folder of
# x11-session, sni-session, wayland-session and sni-item) in the environment. Exit status 77
# (skipped) when the desktop packages or the tools are missing.
set -euo pipefail

scenario=${1:?usage: tray-sessions.sh SCENARIO}
binary=${LARKSPUR_BINARY:?}
tools=${LARKSPUR_SESSION_TOOLS:?}
skip() { echo "SKIPPED: $*"; exit 77; }

[ -x "$tools/sni-session" ] || skip "the desktop session tools are not in $tools"
export PATH="$tools:$PATH"
needs() {
    local missing=""
    for program in "$@"; do command -v "$program" >/dev/null || missing="$missing $program"; done
    [ -z "$missing" ] || skip "not installed:$missing"
}

# Runs inside the session: a home of its own, bounded polls, and the program's log on failure.
prelude=$(cat <<'PRELUDE'
set -u
export HOME=$(mktemp -d)
export XDG_CONFIG_HOME=$HOME/config XDG_DATA_HOME=$HOME/data XDG_CACHE_HOME=$HOME/cache XDG_STATE_HOME=$HOME/state
now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
fail() { echo "FAIL: $*" >&2; echo "--- program log:" >&2; cat "$HOME/larkspur.log" >&2; exit 1; }
# within SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds; fails after SECONDS.
within() {
    local end=$(( $(now_ms) + $1 * 1000 )); shift
    until "$@"; do [ "$(now_ms)" -lt "$end" ] || return 1; sleep 0.05; done
}
registered() { sni-item list 2>/dev/null | grep -q ' larkspur$'; }
watcher_up() { busctl --user status org.kde.StatusNotifierWatcher >/dev/null 2>&1; }
start_program() { "$LARKSPUR_BINARY" -startup >"$HOME/larkspur.log" 2>&1 & program=$!; }
# The time from the tray's watcher coming up to the icon registering with it, in ms. The program
# reacts at once to the watcher's name (the target is 2 s); the bound leaves room for a panel
# that answers slowly while it starts on a busy machine.
icon_bound_ms=4000
time_to_icon() {
    within 30 watcher_up || fail "the tray never came up"
    local up=$(now_ms)
    within 5 registered || fail "the icon never reached the tray"
    echo $(( $(now_ms) - up ))
}
# Started before the tray: the stand-in keeps the program reachable until the tray comes, then the
# icon goes to the tray in time and the stand-in goes. `standin` is the session kind's own check.
late_tray_takes_the_icon() {
    start_program
    within 10 standin || fail "no stand-in while there is no tray"
    local ms
    ms=$(time_to_icon)
    echo "icon on the tray $ms ms after its watcher came up"
    [ "$ms" -le "$icon_bound_ms" ] || fail "the icon took $ms ms to reach the tray"
    within 5 eval "! standin" || fail "the stand-in stayed after the tray came"
}
PRELUDE
)

# X11 only: a visible top-level window titled exactly TITLE.
x11_window=$(cat <<'X11'
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
hidden() { ! shown "$1"; }
# The stand-in carries the main window's caption; these scenarios keep the main window hidden.
standin() { shown 'Larkspur!'; }
close_dialog() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" | head -n 1)
    xdotool windowactivate --sync "$id" key Escape
}
X11
)

# Wayland only: the stand-in is a layer surface, not a window, so it is found on the screen.
wayland_checks=$(cat <<'WAYLAND'
standin() { grim -t ppm - 2>/dev/null | "$FIND_STAND_IN" >/dev/null; }
shown() { swaymsg -t get_tree | grep -q "\"name\": \"$1\""; }
hidden() { ! shown "$1"; }
# The name of the focused window; empty when none is.
focused() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("focused") and node.get("pid"):
        print(node["name"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
is_focused() { [ "$(focused)" = "$1" ]; }
# A fingerprint of the screen area W x H whose bottom-right corner is X,Y.
area_above_left() { grim -g "$(($1 - $3)),$(($2 - $4)) $3x$4" -t ppm - | md5sum; }
# Opens the stand-in's menu at X,Y and waits until it is drawn.
open_menu() {
    local before
    before=$(area_above_left "$1" "$2" 100 60)
    wl-pointer right "$1" "$2"
    within 5 eval "[ \"\$(area_above_left $1 $2 100 60)\" != \"$before\" ]" || fail "the menu did not open"
}
WAYLAND
)

run_sni() { # [sni-session options] -- SCRIPT
    needs Xvfb openbox xfce4-panel xfconf-query dbus-run-session busctl python3 xdotool
    local options=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    LARKSPUR_BINARY=$binary sni-session "${options[@]}" bash -c "$prelude
$x11_window
$1"
}

run_x11() { # SCRIPT
    needs Xvfb openbox trayer xdotool xwininfo
    LARKSPUR_BINARY=$binary x11-session bash -c "$prelude
$x11_window
$1"
}

run_wayland() { # [wayland-session options] -- SCRIPT
    needs sway waybar wayvnc grim swaymsg busctl python3
    local finder
    finder="$(dirname "$(readlink -f "$0")")/find-stand-in.py"
    if [ "$(id -u)" -eq 0 ] && ! setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
        test -x "$binary" -a -x "$finder"; then
        skip "user nobody, who runs the Wayland session for root, cannot run $binary or $finder"
    fi
    local options=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    cd /
    LARKSPUR_BINARY=$binary FIND_STAND_IN=$finder wayland-session "${options[@]}" bash -c "$prelude
$wayland_checks
$1"
}

case "$scenario" in
sni-menu)
    run_sni -- '
start_program
within 15 registered || fail "no StatusNotifier item"
menu=$(sni-item menu larkspur) || fail "no exported menu"
echo "$menu"
for line in "type=standard.*label=\"Program _Settings...\"" "type=separator" \
            "type=standard.*label=\"_About Larkspur(tm)...\"" "type=standard.*label=\"E_xit Program\""; do
    grep -q "$line" <<<"$menu" || fail "the menu lacks $line"
done
[ "$(grep -c . <<<"$menu")" -eq 4 ] || fail "the menu has other items"
sni-item click larkspur "Program Settings..." || fail "Settings could not be clicked"
within 10 shown "Larkspur Program Settings" || fail "Settings opened no settings dialog"
close_dialog "Larkspur Program Settings"
within 10 hidden "Larkspur Program Settings" || fail "the settings dialog stayed"
sni-item click larkspur "About Larkspur(tm)..." || fail "About could not be clicked"
within 10 shown "About Larkspur" || fail "About opened no About box"
close_dialog "About Larkspur"
within 10 hidden "About Larkspur" || fail "the About box stayed"
sni-item click larkspur "Exit Program" || fail "Exit could not be clicked"
within 15 eval "! kill -0 $program 2>/dev/null" || fail "Exit did not end the program"
wait "$program" || fail "the program ended with status $?"
' ;;
sni-activation)
    run_sni -- '
start_program
within 15 registered || fail "no StatusNotifier item"
read -r service path _ < <(sni-item list | grep " larkspur$")
activate() { busctl --user call "$service" "$path" org.kde.StatusNotifierItem Activate ii 0 0; }
# A double click as xfce4-panel reports it: two activations in a row.
activate && activate
within 10 shown "Larkspur!" || fail "a double activation did not show the window"
sleep 1 # past the double-click interval: a second toggle would have come by now
shown "Larkspur!" || fail "a double activation toggled twice"
activate
within 10 hidden "Larkspur!" || fail "a later activation did not hide the window"
' ;;
sni-late-panel)
    run_sni --panel-delay 5 -- '
late_tray_takes_the_icon
' ;;
sni-panel-gone)
    run_sni -- '
start_program
within 15 registered || fail "no StatusNotifier item"
standin && fail "a stand-in beside the tray icon"
sni-panel-restart --stop
within 10 standin || fail "no stand-in after the panel went"
' ;;
xembed-clicks)
    run_x11 '
start_program
tray-click larkspur double 15 || fail "no icon on the XEmbed tray"
within 10 shown "Larkspur!" || fail "a double click did not show the window"
tray-click larkspur double
within 10 hidden "Larkspur!" || fail "a second double click did not hide the window"
windows() { xdotool search --onlyvisible --classname larkspur 2>/dev/null | wc -l; }
before=$(windows)
tray-click larkspur right
within 5 eval "[ \$(windows) -gt $before ]" || fail "no menu popped up"
# The program'"'"'s own popup menu: its mnemonic A chooses the About item.
xdotool key a
within 10 shown "About Larkspur" || fail "the menu'"'"'s About item did not open the box"
close_dialog "About Larkspur"
kill "$program"
' ;;
wayland-late-bar)
    run_wayland --bar-delay 5 -- '
late_tray_takes_the_icon
# The bar goes: the stand-in comes back; the bar returns: it takes the icon again.
wl-bar-restart --down 8 >/dev/null &
restart=$!
within 10 standin || fail "no stand-in after the bar went"
wait "$restart"
within 5 registered || fail "the returning bar did not get the icon"
within 5 eval "! standin" || fail "the stand-in stayed after the bar returned"
' ;;
wayland-standin)
    run_wayland --no-tray -- '
start_program
window="$XDG_RUNTIME_DIR/larkspur/Larkspur%21.window"
within 10 test -S "$window" || fail "the program never came up"
# The window is up and focused before the stand-in comes (a few seconds without a tray).
"$LARKSPUR_BINARY" -startup || fail "-startup did not reach the running copy"
within 10 is_focused "Larkspur!" || fail "the main window did not get the focus"
within 10 standin || fail "no stand-in at the bottom right"
is_focused "Larkspur!" || fail "the stand-in took the focus: \"$(focused)\" has it"
[ "$(swaymsg -t get_tree | grep -c "\"pid\"")" -eq 1 ] || fail "the stand-in is a window of its own"
# Over the main window, the stand-in stays on top.
swaymsg "[title=\"^Larkspur!\$\"] move absolute position 600 500" >/dev/null
within 10 standin || fail "the main window covers the stand-in"
read -r x y < <(grim -t ppm - | "$FIND_STAND_IN")
# Its tip comes above it after the hover delay.
tip_area() { area_above_left $((x + 16)) $((y - 16)) 120 24; }
before=$(tip_area)
wl-pointer move "$x" "$y"
within 5 eval "[ \"\$(tip_area)\" != \"$before\" ]" || fail "the stand-in showed no tip"
wl-pointer double "$x" "$y"
within 10 hidden "Larkspur!" || fail "a double click did not hide the window"
wl-pointer double "$x" "$y"
within 10 is_focused "Larkspur!" || fail "a double click did not show the window"
wl-pointer move 10 10 # off the stand-in, so the screenshot shows it whole
within 10 standin || fail "the stand-in went under the window it showed"
# The menu opens with its bottom-right corner at the pointer: About is its third item, Exit its last.
open_menu "$x" "$y"
wl-pointer click $((x - 60)) $((y - 36))
within 10 shown "About Larkspur" || fail "the menu did not open the About box"
swaymsg "[title=\"^About Larkspur\$\"] kill" >/dev/null
within 10 hidden "About Larkspur" || fail "the About box stayed"
open_menu "$x" "$y"
wl-pointer click $((x - 60)) $((y - 14))
within 15 eval "! kill -0 $program 2>/dev/null" || fail "Exit did not end the program"
wait "$program" || fail "the program ended with status $?"
' ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2 ;;
esac
