# Shared by the end-to-end scripts whose program folders a real sync engine keeps in step: two Syncthing
# instances on this machine, sides a and b, each with its own home (configuration and database) in the
# run's work folder, talking to each other over 127.0.0.1 only. Source it after desktop.sh (it uses
# `work`, `poll` and `fail`), then:
#   sync_start <folder of a> <folder of b>   both instances, the two folders shared, connected
#   wait_settled [seconds]                   both idle and in sync, both Pelmora.mdb the same bytes
#   sync_rescan                              both folders scanned now
#   sync_pause / sync_resume                 each side stops / starts talking to the other
#   sync_stop                                ends both; the trap set here does it at the end (a script
#                                            with an EXIT trap of its own calls it there, then finish)
# Nothing leaves the machine: no global or local discovery, relays, NAT traversal, usage or crash
# reports, upgrades or browser.
for tool in syncthing curl python3; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is missing under CI (scripts/install-deps.sh test)"; exit 1; }
        echo "SKIP: $tool is not installed (scripts/install-deps.sh test)"
        exit 77
    fi
done

sync_folder_id=pelmora
trap 'sync_stop; finish' EXIT
declare -A sync_home sync_gui sync_listen sync_id sync_pid sync_dir
sync_key=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
other_side() { [ "$1" = a ] && echo b || echo a; }

# One REST call: side, method, path with its query; prints the answer.
sync_api() {
    curl -sf --max-time 30 -X "$2" -H "X-API-Key: $sync_key" "http://${sync_gui[$1]}$3"
}
# A value of a JSON answer: side, path, Python expression over `j`.
sync_json() {
    sync_api "$1" GET "$2" | python3 -c 'import json, sys; j = json.load(sys.stdin); print('"$3"')'
}

# The configuration of one side: its own listen address and the other device at its exact address,
# the shared folder with the file-system watcher and a short delay, and everything that would reach
# outside switched off.
sync_configure() {
    local side=$1 other
    other=$(other_side "$side")
    python3 - "${sync_home[$side]}/config.xml" "${sync_gui[$side]}" "$sync_key" "${sync_listen[$side]}" \
        "${sync_id[$side]}" "${sync_id[$other]}" "${sync_listen[$other]}" "$side" "$other" \
        "$sync_folder_id" "${sync_dir[$side]}" <<'EOF'
import sys
import xml.etree.ElementTree as ET

path, gui, key, listen, me, peer, peer_listen, my_name, peer_name, folder_id, folder = sys.argv[1:]
tree = ET.parse(path)
root = tree.getroot()

def set_text(parent, tag, value):
    node = parent.find(tag)
    if node is None:
        node = ET.SubElement(parent, tag)
    node.text = value

g = root.find("gui")
g.set("tls", "false")
set_text(g, "address", gui)
set_text(g, "apikey", key)

o = root.find("options")
for tag, value in {
    "listenAddress": "tcp://" + listen,
    "globalAnnounceEnabled": "false",
    "localAnnounceEnabled": "false",
    "relaysEnabled": "false",
    "natEnabled": "false",
    "startBrowser": "false",
    "urAccepted": "-1",
    "urSeen": "3",
    "autoUpgradeIntervalH": "0",
    "crashReportingEnabled": "false",
    "announceLANAddresses": "false",
    "restartOnWakeup": "false",
    # On a loaded machine a niced engine would lag behind the programs.
    "setLowPriority": "false",
    "reconnectionIntervalS": "1",
}.items():
    set_text(o, tag, value)
# Only the one address given: no other listener, no announce servers.
for node in o.findall("globalAnnounceServer"):
    o.remove(node)
set_text(o, "globalAnnounceServer", "")
set_text(o, "stunServer", "")

for d in root.findall("device"):
    root.remove(d)
for device_id, name, address in ((me, my_name, "dynamic"), (peer, peer_name, "tcp://" + peer_listen)):
    d = ET.Element("device", {"id": device_id, "name": name, "compression": "metadata", "introducer": "false"})
    set_text(d, "address", address)
    set_text(d, "paused", "false")
    set_text(d, "autoAcceptFolders", "false")
    root.insert(0, d)

for f in root.findall("folder"):
    root.remove(f)
f = ET.Element("folder", {
    "id": folder_id, "label": "Pelmora", "path": folder, "type": "sendreceive",
    "rescanIntervalS": "3600", "fsWatcherEnabled": "true", "fsWatcherDelayS": "1",
    "ignorePerms": "false", "autoNormalize": "true",
})
set_text(f, "filesystemType", "basic")
for device_id in (me, peer):
    ET.SubElement(f, "device", {"id": device_id, "introducedBy": ""})
set_text(f, "minDiskFree", "0")
f.find("minDiskFree").set("unit", "%")
set_text(f, "maxConflicts", "-1")
root.insert(0, f)
tree.write(path)
EOF
}

sync_start() {
    local side
    sync_dir[a]=$1
    sync_dir[b]=$2
    for side in a b; do
        sync_home[$side]="$work/syncthing-$side"
        sync_gui[$side]="127.0.0.1:$(free_port)"
        sync_listen[$side]="127.0.0.1:$(free_port)"
        STNODEFAULTFOLDER=1 syncthing generate --home="${sync_home[$side]}" --no-default-folder \
            >"$work/syncthing-$side-generate.log" 2>&1 || fail "syncthing generate failed for side $side"
        sync_id[$side]=$(sed -n 's/.*Device ID: *\([A-Z0-9-]*\).*/\1/p' "$work/syncthing-$side-generate.log")
        [ -n "${sync_id[$side]}" ] || fail "no device ID for side $side"
        # Only the database and the engine's conflict copies travel; the program, its logs and
        # anything else beside them stay where they are.
        printf '%s\n' '!/Pelmora.mdb' '!/Pelmora.sync-conflict-*.mdb' '*' >"${sync_dir[$side]}/.stignore"
        mkdir -p "${sync_dir[$side]}/.stfolder"
    done
    for side in a b; do sync_configure "$side"; done
    for side in a b; do
        STNORESTART=1 STNOUPGRADE=1 syncthing serve --home="${sync_home[$side]}" --no-browser --no-restart \
            --no-upgrade --logflags=3 >"$work/syncthing-$side.log" 2>&1 &
        sync_pid[$side]=$!
    done
    for side in a b; do
        poll 60 sync_api "$side" GET /rest/system/ping || fail "Syncthing of side $side did not answer"
    done
    poll 60 sync_connected || fail "the two Syncthing instances did not connect over 127.0.0.1"
}

sync_stop() {
    local side
    set +e
    for side in a b; do
        [ -n "${sync_pid[$side]:-}" ] || continue
        kill "${sync_pid[$side]}" 2>/dev/null
        wait "${sync_pid[$side]}" 2>/dev/null
        sync_pid[$side]=
    done
}

sync_connected() {
    local side other
    for side in a b; do
        other=$(other_side "$side")
        [ "$(sync_json "$side" /rest/system/connections "j['connections']['${sync_id[$other]}']['connected']")" = True ] ||
            return 1
    done
}

# Idle with nothing needed on each side, the other device complete in each side's view, and the same
# bytes in both files; otherwise what is missing, on standard output. One Python run for all of it: a
# start of the interpreter can take half a second on a loaded machine.
sync_check() {
    python3 - "$sync_key" "$sync_folder_id" "${sync_gui[a]}" "${sync_id[a]}" "${sync_dir[a]}" \
        "${sync_gui[b]}" "${sync_id[b]}" "${sync_dir[b]}" <<'EOF'
import hashlib, json, sys, urllib.request

key, folder = sys.argv[1:3]
sides = {"a": sys.argv[3:6], "b": sys.argv[6:9]}

def get(gui, path):
    request = urllib.request.Request("http://" + gui + path, headers={"X-API-Key": key})
    with urllib.request.urlopen(request, timeout=30) as answer:
        return json.load(answer)

def digest(path):
    try:
        with open(path + "/Pelmora.mdb", "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except OSError as e:
        return "(" + e.strerror.lower() + ")"

missing = []
for side, (gui, _, _) in sides.items():
    peer = sides["b" if side == "a" else "a"][1]
    status = get(gui, "/rest/db/status?folder=" + folder)
    if status["state"] != "idle" or status["needTotalItems"] or status["errors"]:
        missing.append("side %s %s, needs %d, errors %d" % (side, status["state"], status["needTotalItems"],
                                                          status["errors"]))
        errors = get(gui, "/rest/folder/errors?folder=" + folder).get("errors")
        if errors:
            missing.append("side %s: %s" % (side, errors))
    completion = get(gui, "/rest/db/completion?folder=%s&device=%s" % (folder, peer))
    if completion["completion"] != 100 or completion["needItems"]:
        missing.append("side %s sees the other %.0f%% complete" % (side, completion["completion"]))
hashes = {side: digest(d) for side, (_, _, d) in sides.items()}
if hashes["a"] != hashes["b"]:
    missing.append("Pelmora.mdb a %s, b %s" % (hashes["a"][:24], hashes["b"][:24]))
print("; ".join(missing))
sys.exit(1 if missing else 0)
EOF
}
sync_in_step() { sync_check >/dev/null 2>&1; }
wait_settled() {
    # Two checks a little apart: a change the watcher has not passed on yet shows in the second.
    settled_twice() { sync_in_step && sleep 1 && sync_in_step; }
    poll "${1:-90}" settled_twice || fail "the folders did not settle: $(sync_check 2>&1)"
}

sync_rescan() {
    local side
    for side in a b; do
        sync_api "$side" POST "/rest/db/scan?folder=$sync_folder_id" >/dev/null ||
            fail "side $side did not rescan"
    done
}

# Each side stops talking to the other, so that changes made meanwhile are concurrent.
sync_pause() {
    local side other
    for side in a b; do
        other=$(other_side "$side")
        sync_api "$side" POST "/rest/system/pause?device=${sync_id[$other]}" >/dev/null ||
            fail "side $side did not pause"
    done
}
sync_resume() {
    local side other
    for side in a b; do
        other=$(other_side "$side")
        sync_api "$side" POST "/rest/system/resume?device=${sync_id[$other]}" >/dev/null ||
            fail "side $side did not resume"
    done
    poll 60 sync_connected || fail "the two Syncthing instances did not reconnect"
}
