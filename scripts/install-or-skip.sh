# Sourced by the scripts of the cross builds: install_or_skip installs the Debian packages named in
# $packages through apt-get (with sudo when not root), or calls the script's own skip with why not.
install_or_skip() {
    [ -n "$packages" ] || return 0
    command -v apt-get >/dev/null 2>&1 || skip "needs$packages (Debian's), and there is no apt-get here"
    as_root=""
    [ "$(id -u)" -eq 0 ] || as_root=sudo
    echo "Installing:$packages"
    # apt's own lines shown only when it fails.
    log=$(mktemp)
    # shellcheck disable=SC2086
    if ! { $as_root apt-get update -qq && DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $packages; } \
        >"$log" 2>&1; then
        cat "$log"
        rm -f "$log"
        skip "could not install$packages"
    fi
    rm -f "$log"
}
