#!/usr/bin/env bash
# End to end: the real application under Xvfb on a 1366x768 screen, with openbox as the
# window manager and trayer as the tray, on a fixture home holding a cloud folder. Checks
# the first refresh's verdict in history.json, that the main window's frame lies inside the
# screen, opens the panel by clicking the tray icon and the guide from it (its frame inside
# the screen too), closes the panel by Escape, by a click elsewhere and by the icon, saves
# the main window in both looks, checks that a second launch hands over to the running one,
# and quits through the application's menu.
# A run without a tray follows: the application menu's "Show Panel" opens the panel in a
# window of its own (inside the screen), a tray started afterwards gets the icon, and when
# that tray goes away "Show Panel" opens the panel again.
# Last, opens the window once on each of the thirteen tabs, saves a picture of each, and
# fails when a page is blank or does not show its own title.
# Usage: e2e_xvfb.sh SYNCWARDEN E2E_GRAB OUTPUT_DIR
set -euo pipefail

app=$1
grab=$2
out=$3
mkdir -p "$out"
rm -f "$out"/*.png
mkdir -p "${SYNCWARDEN_TEST_TMP:-$out}"
work=$(mktemp -d "${SYNCWARDEN_TEST_TMP:-$out}/e2e.XXXXXX")

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls a command for up to $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# --- fixture home: a cloud folder whose files are all uploaded and local
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
export TZ=UTC LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME/tarnfield" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cloud="$HOME/Library/Mobile Documents/com~apple~CloudDocs"
mkdir -p "$cloud/Clients"
for file in "$cloud/Clients/invoice.txt" "$cloud/notes.md"; do
    echo "content" >"$file"
    setfattr -n user.cloud.ubiquitous -v 1 "$file"
    setfattr -n user.cloud.uploaded -v 1 "$file"
    setfattr -n user.cloud.uploading -v 0 "$file"
    setfattr -n user.cloud.downloadingStatus -v current "$file"
done
settings=$XDG_CONFIG_HOME/tarnfield/Syncwarden.conf
write_settings() {
    printf '[General]\nmotionEnabled=false\nvisualStyle=%s\n' "$1" >"$settings"
}
write_settings liquid
history=$XDG_DATA_HOME/com.tarnfield.Syncwarden/history.json

# --- a private session bus that starts no service of the machine
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
bus_info=$(dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus_info")
pids+=("$(sed -n 2p <<<"$bus_info")")

# --- X server, window manager and tray
screen_width=1366
screen_height=768
Xvfb -displayfd 5 -screen 0 ${screen_width}x${screen_height}x24 -nolisten tcp 5>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
export QT_QPA_PLATFORM=xcb
# A window manager frames the windows: title bars are where placement goes wrong.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
window_manager_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 10 window_manager_up || fail "openbox did not start"
trayer_pid=
start_trayer() {
    trayer --edge top --align right --widthtype pixel --width 120 --height 28 --transparent false \
        >>"$work/trayer.log" 2>&1 &
    trayer_pid=$!
    pids+=("$trayer_pid")
    wait_for 10 tray_manager_up || fail "trayer did not start"
}
stop_trayer() {
    kill "$trayer_pid"
    wait "$trayer_pid" 2>/dev/null || true
    tray_manager_down() { [ -z "$(xdotool search --class trayer 2>/dev/null)" ]; }
    wait_for 10 tray_manager_down || fail "trayer did not stop"
}
# The tray is up once its manager selection has an owner.
tray_manager_up() { xprop -root >/dev/null 2>&1 && [ -n "$(xdotool search --class trayer 2>/dev/null)" ]; }
start_trayer

visible_windows_named() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}
window_width() {
    xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'
}
# The main window is the wide one titled "Syncwarden"; the panel the 380-wide one.
find_window_of_width() {
    local want=$1 id
    for id in $(xdotool search --onlyvisible --class syncwarden 2>/dev/null); do
        local width
        width=$(window_width "$id")
        if [ "$want" = main ] && [ "${width:-0}" -ge 860 ]; then echo "$id"; return 0; fi
        if [ "$want" = panel ] && [ "${width:-0}" -eq 380 ]; then echo "$id"; return 0; fi
    done
    return 1
}
main_window_shown() { find_window_of_width main >/dev/null; }
panel_shown() { find_window_of_width panel >/dev/null; }
# The tray icon: our small window embedded in the tray.
tray_icon() {
    local id width
    for id in $(xdotool search --onlyvisible --class syncwarden 2>/dev/null); do
        width=$(window_width "$id")
        if [ "${width:-0}" -gt 0 ] && [ "${width:-0}" -lt 100 ]; then echo "$id"; return 0; fi
    done
    return 1
}
tray_icon_mapped() { tray_icon >/dev/null; }

# The rectangle of a window's frame: its client area plus the frame the window manager
# announces in _NET_FRAME_EXTENTS (left, right, top, bottom).
frame_of() {
    local id=$1 x y w h extents left=0 right=0 top=0 bottom=0
    x=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *\([-0-9]*\).*/\1/p')
    y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *\([-0-9]*\).*/\1/p')
    w=$(xwininfo -id "$id" | sed -n 's/.*Width: *\([0-9]*\).*/\1/p')
    h=$(xwininfo -id "$id" | sed -n 's/.*Height: *\([0-9]*\).*/\1/p')
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    if [ -n "$extents" ]; then IFS=, read -r left right top bottom <<<"$extents"; fi
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom)) $top"
}
# Fails unless the window's whole frame, title bar included, lies on the screen; a framed
# window must have been framed.
check_frame_inside() {
    local id=$1 what=$2 fx fy fw fh top
    # The window manager frames a new window a moment after it is mapped.
    sleep 0.5
    read -r fx fy fw fh top < <(frame_of "$id")
    [ "$top" -gt 0 ] || fail "the $what has no title bar from the window manager"
    [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le $screen_width ] \
        && [ $((fy + fh)) -le $screen_height ] \
        || fail "the $what's frame lies at $fx,$fy ${fw}x${fh}, not inside the ${screen_width}x${screen_height} screen"
    echo "$what frame: $fx,$fy ${fw}x${fh}"
}

app_pid=
start_app() {
    SYNCWARDEN_DEMO_TAB=${demo_tab:-} "$app" >"$work/app-$1.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    wait_for 30 main_window_shown || fail "main window did not appear ($1)"
}
quit_app() {
    local main
    main=$(find_window_of_width main)
    xdotool mousemove --window "$main" 400 300 click 1
    xdotool windowfocus "$main" 2>/dev/null || true
    sleep 0.3
    xdotool key --clearmodifiers ctrl+q
    local deadline=$((SECONDS + 15))
    while kill -0 "$app_pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the application did not quit on Ctrl+Q"
        sleep 0.2
    done
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] || fail "the application ended with status $status"
}
screenshot() {
    local id
    id=$(find_window_of_width "$1")
    sleep 0.5
    "$grab" "$id" "$out/$2" || fail "could not save $2"
    echo "saved $out/$2"
}

# --- first run: the liquid look
start_app liquid
wait_for 90 test -s "$history" || fail "the first refresh wrote no history.json"
grep -q '"safeToClose": true' "$history" || { cat "$history" >&2; fail "the verdict is not safe to close"; }
grep -q '"status": "safe"' "$history" || fail "the health state is not safe"
grep -q '"score": 100' "$history" || fail "the trust score is not 100"

# On X11 desktops tie windows to the desktop entry (and so to its icon) by the window's
# class, which the entry names.
entry=$(dirname "$0")/../data/com.tarnfield.Syncwarden.desktop
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
main=$(find_window_of_width main)
xprop -id "$main" WM_CLASS | grep -q "\"$wm_class\"\$" \
    || fail "the main window's class is not the entry's StartupWMClass $wm_class"

check_frame_inside "$main" "main window"

wait_for 20 tray_icon_mapped || fail "no tray icon was mapped"
tray=$(tray_icon)
sleep 0.5
panel_hidden() { ! panel_shown; }
panel_shown && fail "the panel is shown before any click"
click_tray() { xdotool mousemove --window "$tray" 8 8 click 1; }
# Stays closed: a closing that the same click's toggle undid would show it again.
stays_hidden() {
    wait_for 10 panel_hidden || fail "$1"
    sleep 0.8
    panel_hidden || fail "$1 (it opened again)"
}
click_tray
wait_for 10 panel_shown || fail "clicking the tray icon did not show the panel"
screenshot panel panel.png
# The guide opened from the panel lies over it, its frame whole on the screen.
panel=$(find_window_of_width panel)
panel_height=$(xdotool getwindowgeometry "$panel" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
xdotool mousemove --window "$panel" 60 $((panel_height - 25)) click 1
guide_shown() { [ -n "$(visible_windows_named 'Terminology Guide')" ]; }
wait_for 10 guide_shown || fail "the Terminology Guide button did not open the guide"
guide=$(visible_windows_named 'Terminology Guide' | head -n1)
check_frame_inside "$guide" "guide"
"$grab" "$guide" "$out/guide-from-panel.png" || fail "could not save guide-from-panel.png"
# The guide took the activation, so the pop-up has closed like a tray pop-up.
stays_hidden "the panel stayed open behind the guide"
xdotool windowfocus "$guide" 2>/dev/null || true
xdotool key --clearmodifiers Escape
guide_gone() { ! guide_shown; }
wait_for 10 guide_gone || fail "Escape did not close the guide"

# The pop-up closes on Escape, on a click elsewhere and on a click on the icon.
click_tray
wait_for 10 panel_shown || fail "clicking the tray icon did not show the panel again"
sleep 0.3
xdotool key --clearmodifiers Escape
stays_hidden "Escape did not close the panel"
sleep 0.5
click_tray
wait_for 10 panel_shown || fail "clicking the tray icon did not show the panel again"
sleep 0.3
xdotool mousemove --window "$main" 400 300 click 1
stays_hidden "a click on the main window did not close the panel"
sleep 0.5
click_tray
wait_for 10 panel_shown || fail "clicking the tray icon did not show the panel again"
sleep 1
click_tray
stays_hidden "a second click on the tray icon did not hide the panel"
screenshot main main-liquid.png

# A second launch hands over to this one and ends at once.
windows_before=$(xdotool search --onlyvisible --class syncwarden | wc -l)
second_status=0
timeout 20 "$app" >"$work/app-second.log" 2>&1 || second_status=$?
[ "$second_status" -eq 0 ] || fail "the second launch ended with status $second_status"
[ "$(xdotool search --onlyvisible --class syncwarden | wc -l)" -eq "$windows_before" ] \
    || fail "the second launch opened windows of its own"
kill -0 "$app_pid" || fail "the first instance ended"
quit_app

# --- second run: the classic look
write_settings classic
start_app classic
screenshot main main-classic.png
quit_app

# --- third run: no tray. The application menu's "Show Panel" opens the panel in a window
# of its own; a tray that starts later gets the icon.
stop_trayer
start_app no-tray
sleep 1
tray_icon_mapped && fail "a tray icon was mapped without a tray"
panel_shown && fail "the panel is shown before it was asked for"
main=$(find_window_of_width main)
xdotool windowfocus "$main" 2>/dev/null || true
# The menu strip's first item, then down to its fourth entry, "Show Panel".
xdotool mousemove --window "$main" 30 10 click 1
sleep 0.5
xdotool key --clearmodifiers Down Down Down Down Return
wait_for 10 panel_shown || fail "Show Panel did not open the panel"
check_frame_inside "$(find_window_of_width panel)" "panel window"
screenshot panel panel-window.png
start_trayer
wait_for 20 tray_icon_mapped || fail "the tray that started later got no icon"
tray=$(tray_icon)
sleep 0.5
# The icon takes over: its first click closes the open panel, the next opens it by the icon.
xdotool mousemove --window "$tray" 8 8 click 1
wait_for 10 panel_hidden || fail "clicking the new tray icon did not hide the panel"
# Apart by more than a double click's interval, so the second is a click of its own.
sleep 1
xdotool mousemove --window "$tray" 8 8 click 1
wait_for 10 panel_shown || fail "clicking the new tray icon did not show the panel"
xdotool key --clearmodifiers Escape
wait_for 10 panel_hidden || fail "Escape did not close the panel"
# When the tray goes away, "Show Panel" is back in the menu.
stop_trayer
# The application asks for the tray every three seconds.
sleep 4
main=$(find_window_of_width main)
xdotool windowfocus "$main" 2>/dev/null || true
xdotool mousemove --window "$main" 30 10 click 1
sleep 0.5
xdotool key --clearmodifiers Down Down Down Down Return
wait_for 10 panel_shown || fail "after the tray went away, Show Panel did not open the panel"
quit_app

# --- every tab, one launch each, in the liquid look
all_tabs="overview why incidents status iCloud finder system network storage power performance faq tools"
# Each page's title and its height in pixels.
page_title() {
    case $1 in
    overview) echo "32 Syncwarden" ;;
    why) echo "30 Why This Verdict" ;;
    incidents) echo "30 Incident Center" ;;
    status) echo "30 Live Status" ;;
    iCloud) echo "30 iCloud Diagnostics" ;;
    finder) echo "30 Finder Diagnostics" ;;
    system) echo "30 System Diagnostics" ;;
    network) echo "30 Network Diagnostics" ;;
    storage) echo "30 Storage Diagnostics" ;;
    power) echo "30 Power Diagnostics" ;;
    performance) echo "30 Performance Diagnostics" ;;
    faq) echo "30 FAQ" ;;
    tools) echo "30 Tools & Downloads" ;;
    esac
}
write_settings liquid
scans() { grep -c '"timestamp"' "$history" || true; }
more_scans_than() { [ "$(scans)" -gt "$1" ]; }
for tab in $all_tabs; do
    before=$(scans)
    demo_tab=$tab start_app "tab-$tab"
    # The picture shows the page after its first refresh has been published.
    wait_for 60 more_scans_than "$before" || fail "the $tab launch's first refresh wrote no history"
    screenshot main "tab-$tab.png"
    quit_app
    read -r pixels title <<<"$(page_title "$tab")"
    measure=$("$grab" --inspect "$out/tab-$tab.png" "$title" "$pixels") || fail "could not read tab-$tab.png"
    echo "tab $tab: $measure"
    bright=$(sed -n 's/.*bright=\([0-9]*\).*/\1/p' <<<"$measure")
    [ "${bright:-0}" -ge 200 ] || fail "the $tab page is blank"
    grep -q 'title=1' <<<"$measure" || fail "the $tab page does not show its title \"$title\""
    previous_title=${title_before:-Tools & Downloads}
    previous_pixels=${pixels_before:-30}
    "$grab" --inspect "$out/tab-$tab.png" "$previous_title" "$previous_pixels" | grep -q 'title=0' \
        || fail "the $tab page shows the title \"$previous_title\" of another page"
    title_before=$title
    pixels_before=$pixels
done

for picture in panel.png guide-from-panel.png main-liquid.png main-classic.png panel-window.png; do
    [ -s "$out/$picture" ] || fail "$picture is missing"
done
for tab in $all_tabs; do
    [ -s "$out/tab-$tab.png" ] || fail "tab-$tab.png is missing"
done
echo "end-to-end run passed"
